// Finds the attributes extraction never reads, reading the page token by token as
// libxml2's HTML reader does, so that they can be blanked before libxml2 reads them.
//
// Each step below follows the libxml2 2.9.14 routine named beside it; where the
// reader's own steps differ from what HTML says, the reader's are followed, since
// the point is to find the tags exactly where the reader will read them.
#include "core/logic/unread_attributes.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/logic/ascii.h"
#include "core/logic/unicode.h"

namespace velmora {

namespace {

// Names longer than this are cut, and the rest is read as what follows the name.
constexpr std::size_t k_name_limit = 100;

constexpr bool ascii_letter(unsigned char c) { return ascii::is_alpha(static_cast<char>(c)); }
constexpr bool ascii_digit(unsigned char c) { return ascii::is_digit(static_cast<char>(c)); }
unsigned char lower(unsigned char c) { return static_cast<unsigned char>(ascii::to_lower(static_cast<char>(c))); }

// Byte classes, looked up since every byte of every tag is classed.
enum : unsigned char { k_blank = 1, k_name = 2, k_name_start = 4 };
constexpr auto k_classes = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) classes[c] = k_blank;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (ascii_letter(b) || b == '_' || b == ':' || b == '.') classes[b] = k_name | k_name_start;
    if (ascii_digit(b) || b == '-') classes[b] = k_name;
  }
  return classes;
}();

bool blank(unsigned char c) { return (k_classes[c] & k_blank) != 0; }
// Tag and attribute names (htmlParseHTMLName).
bool html_name_start(unsigned char c) { return (k_classes[c] & k_name_start) != 0; }
bool html_name_char(unsigned char c) { return (k_classes[c] & k_name) != 0; }

bool same_lower_case(std::string_view written, std::string_view lower_case) {
  if (written.size() != lower_case.size()) return false;
  for (std::size_t k = 0; k < written.size(); ++k)
    if (lower(static_cast<unsigned char>(written[k])) != static_cast<unsigned char>(lower_case[k])) return false;
  return true;
}

}  // namespace

UnreadAttributes::Scope UnreadAttributes::product_scope() {
  static const Scope scope = std::string_view(xmlParserVersion) == "20914" ? Scope::every_tag : Scope::crowded_tags;
  return scope;
}

UnreadAttributes::UnreadAttributes(std::string_view html, Scope scope, Blank blank)
    : m_html(html), m_scope(scope), m_blank(std::move(blank)) {}

std::size_t UnreadAttributes::skip_blanks(std::size_t i) const {
  while (i < m_html.size() && blank(at(i))) ++i;
  return i;
}

std::size_t UnreadAttributes::find_byte(std::size_t from, char c) const {
  if (from >= m_html.size()) return m_html.size();
  const void* found = std::memchr(m_html.data() + from, c, m_html.size() - from);
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_html.data())
                          : m_html.size();
}

// htmlParseName, of which only the end matters: a name of XML's letters, digits
// and marks, read by a quick path while it is ASCII. The end is `i` for no name.
std::size_t UnreadAttributes::xml_name_end(std::size_t i) const {
  const std::size_t n = m_html.size();
  const unsigned char first = at(i);
  if (ascii_letter(first) || first == '_' || first == ':') {
    std::size_t end = i + 1;
    while (end < n && html_name_char(at(end))) ++end;
    if (end == n) return i;
    if (at(end) < 0x80) return end;
  }
  std::size_t end = i;
  while (end < n) {
    const unsigned char c = at(end);
    if (c == ' ' || c == '>' || c == '/') break;
    std::size_t next = end;
    const int code_point = static_cast<int>(next_code_point(m_html, next));
    const bool name_char = IS_LETTER(code_point) || c == '_' || c == ':' ||
                           (end > i && (IS_DIGIT(code_point) || c == '.' || c == '-' || IS_COMBINING(code_point) ||
                                        IS_EXTENDER(code_point)));
    if (!name_char) break;
    end = next;
  }
  return end;
}

void UnreadAttributes::advance() {
  while (true) {
    switch (m_mode) {
      case Mode::prolog:
        prolog();
        break;
      case Mode::text:
      case Mode::after_doctype:
      case Mode::raw:
        if (m_pos >= m_html.size()) {
          m_mode = Mode::done;
          return;
        }
        if (m_mode == Mode::raw) {
          raw_token();
        } else {
          text_token();
        }
        break;
      case Mode::waiting:
      case Mode::done:
        return;
    }
  }
}

void UnreadAttributes::resume(bool content_goes_on) {
  if (m_mode != Mode::waiting) return;
  m_mode = content_goes_on ? Mode::raw : Mode::text;
  advance();
}

