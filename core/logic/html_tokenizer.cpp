// Splits a page into the tokens its markup is read as. The reading is the one the
// browser has always given pages, malformed ones included, and does not depend on
// the HTML reader that builds the elements afterwards.
#include "core/logic/html_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/logic/ascii.h"
#include "core/logic/unicode.h"

namespace velmora {

namespace {

constexpr bool ascii_letter(unsigned char c) { return ascii::is_alpha(static_cast<char>(c)); }
constexpr bool ascii_digit(unsigned char c) { return ascii::is_digit(static_cast<char>(c)); }

// Byte classes, looked up since every byte of every tag is classed.
enum : unsigned char { kBlank = 1, kName = 2, kNameStart = 4 };
constexpr auto kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) classes[c] = kBlank;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (ascii_letter(b) || b == '_' || b == ':' || b == '.') classes[b] = kName | kNameStart;
    if (ascii_digit(b) || b == '-') classes[b] = kName;
  }
  return classes;
}();

bool blank(unsigned char c) { return (kClasses[c] & kBlank) != 0; }
// Tag and attribute names.
bool html_name_start(unsigned char c) { return (kClasses[c] & kNameStart) != 0; }
bool html_name_char(unsigned char c) { return (kClasses[c] & kName) != 0; }

// XML's name characters beyond ASCII, which document type and processing
// instruction names are read with: those of the Basic Multilingual Plane.
bool xml_name_start(char32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}
bool xml_name_char(char32_t c) {
  return xml_name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool same_lower_case(std::string_view written, std::string_view lower_case) {
  if (written.size() != lower_case.size()) return false;
  for (std::size_t k = 0; k < written.size(); ++k)
    if (ascii::to_lower(written[k]) != lower_case[k]) return false;
  return true;
}

}  // namespace

std::size_t HtmlTokenizer::skip_blanks(std::size_t i) const {
  while (i < m_html.size() && blank(at(i))) ++i;
  return i;
}

std::size_t HtmlTokenizer::find_byte(std::size_t from, char c) const {
  if (from >= m_html.size()) return m_html.size();
  const void* found = std::memchr(m_html.data() + from, c, m_html.size() - from);
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_html.data())
                          : m_html.size();
}

void HtmlTokenizer::text_until(std::size_t end) {
  if (end > m_pos) m_sink.text(m_html.substr(m_pos, end - m_pos));
  m_pos = end;
}

bool HtmlTokenizer::step() {
  switch (m_mode) {
    case Mode::prolog:
      prolog();
      return true;
    case Mode::text:
    case Mode::after_doctype:
    case Mode::raw:
      if (m_pos >= m_html.size()) {
        m_mode = Mode::done;
        return false;
      }
      if (m_mode == Mode::raw) {
        raw_token();
      } else {
        text_token();
      }
      return true;
    case Mode::done:
      break;
  }
  return false;
}

// Blanks, comments and processing instructions, one document type, and more of
// the first, before the content; the blanks are no text.
void HtmlTokenizer::prolog() {
  auto misc = [this](std::size_t i) {
    while (at(i) == '<' && ((at(i + 1) == '!' && at(i + 2) == '-' && at(i + 3) == '-') || at(i + 1) == '?')) {
      const std::size_t end = at(i + 1) == '!' ? comment(i) : processing_instruction(i);
      if (end > i + 2) m_sink.markup();
      i = skip_blanks(end);
    }
    return i;
  };
  std::size_t i = misc(skip_blanks(0));
  if (at(i) == '<' && at(i + 1) == '!' && same_lower_case(view(i + 2, 7), "doctype")) i = document_type(i);
  m_pos = misc(skip_blanks(i));
  m_mode = Mode::text;
}

// One token outside script and style. Right after a document type in the
// content, "</" is text.
void HtmlTokenizer::text_token() {
  const std::size_t i = m_pos;
  const bool after_doctype = m_mode == Mode::after_doctype;
  m_mode = Mode::text;
  if (at(i) != '<') {
    text_until(find_byte(i + 1, '<'));
    return;
  }
  const unsigned char next = at(i + 1);
  if (!after_doctype && next == '/') {
    std::string_view name;
    m_pos = end_tag(i, name);
    if (!name.empty()) m_sink.end_tag(name);
    return;
  }
  if (!after_doctype && next == '!' && same_lower_case(view(i + 2, 7), "doctype")) {
    m_pos = document_type(i);
    m_mode = Mode::after_doctype;
    return;
  }
  if (next == '!' && at(i + 2) == '-' && at(i + 3) == '-') {
    m_pos = comment(i);
    m_sink.markup();
  } else if (next == '?') {
    const std::size_t end = processing_instruction(i);
    if (end > i + 2) m_sink.markup();
    m_pos = end;
  } else if (ascii_letter(next)) {
    m_pos = start_tag(i);
  } else {
    text_until(i + 1);
  }
}

