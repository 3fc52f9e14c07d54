// Greedy wrapping of paragraphs into lines of at most a given number of code points.
//
// The rules are exactly those of Python's textwrap with its default settings, so
// that pages keep wrapping as they always have: tabs expanded to multiples of eight,
// ASCII white space made blanks, the text cut into chunks (runs of blanks, words
// and the parts of hyphenated words), lines filled greedily, over-long chunks
// broken, blanks dropped at the line ends and at the start of all lines but the
// first.
#include "core/logic/wrap.h"

#include <optional>
#include <stdexcept>

#include "core/logic/unicode.h"

namespace velmora {

namespace {

constexpr int k_tab_size = 8;

// Only these separate words; other Unicode spaces count as ordinary characters.
bool is_ascii_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == 0x0B || c == 0x0C || c == U'\r';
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

struct Chunk {
  std::size_t begin;
  std::size_t length;
};

// Reusable buffers, so that a page of many paragraphs allocates once.
class Wrapper {
 public:
  explicit Wrapper(int width) : m_width(static_cast<std::size_t>(width)) {
    if (width <= 0) throw std::invalid_argument("wrap width must be positive");
  }

  // Calls emit(std::u32string_view line) for each wrapped line of paragraph.
  template <typename Emit>
  void wrap(std::string_view paragraph, Emit&& emit) {
    munge(paragraph);
    wrap_chunks(emit);
  }

 private:
  void munge(std::string_view paragraph) {
    m_text.clear();
    m_text.reserve(paragraph.size());
    m_scan_from = 1;
    m_first_non_space = 0;
    std::size_t column = 0;
    std::size_t i = 0;
    while (i < paragraph.size()) {
      const char32_t c = next_code_point(paragraph, i);
      if (c == U'\t') {
        const std::size_t pad = k_tab_size - column % k_tab_size;
        m_text.append(pad, U' ');
        column += pad;
        continue;
      }
      m_text.push_back(is_ascii_space(c) ? U' ' : c);
      ++column;
      if (c == U'\n' || c == U'\r') column = 0;
    }
  }

  char32_t at(std::size_t i) const { return i < m_text.size() ? m_text[i] : U'\0'; }

  // A hyphen at h that joins two parts of a hyphenated word, such as the one of
  // "goof-ball" or the second one of "a-b-c", may end a chunk after itself.
  bool joining_hyphen(std::size_t h) const {
    if (at(h) != U'-') return false;
    const bool before = (h >= 2 && is_letter(m_text[h - 2]) && is_letter(m_text[h - 1])) ||
                        (h >= 3 && is_letter(m_text[h - 3]) && m_text[h - 2] == U'-' &&
                         is_letter(m_text[h - 1]));
    if (!before || !is_letter(at(h + 1))) return false;
    return is_letter(at(h + 2)) || (at(h + 2) == U'-' && is_letter(at(h + 3)));
  }

  // Two or more hyphens at h, after a word character or punctuation and before
  // a word character: a dash between words.
  bool dash_at(std::size_t h) const {
    if (h == 0 || !is_word_punct(m_text[h - 1]) || at(h) != U'-' || at(h + 1) != U'-') {
      return false;
    }
    std::size_t end = h + 2;
    while (at(end) == U'-') ++end;
    return end < m_text.size() && is_word_char(m_text[end]);
  }

  // Reads the chunk that starts at pos and moves pos past it, or gives nothing
  // at the end. Each chunk is the first of: a run of blanks; a dash between
  // words; the shortest run of other characters that ends at a joining hyphen
  // (taken along), before a blank or the end, or before a dash between words.
  // Chunks are read as the filling needs them, so none are stored.
  std::optional<Chunk> read_chunk(std::size_t& pos) const {
    const std::size_t n = m_text.size();
    if (pos >= n) return std::nullopt;
    std::size_t end = pos + 1;
    if (is_ascii_space(m_text[pos])) {
      while (end < n && is_ascii_space(m_text[end])) ++end;
    } else if (dash_at(pos)) {
      while (at(end) == U'-') ++end;
    } else {
      for (;; ++end) {
        if (joining_hyphen(end)) {
          ++end;
          break;
        }
        if (end == n || is_ascii_space(m_text[end]) || dash_at(end)) break;
      }
    }
    const Chunk chunk{pos, end - pos};
    pos = end;
    return chunk;
  }

