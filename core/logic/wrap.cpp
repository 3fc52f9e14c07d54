// Greedy wrapping of paragraphs into lines of at most a given number of code points.
//
// The rules are exactly those of Python's textwrap with its default settings, so
// that pages keep wrapping as they always have: tabs expanded to multiples of eight,
// ASCII white space made blanks, the text cut into chunks (runs of blanks, words
// and the parts of hyphenated words), lines filled greedily, over-long chunks
// broken, blanks dropped at the line ends and at the start of all lines but the
// first.
//
// The wrap reads the UTF-8 text where it lies and writes each line straight from
// it, so that a paragraph as large as the page costs no copy of its own; places
// in the text are byte offsets, with a tab's expansion counted apart.
#include "core/logic/wrap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/logic/unicode.h"

namespace velmora {

namespace {

constexpr std::size_t kTabSize = 8;

// Only these separate words; other Unicode spaces count as ordinary characters.
bool is_ascii_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == 0x0B || c == 0x0C || c == '\r';
}

bool is_letter(char32_t c) { return is_word_char(c) && !is_decimal_digit(c); }

// Characters after which a run of hyphens reads as a dash between words.
bool is_word_punct(char32_t c) {
  switch (c) {
    case U'!': case U'"': case U'\'': case U'&': case U'.': case U',': case U'?':
      return true;
    default:
      return is_word_char(c);
  }
}

bool continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

// ASCII that is neither white space nor a hyphen: inside a word such a byte
// is a character of its own that neither ends the word nor joins it to
// another, so runs of them are passed over whole.
constexpr auto kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x21; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '-';
  return plain;
}();

// A place in the paragraph as the wrap sees it: the byte where a character
// starts and, inside a tab's expansion, how many of its blanks lie before;
// `column` counts the characters since the paragraph's start or the last
// carriage return, for the tabs that follow.
struct Place {
  std::size_t byte = 0;
  std::size_t in_tab = 0;
  std::size_t column = 0;

  bool operator==(const Place&) const = default;
};

// A run of blanks or of other characters: [begin, end), `length` characters.
struct Chunk {
  Place begin;
  Place end;
  std::size_t length = 0;
  bool blanks = false;
};

// Reusable state, so that a page of many paragraphs allocates nothing.
class Wrapper {
 public:
  explicit Wrapper(int width) : m_width(static_cast<std::size_t>(width)) {
    if (width <= 0) throw std::invalid_argument("wrap width must be positive");
  }

  // Calls line(Place begin, Place end) for each wrapped line of paragraph,
  // which must be valid UTF-8; append() writes one out.
  template <typename Line>
  void wrap(std::string_view paragraph, Line&& line) {
    m_text = paragraph;
    m_scan_from = 1;
    m_first_non_space = 0;
    wrap_chunks(line);
  }

  // Appends the characters of [begin, end), a tab's blanks and every other
  // ASCII white space as blanks.
  void append(std::string& out, Place at, const Place& end) const {
    if (at.in_tab == 0 && end.in_tab == 0 && only_blanks_as_space(at.byte, end.byte)) {
      // Nothing to rewrite: the line is its stretch of the paragraph as it stands.
      out.append(m_text, at.byte, end.byte - at.byte);
      return;
    }
    while (at.byte < end.byte) {
      const unsigned char c = byte(at.byte);
      if (c == '\t') {
        const std::size_t blanks = tab_width(at) - at.in_tab;
        out.append(blanks, ' ');
        at = {at.byte + 1, 0, at.column + blanks};
      } else if (is_ascii_space(c)) {
        out += ' ';
        at = {at.byte + 1, 0, (c == '\r' || c == '\n') ? 0 : at.column + 1};
      } else {
        // A run of characters, copied as it is; its length keeps the column.
        const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
        std::size_t stop = at.byte;
        std::size_t characters = 0;
        for (; stop < end.byte && !is_ascii_space(text[stop]); ++stop)
          characters += continuation_byte(text[stop]) ? 0 : 1;
        out.append(m_text, at.byte, stop - at.byte);
        at = {stop, 0, at.column + characters};
      }
    }
    if (end.in_tab > at.in_tab) out.append(end.in_tab - at.in_tab, ' ');
  }

 private:
  // Whether [begin, end) holds no white space but blanks (no tab, carriage
  // return, vertical tab or form feed; a paragraph holds no line feed).
  bool only_blanks_as_space(std::size_t begin, std::size_t end) const {
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
    unsigned char seen = 0;
    for (std::size_t i = begin; i < end; ++i) seen |= static_cast<unsigned char>(text[i] >= '\t' && text[i] <= '\r');
    return seen == 0;
  }