// One token inside script or style content.
void HtmlTokenizer::raw_token() {
  const std::size_t i = m_pos;
  if (at(i) == '<' && at(i + 1) == '/') {
    std::string_view name;
    m_pos = end_tag(i, name);
    if (name.empty()) return;  // only "</" is read, and the content goes on
    if (same_lower_case(name, m_raw)) {
      m_sink.end_tag(name);
      m_mode = Mode::text;
      return;
    }
    const std::string lower = ascii::to_lower(name);
    if (m_sink.closes_open_element(lower)) {
      m_sink.end_tag(m_raw);
      m_sink.end_tag(name);
      m_mode = Mode::text;
    }
    return;
  }
  if (at(i) == '<' && (ascii_letter(at(i + 1)) || at(i + 1) == '_' || at(i + 1) == ':')) {
    // A few start tags close the element where they stand: noscript a script,
    // body and frameset a style. The tag itself is then read as any other.
    std::size_t end = i + 1;
    while (end - (i + 1) < kMostNameLength &&
           (ascii_letter(at(end)) || ascii_digit(at(end)) || at(end) == ':' || at(end) == '-' || at(end) == '_'))
      ++end;
    const std::string_view name = m_html.substr(i + 1, end - (i + 1));
    const bool closes = m_raw == "script" ? same_lower_case(name, "noscript")
                                          : same_lower_case(name, "body") || same_lower_case(name, "frameset");
    if (closes) {
      m_sink.end_tag(m_raw);
      m_mode = Mode::text;
      return;
    }
  }
  // The content runs to a "</" followed by the element's name in any case,
  // whatever follows that.
  std::size_t k = i;
  while (true) {
    k = find_byte(k, '<');
    if (k >= m_html.size()) break;
    if (at(k + 1) == '/' && same_lower_case(view(k + 2, m_raw.size()), m_raw)) break;
    ++k;
  }
  // At least the "<" it stands on, when that starts nothing.
  k = std::max(k, i + 1);
  m_sink.raw_text(m_html.substr(i, std::min(k, m_html.size()) - i));
  m_pos = k;
}

// Up to the first "-->" or "--!>" after "<!--", or the end.
std::size_t HtmlTokenizer::comment(std::size_t at_) const {
  std::size_t i = at_ + 4;
  while (true) {
    i = find_byte(i, '-');
    if (i >= m_html.size()) return m_html.size();
    if (at(i + 1) == '-') {
      if (at(i + 2) == '>') return i + 3;
      if (at(i + 2) == '!' && at(i + 3) == '>') return i + 4;
    }
    ++i;
  }
}

// Up to the first ">" when a name follows "<?"; else only "<?" is read.
std::size_t HtmlTokenizer::processing_instruction(std::size_t at_) const {
  const std::size_t i = at_ + 2;
  const unsigned char c = at(i);
  bool named = false;
  if (ascii_letter(c) || c == '_' || c == ':') {
    // A name that runs to the end of the page is no name.
    std::size_t end = i + 1;
    while (end < m_html.size() && html_name_char(at(end))) ++end;
    named = end < m_html.size();
  } else if (c >= 0x80) {
    std::size_t next = i;
    named = xml_name_start(next_code_point(m_html, next));
  }
  if (!named) return i;
  const std::size_t close = find_byte(i, '>');
  return close < m_html.size() ? close + 1 : m_html.size();
}