// htmlParseDocument: blanks, comments and processing instructions, one document
// type, and more of the first, before the content.
void UnreadAttributes::prolog() {
  auto misc = [this](std::size_t i) {
    while (at(i) == '<' && ((at(i + 1) == '!' && at(i + 2) == '-' && at(i + 3) == '-') || at(i + 1) == '?')) {
      if (at(i + 1) == '!') i = comment(i);
      if (at(i) == '<' && at(i + 1) == '?') i = processing_instruction(i);
      i = skip_blanks(i);
    }
    return i;
  };
  std::size_t i = misc(skip_blanks(0));
  if (at(i) == '<' && at(i + 1) == '!' && same_lower_case(view(i + 2, 7), "doctype")) i = document_type(i);
  m_pos = misc(skip_blanks(i));
  m_mode = Mode::text;
}

// One turn of htmlParseContentInternal outside script and style. Right after a
// document type in the content the same turn goes on without looking for an
// end tag, so "</" there is text.
void UnreadAttributes::text_token() {
  const std::size_t i = m_pos;
  const bool after_doctype = m_mode == Mode::after_doctype;
  m_mode = Mode::text;
  if (at(i) != '<') {
    // Text and references never hold a "<".
    m_pos = find_byte(i + 1, '<');
    return;
  }
  const unsigned char next = at(i + 1);
  if (!after_doctype && next == '/') {
    std::string_view name;
    m_pos = end_tag(i, name);
    return;
  }
  if (!after_doctype && next == '!' && same_lower_case(view(i + 2, 7), "doctype")) {
    m_pos = document_type(i);
    m_mode = Mode::after_doctype;
    return;
  }
  if (next == '!' && at(i + 2) == '-' && at(i + 3) == '-') {
    m_pos = comment(i);
  } else if (next == '?') {
    m_pos = processing_instruction(i);
  } else if (ascii_letter(next)) {
    m_pos = start_tag(i);
  } else {
    m_pos = i + 1;
  }
}

// One turn of htmlParseContentInternal inside script or style content.
void UnreadAttributes::raw_token() {
  const std::size_t i = m_pos;
  if (at(i) == '<' && at(i + 1) == '/') {
    std::string_view name;
    m_pos = end_tag(i, name);
    if (name.empty()) return;  // only "</" is read, and the content goes on
    if (same_lower_case(name, m_raw)) {
      m_mode = Mode::text;
    } else {
      // It ends the content if it names an open element (htmlAutoCloseOnClose).
      m_mode = Mode::waiting;
    }
    return;
  }
  if (at(i) == '<' && (ascii_letter(at(i + 1)) || at(i + 1) == '_' || at(i + 1) == ':')) {
    // A start tag that closes the element by the reader's table of start tags
    // that close others (htmlAutoClose), looked up by the name as read there.
    std::size_t end = i + 1;
    while (end - (i + 1) < k_name_limit &&
           (ascii_letter(at(end)) || ascii_digit(at(end)) || at(end) == ':' || at(end) == '-' || at(end) == '_'))
      ++end;
    const std::string_view name = m_html.substr(i + 1, end - (i + 1));
    const bool closes = m_raw == "script" ? same_lower_case(name, "noscript")
                                          : same_lower_case(name, "body") || same_lower_case(name, "frameset");
    if (closes) {
      m_mode = Mode::text;
      return;
    }
  }
  // htmlParseScript: the content runs to a "</" followed by the element's name
  // in any case, whatever follows that.
  std::size_t k = i;
  while (true) {
    k = find_byte(k, '<');
    if (k >= m_html.size()) break;
    if (at(k + 1) == '/' && same_lower_case(view(k + 2, m_raw.size()), m_raw)) break;
    ++k;
  }
  m_pos = k;
}

