// UTF-8 decoding with replacement, code point conversion and the white-space,
// word and line counts of Unicode text.
#include "core/logic/unicode.h"

#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

constexpr char k_replacement[] = "\xEF\xBF\xBD";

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

bool all_ascii8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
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

}  // namespace

std::string decode_utf8_replace(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve(n);
  // Valid stretches are copied whole; only invalid subparts are rewritten.
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n && all_ascii8(s + i)) i += 8;
    if (i >= n) break;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const Sequence seq = measure(s + i, n - i);
    if (!seq.valid) {
      out.append(bytes.data() + run, i - run);
      out.append(k_replacement);
      run = i + seq.length;
    }
    i += seq.length;
  }
  out.append(bytes.data() + run, n - run);
  return out;
}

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

std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) out.push_back(next_code_point(utf8, i));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      out.append(k_replacement);  // a lone surrogate has no UTF-8 form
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
    out.append(k_replacement);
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

std::size_t count_words(std::string_view utf8) {
  std::size_t words = 0;
  bool in_word = false;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const bool space = is_unicode_space(next_code_point(utf8, i));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

std::size_t count_lines(std::string_view utf8) {
  std::size_t lines = 0;
  bool open = false;  // a line has begun and not yet ended
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = next_code_point(utf8, i);
    if (is_line_boundary(c)) {
      if (c == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i;
      ++lines;
      open = false;
    } else {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
}

}  // namespace velmora