  // True also for an empty chunk, as it is for the strip() of an empty string.
  // The last scan is remembered: a long run of Unicode spaces inside a word is
  // asked about once per line, and scanning it each time would be quadratic.
  bool blank(const Chunk& c) {
    if (c.begin < m_scan_from || c.begin > m_first_non_space) {
      m_scan_from = c.begin;
      m_first_non_space = c.begin;
      while (m_first_non_space < m_text.size() && is_unicode_space(m_text[m_first_non_space])) {
        ++m_first_non_space;
      }
    }
    return m_first_non_space >= c.begin + c.length;
  }

  // Takes as much of the over-long chunk as fits in the rest of the line; the
  // remainder goes on to the following lines. No better place to break it,
  // after a hyphen say, is looked for.
  Chunk break_long_chunk(Chunk& chunk, std::size_t line_length) const {
    const std::size_t end = m_width - line_length;
    const Chunk head{chunk.begin, end};
    chunk.begin += end;
    chunk.length -= end;
    return head;
  }

  // A line is a contiguous stretch of chunks, so only its ends are tracked.
  template <typename Emit>
  void wrap_chunks(Emit& emit) {
    std::size_t pos = 0;
    std::optional<Chunk> top = read_chunk(pos);
    bool any_line = false;
    while (top) {
      std::size_t pieces = 0;
      std::size_t length = 0;
      Chunk last{};
      std::size_t line_begin = 0;
      auto take = [&](const Chunk& c) {
        if (pieces++ == 0) line_begin = c.begin;
        length += c.length;
        last = c;
      };
      if (any_line && blank(*top)) top = read_chunk(pos);
      while (top && length + top->length <= m_width) {
        take(*top);
        top = read_chunk(pos);
      }
      if (top && top->length > m_width) take(break_long_chunk(*top, length));
      std::size_t line_end = last.begin + last.length;
      if (pieces > 0 && blank(last)) {
        --pieces;
        line_end = last.begin;
      }
      if (pieces > 0) {
        emit(std::u32string_view(m_text).substr(line_begin, line_end - line_begin));
        any_line = true;
      }
    }
  }

  std::size_t m_width;
  std::u32string m_text;
  std::size_t m_scan_from = 1;  // no non-space in [m_scan_from, m_first_non_space)
  std::size_t m_first_non_space = 0;
};

}  // namespace

std::vector<std::string> wrap_paragraph(std::string_view paragraph, int width) {
  std::vector<std::string> lines;
  Wrapper wrapper(width);
  wrapper.wrap(paragraph, [&](std::u32string_view line) { lines.push_back(to_utf8(line)); });
  return lines;
}

std::string format_text(std::string_view text, int width) {
  // Wrapping never lengthens the text but by a line feed per broken word (one
  // per width at most) and by expanded tabs; reserving that much spares
  // growing, which would hold the text twice for a while, on all but pages
  // of many tabs.
  std::string out;
  out.reserve(text.size() + text.size() / static_cast<std::size_t>(width) + 16);
  Wrapper wrapper(width);
  std::size_t line_count = 0;
  auto emit = [&](std::u32string_view line) {
    if (line_count++ > 0) out.push_back('\n');
    for (char32_t c : line) append_utf8(out, c);
  };
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    const std::size_t before = line_count;
    wrapper.wrap(paragraph, emit);
    if (line_count == before) emit(std::u32string_view());
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return out;
}

}  // namespace velmora