// htmlParseComment: up to the first "-->" or "--!>" after "<!--", or the end.
std::size_t UnreadAttributes::comment(std::size_t at_) const {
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

// htmlParsePI: up to the first ">" when a name follows "<?"; else only "<?" is read.
std::size_t UnreadAttributes::processing_instruction(std::size_t at_) const {
  const std::size_t i = at_ + 2;
  const unsigned char c = at(i);
  bool named = false;
  if (ascii_letter(c) || c == '_' || c == ':') {
    // The reader's quick path for ASCII names finds no name that runs to the end.
    std::size_t end = i + 1;
    while (end < m_html.size() && (html_name_char(at(end)))) ++end;
    named = end < m_html.size();
  } else if (c >= 0x80) {
    std::size_t next = i;
    const char32_t code_point = next_code_point(m_html, next);
    named = IS_LETTER(static_cast<int>(code_point));
  }
  if (!named) return i;
  const std::size_t close = find_byte(i, '>');
  return close < m_html.size() ? close + 1 : m_html.size();
}

// htmlParseDocTypeDecl: a name, SYSTEM or PUBLIC with quoted literals that may
// hold ">", then anything up to the next ">".
std::size_t UnreadAttributes::document_type(std::size_t at_) const {
  std::size_t i = xml_name_end(skip_blanks(at_ + 9));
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

// htmlParseEndTag: "</", a name, then anything up to the next ">"; only "</"
// without a name.
std::size_t UnreadAttributes::end_tag(std::size_t at_, std::string_view& name) const {
  std::size_t i = at_ + 2;
  name = {};
  if (!html_name_start(at(i))) return i;
  std::size_t end = i;
  while (end < m_html.size() && end - i < k_name_limit && html_name_char(at(end))) ++end;
  name = m_html.substr(i, end - i);
  i = skip_blanks(end);
  if (at(i) != '>') i = find_byte(i, '>');
  return i < m_html.size() ? i + 1 : m_html.size();
}

// htmlParseStartTag and htmlParseElementInternal: the name, then attributes up
// to ">" or "/>" outside quoted values, or the end.
std::size_t UnreadAttributes::start_tag(std::size_t at_) {
  const std::size_t n = m_html.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(m_html.data());
  // Up to a name's end, cut after a hundred characters.
  auto name_end = [bytes, n](std::size_t i) {
    const std::size_t limit = std::min(n, i + k_name_limit);
    while (i < limit && html_name_char(bytes[i])) ++i;
    return i;
  };
  auto skip = [bytes, n](std::size_t i) {
    while (i < n && blank(bytes[i])) ++i;
    return i;
  };
  const std::size_t name_begin = at_ + 1;
  const std::size_t tag_name_end = name_end(name_begin);
  const std::string_view tag_name = m_html.substr(name_begin, tag_name_end - name_begin);
  const bool raw = same_lower_case(tag_name, "script") || same_lower_case(tag_name, "style");

  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  Span kept[2];  // the first href, the first alt
  bool seen[2] = {false, false};
  std::size_t named = 0;
  std::size_t tokens = 0;  // named and bogus attributes
  std::size_t i = skip(tag_name_end);
  while (i < n && bytes[i] != '>' && !(bytes[i] == '/' && i + 1 < n && bytes[i + 1] == '>')) {
    const std::size_t begin = i;
    ++tokens;
    if (html_name_start(bytes[i])) {
      // htmlParseAttribute, htmlParseAttValue
      const std::size_t end = name_end(i);
      std::size_t span_end = end;
      i = skip(end);
      if (i < n && bytes[i] == '=') {
        i = skip(i + 1);
        const unsigned char quote = i < n ? bytes[i] : 0;
        if (quote == '"' || quote == '\'') {
          const std::size_t close = find_byte(i + 1, static_cast<char>(quote));
          i = close < n ? close + 1 : n;
        } else {
          while (i < n && !blank(bytes[i]) && bytes[i] != '>') ++i;
        }
        span_end = i;
      }
      ++named;
      const std::size_t length = end - begin;
      if (length == 4 || length == 3) {
        const std::string_view name = m_html.substr(begin, length);
        const int which = same_lower_case(name, "href") ? 0 : same_lower_case(name, "alt") ? 1 : -1;
        if (which >= 0 && !seen[which]) {
          seen[which] = true;
          kept[which] = {begin, span_end};
        }
      }
    } else {
      // A bogus attribute is skipped up to a blank or the tag's end.
      while (i < n && !blank(bytes[i]) && bytes[i] != '>' && !(bytes[i] == '/' && i + 1 < n && bytes[i + 1] == '>')) ++i;
    }
    i = skip(i);
  }

  const std::size_t unread = tokens - (seen[0] ? 1 : 0) - (seen[1] ? 1 : 0);
  if (unread > 0 && (m_scope == Scope::every_tag || named > k_most_tag_attributes)) {
    // Blank around the kept attributes, which do not overlap, in order.
    std::size_t from = tag_name_end;
    const bool href_first = !seen[1] || (seen[0] && kept[0].begin < kept[1].begin);
    for (int k = 0; k < 2; ++k) {
      const int which = (k == 0) == href_first ? 0 : 1;
      if (!seen[which]) continue;
      if (kept[which].begin > from) m_blank(from, kept[which].begin);
      from = kept[which].end;
    }
    if (i > from) m_blank(from, i);
  }

  if (i >= n) return n;
  if (at(i) == '/') return i + 2;
  if (raw) {
    m_raw = same_lower_case(tag_name, "script") ? "script" : "style";
    m_mode = Mode::raw;
  }
  return i + 1;
}

}  // namespace velmora