  static std::size_t tab_width(const Place& at) { return kTabSize - (at.column - at.in_tab) % kTabSize; }

  unsigned char byte(std::size_t i) const { return i < m_text.size() ? static_cast<unsigned char>(m_text[i]) : 0; }

  // The character starting at byte i, white space as the blank it becomes;
  // U'\0' past the end.
  char32_t char_at(std::size_t i) const {
    if (i >= m_text.size()) return U'\0';
    const unsigned char c = byte(i);
    if (c < 0x80) return is_ascii_space(c) ? U' ' : c;
    return next_code_point(m_text, i);
  }

  // Where the character before byte i starts; i when there is none.
  std::size_t before(std::size_t i) const {
    if (i == 0) return i;
    --i;
    while (i > 0 && continuation_byte(byte(i))) --i;
    return i;
  }

  std::size_t after(std::size_t i) const {
    ++i;
    while (i < m_text.size() && continuation_byte(byte(i))) ++i;
    return i;
  }

  // The k-th character before the one at byte i (k = 1 the one just before),
  // or U'\0' when the paragraph starts sooner.
  char32_t back(std::size_t i, int k) const {
    for (; k > 0; --k) {
      if (i == 0) return U'\0';
      i = before(i);
    }
    return char_at(i);
  }

  char32_t ahead(std::size_t i, int k) const {
    for (; k > 0 && i < m_text.size(); --k) i = after(i);
    return char_at(i);
  }

  // A hyphen at byte h that joins two parts of a hyphenated word, such as the
  // one of "goof-ball" or the second one of "a-b-c", may end a chunk after
  // itself. A tab's blanks never count, being no letters.
  bool joining_hyphen(std::size_t h) const {
    if (byte(h) != '-') return false;
    const char32_t b1 = back(h, 1);
    if (!is_letter(b1)) return false;
    const char32_t b2 = back(h, 2);
    const bool before_ok = is_letter(b2) || (b2 == U'-' && is_letter(back(h, 3)));
    if (!before_ok || !is_letter(ahead(h, 1))) return false;
    const char32_t a2 = ahead(h, 2);
    return is_letter(a2) || (a2 == U'-' && is_letter(ahead(h, 3)));
  }

  // Two or more hyphens at byte h, after a word character or punctuation and
  // before a word character: a dash between words.
  bool dash_at(std::size_t h) const {
    if (h == 0 || byte(h) != '-' || byte(h + 1) != '-' || !is_word_punct(back(h, 1))) return false;
    std::size_t end = h + 2;
    while (byte(end) == '-') ++end;
    return end < m_text.size() && is_word_char(char_at(end));
  }

  // Reads the chunk that starts at `at` and moves `at` past it, or gives
  // nothing at the end. Each chunk is the first of: a run of blanks; a dash
  // between words; the shortest run of other characters that ends at a joining
  // hyphen (taken along), before a blank or the end, or before a dash between
  // words. Chunks are read as the filling needs them, so none are stored.
  std::optional<Chunk> read_chunk(Place& at) const {
    const std::size_t n = m_text.size();
    if (at.byte >= n) return std::nullopt;
    Chunk chunk{at, at, 0, false};
    std::size_t i = at.byte;
    std::size_t column = at.column;
    if (is_ascii_space(byte(i))) {
      chunk.blanks = true;
      for (; i < n && is_ascii_space(byte(i)); ++i) {
        const unsigned char c = byte(i);
        const std::size_t width = c == '\t' ? kTabSize - column % kTabSize : 1;
        chunk.length += width;
        column = (c == '\r' || c == '\n') ? 0 : column + width;
      }
    } else if (dash_at(i)) {
      while (byte(i) == '-') ++i;
      chunk.length = i - at.byte;
      column += chunk.length;
    } else {
      i = after(i);
      chunk.length = 1;
      while (true) {
        const std::size_t plain_from = i;
        while (i < n && kPlainAscii[byte(i)]) ++i;
        chunk.length += i - plain_from;
        if (joining_hyphen(i)) {
          ++i;
          ++chunk.length;
          break;
        }
        if (i >= n || is_ascii_space(byte(i)) || dash_at(i)) break;
        i = after(i);
        ++chunk.length;
      }
      column += chunk.length;
    }
    chunk.end = Place{i, 0, column};
    at = chunk.end;
    return chunk;
  }