// A name, SYSTEM or PUBLIC with quoted literals that may hold ">", then
// anything up to the next ">".
std::size_t HtmlTokenizer::document_type(std::size_t at_) const {
  std::size_t i = skip_blanks(at_ + 9);
  // The name: XML's name characters, up to a blank, ">" or "/".
  const std::size_t name_begin = i;
  while (i < m_html.size()) {
    const unsigned char c = at(i);
    if (c == ' ' || c == '>' || c == '/') break;
    std::size_t next = i;
    const char32_t code_point = next_code_point(m_html, next);
    const bool name_char = c < 0x80 ? (ascii_letter(c) || c == '_' || c == ':' ||
                                       (i > name_begin && (ascii_digit(c) || c == '.' || c == '-')))
                                    : (i > name_begin ? xml_name_char(code_point) : xml_name_start(code_point));
    if (!name_char) break;
    i = next;
  }
  i = skip_blanks(i);
  auto literal = [this](std::size_t from) {
    const unsigned char quote = at(from);
    if (quote != '"' && quote != '\'') return from;
    const std::size_t close = find_byte(from + 1, static_cast<char>(quote));
    return close < m_html.size() ? close + 1 : m_html.size();
  };
  if (same_lower_case(view(i, 6), "system")) {
    i = literal(skip_blanks(i + 6));
  } else if (same_lower_case(view(i, 6), "public")) {
    i = skip_blanks(literal(skip_blanks(i + 6)));
    i = literal(i);
  }
  i = skip_blanks(i);
  if (at(i) != '>') i = find_byte(i, '>');
  return i < m_html.size() ? i + 1 : m_html.size();
}

// "</", a name, then anything up to the next ">"; only "</" without a name.
std::size_t HtmlTokenizer::end_tag(std::size_t at_, std::string_view& name) const {
  std::size_t i = at_ + 2;
  name = {};
  if (!html_name_start(at(i))) return i;
  std::size_t end = i;
  while (end < m_html.size() && end - i < kMostNameLength && html_name_char(at(end))) ++end;
  name = m_html.substr(i, end - i);
  i = skip_blanks(end);
  if (at(i) != '>') i = find_byte(i, '>');
  return i < m_html.size() ? i + 1 : m_html.size();
}

// The name, then attributes up to ">" or "/>" outside quoted values, or the end.
std::size_t HtmlTokenizer::start_tag(std::size_t at_) {
  const std::size_t n = m_html.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(m_html.data());
  auto name_end = [bytes, n](std::size_t i) {
    const std::size_t limit = std::min(n, i + kMostNameLength);
    while (i < limit && html_name_char(bytes[i])) ++i;
    return i;
  };
  auto skip = [bytes, n](std::size_t i) {
    while (i < n && blank(bytes[i])) ++i;
    return i;
  };
  StartTag tag;
  const std::size_t name_begin = at_ + 1;
  const std::size_t tag_name_end = name_end(name_begin);
  tag.name = m_html.substr(name_begin, tag_name_end - name_begin);

  std::size_t i = skip(tag_name_end);
  while (i < n && bytes[i] != '>' && !(bytes[i] == '/' && i + 1 < n && bytes[i + 1] == '>')) {
    const std::size_t begin = i;
    if (html_name_start(bytes[i])) {
      const std::size_t end = name_end(i);
      TagAttribute attribute{true, false, {}};
      i = skip(end);
      if (i < n && bytes[i] == '=') {
        i = skip(i + 1);
        attribute.has_value = true;
        const unsigned char quote = i < n ? bytes[i] : 0;
        if (quote == '"' || quote == '\'') {
          const std::size_t close = find_byte(i + 1, static_cast<char>(quote));
          attribute.value = m_html.substr(i + 1, std::min(close, n) - (i + 1));
          i = close < n ? close + 1 : n;
        } else {
          const std::size_t value_begin = i;
          while (i < n && !blank(bytes[i]) && bytes[i] != '>') ++i;
          attribute.value = m_html.substr(value_begin, i - value_begin);
        }
      }
      const std::string_view name = m_html.substr(begin, end - begin);
      if (!tag.href.present && same_lower_case(name, "href")) tag.href = attribute;
      if (!tag.alt.present && same_lower_case(name, "alt")) tag.alt = attribute;
    } else {
      // A bogus attribute is skipped up to a blank or the tag's end.
      while (i < n && !blank(bytes[i]) && bytes[i] != '>' && !(bytes[i] == '/' && i + 1 < n && bytes[i + 1] == '>')) ++i;
    }
    i = skip(i);
  }
  tag.self_closing = i < n && bytes[i] == '/';
  m_sink.start_tag(tag);
  if (i >= n) return n;
  if (tag.self_closing) return i + 2;
  if (same_lower_case(tag.name, "script") || same_lower_case(tag.name, "style")) {
    m_raw = same_lower_case(tag.name, "script") ? "script" : "style";
    m_mode = Mode::raw;
  }
  return i + 1;
}

}  // namespace velmora
