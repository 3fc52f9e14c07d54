// UTF-8 decoding with replacement, code point conversion and the white-space,
// word and line counts of Unicode text.
#include "core/logic/unicode.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

struct Sequence {
  std::size_t length;  // bytes taken: the whole character, or the invalid subpart
  bool valid;
};

// Measures the UTF-8 sequence at p (avail >= 1, p[0] >= 0x80). An invalid one
// covers its maximal subpart: the longest prefix that could still have begun a
// well-formed character, or the first byte alone, so that each such subpart
// becomes exactly one replacement character.
Sequence measure(const unsigned char* p, std::size_t avail) {
  const unsigned char b0 = p[0];
  std::size_t need;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 < 0xC2) {
    return {1, false};
  } else if (b0 < 0xE0) {
    need = 1;
  } else if (b0 < 0xF0) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;  // shorter forms are overlong
    if (b0 == 0xED) hi = 0x9F;  // above are the surrogates
  } else if (b0 < 0xF5) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return {1, false};
  }
  if (avail < 2 || p[1] < lo || p[1] > hi) return {1, false};
  for (std::size_t j = 2; j <= need; ++j) {
    if (avail <= j || (p[j] & 0xC0) != 0x80) return {j, false};
  }
  return {need + 1, true};
}

char32_t decode_valid(const unsigned char* p, std::size_t length) {
  switch (length) {
    case 2:
      return static_cast<char32_t>(((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu));
    case 3:
      return static_cast<char32_t>(((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) |
                                   (p[2] & 0x3Fu));
    default:
      return static_cast<char32_t>(((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                   ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu));
  }
}

// For each lead byte of a multi-byte character: its length and the range its
// second byte must fall in (narrower than 80..BF where shorter forms would be
// overlong, or the value a surrogate or beyond U+10FFFF). Length 0: no lead byte.
struct Lead {
  unsigned char length;
  unsigned char lo;
  unsigned char hi;
};

constexpr std::array<Lead, 256> make_leads() {
  std::array<Lead, 256> leads{};
  for (int b = 0xC2; b <= 0xDF; ++b) leads[b] = {2, 0x80, 0xBF};
  for (int b = 0xE0; b <= 0xEF; ++b) leads[b] = {3, 0x80, 0xBF};
  for (int b = 0xF0; b <= 0xF4; ++b) leads[b] = {4, 0x80, 0xBF};
  leads[0xE0].lo = 0xA0;
  leads[0xED].hi = 0x9F;
  leads[0xF0].lo = 0x90;
  leads[0xF4].hi = 0x8F;
  return leads;
}

constexpr std::array<Lead, 256> kLeads = make_leads();

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Offset of the first byte of p (8 of them, at least one >= 0x80) that is >= 0x80.
std::size_t first_high_byte(const unsigned char* p) {
  const std::uint64_t high = load8(p) & kHighBits;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

// The first byte at or after i that is not ASCII, or n.
std::size_t skip_ascii(const unsigned char* s, std::size_t i, std::size_t n) {
  while (i + 16 <= n && ((load8(s + i) | load8(s + i + 8)) & kHighBits) == 0) i += 16;
  while (i + 8 <= n) {
    if ((load8(s + i) & kHighBits) != 0) return i + first_high_byte(s + i);
    i += 8;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

// The first byte at or after i that does not begin a well-formed character, or
// n: the whole rest is valid. Plain text passes a word at a time, multi-byte
// characters by one table look-up and their continuation checks each.
std::size_t valid_until(const unsigned char* s, std::size_t i, std::size_t n) {
  for (;;) {
    i = skip_ascii(s, i, n);
    if (i == n) return n;
    do {
      const Lead lead = kLeads[s[i]];
      if (lead.length == 0 || n - i < lead.length) return i;
      if (s[i + 1] < lead.lo || s[i + 1] > lead.hi) return i;
      if (lead.length > 2 && (s[i + 2] & 0xC0) != 0x80) return i;
      if (lead.length > 3 && (s[i + 3] & 0xC0) != 0x80) return i;
      i += lead.length;
    } while (i < n && s[i] >= 0x80);
  }
}

bool is_line_boundary(char32_t c) {
  switch (c) {
    case U'\n': case U'\r': case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

// Decodes from the first invalid byte on, `bad`; what lies before it is valid.
std::string decode_from(std::string_view bytes, std::size_t bad) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve(n);
  // Valid stretches are copied whole; only invalid subparts are rewritten.
  std::size_t run = 0;
  while (bad < n) {
    out.append(bytes.data() + run, bad - run);
    out.append(kReplacement);
    run = bad + measure(s + bad, n - bad).length;
    bad = valid_until(s, run, n);
  }
  out.append(bytes.data() + run, n - run);
  return out;
}

std::size_t first_invalid(std::string_view bytes) {
  return valid_until(reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size());
}

}  // namespace

std::string decode_utf8_replace(std::string_view bytes) {
  const std::size_t bad = first_invalid(bytes);
  return bad == bytes.size() ? std::string(bytes) : decode_from(bytes, bad);
}

std::string decode_utf8_replace_owned(std::string bytes) {
  const std::size_t bad = first_invalid(bytes);
  if (bad == bytes.size()) return bytes;
  return decode_from(bytes, bad);
}

bool is_valid_utf8(std::string_view bytes) { return first_invalid(bytes) == bytes.size(); }

char32_t next_code_point(std::string_view utf8, std::size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data()) + i;
  if (p[0] < 0x80) {
    ++i;
    return p[0];
  }
  const Sequence seq = measure(p, utf8.size() - i);
  i += seq.length;
  return seq.valid ? decode_valid(p, seq.length) : char32_t{0xFFFD};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      out.append(kReplacement);  // a lone surrogate has no UTF-8 form
      return;
    }
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x110000) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.append(kReplacement);
  }
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

bool is_unicode_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string strip_unicode_space(std::string_view utf8) {
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    std::size_t next = begin;
    if (!is_unicode_space(next_code_point(utf8, next))) break;
    begin = next;
  }
  std::size_t end = utf8.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    if (!is_unicode_space(next_code_point(utf8, next))) break;
    end = start;
  }
  return std::string(utf8.substr(begin, end - begin));
}

namespace {

// For each ASCII byte whether it is white space, and whether it ends a line:
// text is mostly ASCII, and its bytes are classed without being decoded.
enum : unsigned char { kSpace = 1, kLineEnd = 2 };

unsigned char classes_of(char32_t c) {
  return static_cast<unsigned char>((is_unicode_space(c) ? kSpace : 0) | (is_line_boundary(c) ? kLineEnd : 0));
}

const std::array<unsigned char, 128> kAsciiClasses = [] {
  std::array<unsigned char, 128> classes{};
  for (char32_t c = 0; c < 128; ++c) classes[c] = classes_of(c);
  return classes;
}();

// The classes of the character at byte i, moving i past it.
unsigned char next_classes(std::string_view utf8, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(utf8[i]);
  if (byte < 0x80) {
    ++i;
    return kAsciiClasses[byte];
  }
  return classes_of(next_code_point(utf8, i));
}

}  // namespace

LinesAndWords count_lines_and_words(std::string_view utf8) {
  LinesAndWords counts;
  bool in_word = false;
  bool open = false;  // a line has begun and not yet ended
  std::size_t i = 0;
  while (i < utf8.size()) {
    const bool carriage_return = utf8[i] == '\r';
    const unsigned char classes = next_classes(utf8, i);
    const bool space = (classes & kSpace) != 0;
    if (!space && !in_word) ++counts.words;
    in_word = !space;
    if ((classes & kLineEnd) != 0) {
      // "\r\n" ends one line; its line feed, white space too, begins no word.
      if (carriage_return && i < utf8.size() && utf8[i] == '\n') ++i;
      ++counts.lines;
      open = false;
    } else {
      open = true;
    }
  }
  if (open) ++counts.lines;
  return counts;
}

}  // namespace velmora