  // True also for an empty chunk, as it is for the strip() of an empty string.
  // The last scan is remembered: a long run of Unicode spaces inside a word is
  // asked about once per line, and scanning it each time would be quadratic.
  bool blank(const Chunk& c) {
    if (c.blanks || c.length == 0) return true;
    const std::size_t begin = c.begin.byte;
    if (begin < m_scan_from || begin > m_first_non_space) {
      m_scan_from = begin;
      m_first_non_space = begin;
      while (m_first_non_space < m_text.size()) {
        std::size_t next = m_first_non_space;
        if (!is_unicode_space(next_code_point(m_text, next))) break;
        m_first_non_space = next;
      }
    }
    return m_first_non_space >= c.end.byte;
  }

  // The place `count` characters after `at`, inside the chunk that holds both.
  Place advance(Place at, std::size_t count, bool blanks) const {
    if (!blanks) {
      for (std::size_t k = 0; k < count; ++k) at.byte = after(at.byte);
      at.column += count;
      return at;
    }
    while (count > 0) {
      const unsigned char c = byte(at.byte);
      if (c == '\t') {
        const std::size_t left = tab_width(at) - at.in_tab;
        if (count < left) {
          at.in_tab += count;
          at.column += count;
          return at;
        }
        count -= left;
        at.column += left;
        at.in_tab = 0;
      } else {
        --count;
        at.column = (c == '\r' || c == '\n') ? 0 : at.column + 1;
      }
      ++at.byte;
    }
    return at;
  }

  // Takes as much of the over-long chunk as fits in the rest of the line; the
  // remainder goes on to the following lines. No better place to break it,
  // after a hyphen say, is looked for.
  Chunk break_long_chunk(Chunk& chunk, std::size_t line_length) const {
    const std::size_t count = m_width - line_length;
    Chunk head = chunk;
    head.length = count;
    head.end = advance(chunk.begin, count, chunk.blanks);
    chunk.begin = head.end;
    chunk.length -= count;
    return head;
  }

  // A line is a contiguous stretch of chunks, so only its ends are tracked.
  template <typename Line>
  void wrap_chunks(Line& line) {
    Place at;
    std::optional<Chunk> top = read_chunk(at);
    bool any_line = false;
    while (top) {
      std::size_t pieces = 0;
      std::size_t length = 0;
      Chunk last{};
      Place line_begin;
      auto take = [&](const Chunk& c) {
        if (pieces++ == 0) line_begin = c.begin;
        length += c.length;
        last = c;
      };
      if (any_line && blank(*top)) top = read_chunk(at);
      while (top && length + top->length <= m_width) {
        take(*top);
        top = read_chunk(at);
      }
      if (top && top->length > m_width) take(break_long_chunk(*top, length));
      Place line_end = last.end;
      if (pieces > 0 && blank(last)) {
        --pieces;
        line_end = last.begin;
      }
      if (pieces > 0) {
        line(line_begin, line_end);
        any_line = true;
      }
    }
  }

  std::size_t m_width;
  std::string_view m_text;
  std::size_t m_scan_from = 1;  // no non-space in [m_scan_from, m_first_non_space)
  std::size_t m_first_non_space = 0;
};

}  // namespace

std::vector<std::string> wrap_paragraph(std::string_view paragraph, int width) {
  Wrapper wrapper(width);
  if (!is_valid_utf8(paragraph)) return wrap_paragraph(decode_utf8_replace(paragraph), width);
  std::vector<std::string> lines;
  wrapper.wrap(paragraph, [&](const Place& begin, const Place& end) {
    lines.emplace_back();
    wrapper.append(lines.back(), begin, end);
  });
  return lines;
}

std::string format_text(std::string_view text, int width, std::size_t max_view, std::stop_token stop) {
  Wrapper wrapper(width);
  // The wrap copies bytes as they are, so invalid ones are first read as U+FFFD, as everywhere else.
  if (!is_valid_utf8(text)) return format_text(decode_utf8_replace(text), width, max_view, std::move(stop));
  ViewBudget budget(max_view, std::move(stop));
  // Wrapping never lengthens the text but by a line feed per broken word (one
  // per width at most) and by expanded tabs; reserving that much spares
  // growing, which would hold the text twice for a while, on all but pages
  // of many tabs.
  std::string out;
  out.reserve(std::min(text.size() + text.size() / static_cast<std::size_t>(width) + 16, max_view));
  std::size_t line_count = 0;
  auto line = [&](const Place& begin, const Place& end) {
    const std::size_t before = out.size();
    if (line_count++ > 0) out.push_back('\n');
    wrapper.append(out, begin, end);
    budget.charge(out.size() - before, 1);
  };
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    const std::size_t before = line_count;
    wrapper.wrap(paragraph, line);
    if (line_count == before) line(Place{}, Place{});
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return out;
}

}  // namespace velmora
