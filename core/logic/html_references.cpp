// Reads the characters and references of text and attribute values.
#include "core/logic/html_references.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/logic/ascii.h"
#include "core/logic/html_entities.h"
#include "core/logic/unicode.h"

namespace velmora {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint32_t kBeyondUnicode = 0x110000;

// What &#128; to &#159; name: the windows-1252 characters; the five bytes that
// code page leaves undefined keep their own value.
constexpr std::uint32_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The names HTML also reads without the closing ";" (sorted as bytes).
constexpr std::string_view kNamesWithoutSemicolon[] = {
    "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "COPY", "Ccedil", "ETH",
    "Eacute", "Ecirc", "Egrave", "Euml", "GT", "Iacute", "Icirc", "Igrave", "Iuml", "LT", "Ntilde",
    "Oacute", "Ocirc", "Ograve", "Oslash", "Otilde", "Ouml", "QUOT", "REG", "THORN", "Uacute", "Ucirc",
    "Ugrave", "Uuml", "Yacute", "aacute", "acirc", "acute", "aelig", "agrave", "amp", "aring", "atilde",
    "auml", "brvbar", "ccedil", "cedil", "cent", "copy", "curren", "deg", "divide", "eacute", "ecirc",
    "egrave", "eth", "euml", "frac12", "frac14", "frac34", "gt", "iacute", "icirc", "iexcl", "igrave",
    "iquest", "iuml", "laquo", "lt", "macr", "micro", "middot", "nbsp", "not", "ntilde", "oacute",
    "ocirc", "ograve", "ordf", "ordm", "oslash", "otilde", "ouml", "para", "plusmn", "pound", "quot",
    "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3", "szlig", "thorn", "times", "uacute", "ucirc",
    "ugrave", "uml", "uuml", "yacute", "yen", "yuml",
};
static_assert(std::is_sorted(std::begin(kNamesWithoutSemicolon), std::end(kNamesWithoutSemicolon)));

// The upper-case spellings HTML reads besides HTML 4's names.
std::uint32_t upper_case_entity(std::string_view name) {
  static constexpr std::pair<std::string_view, std::uint32_t> kUpper[] = {
      {"AMP", '&'}, {"COPY", 0xA9}, {"GT", '>'}, {"LT", '<'}, {"QUOT", '"'}, {"REG", 0xAE}};
  for (const auto& [spelling, code_point] : kUpper)
    if (name == spelling) return code_point;
  return 0;
}

// Characters text may hold.
constexpr bool is_text_char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c < kBeyondUnicode);
}

// A reference read: it ends before html[end]; `code_point` is what it gives,
// `none` when it gives nothing at all.
struct Reference {
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::size_t end = 0;
  std::uint32_t code_point = kNone;
};

// html[at] is "&" and html[at + 1] is "#".
Reference numeric_reference(std::string_view html, std::size_t at) {
  std::size_t i = at + 2;
  const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
  if (hex) ++i;
  const std::size_t digits_start = i;
  std::uint32_t value = 0;
  const std::uint32_t base = hex ? 16 : 10;
  while (i < html.size()) {
    const int digit = hex ? ascii::hex_value(html[i]) : (ascii::is_digit(html[i]) ? html[i] - '0' : -1);
    if (digit < 0) break;
    // Saturate: any value past the last code point is treated alike.
    value = value >= kBeyondUnicode ? value : value * base + static_cast<std::uint32_t>(digit);
    ++i;
  }
  if (i < html.size() && html[i] == ';') ++i;
  if (i == digits_start || (i == digits_start + 1 && html[digits_start] == ';')) return {i, Reference::kNone};
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value >= kBeyondUnicode) return {i, kReplacement};
  if (value >= 0x80 && value <= 0x9F) return {i, kWindows1252[value - 0x80]};
  return {i, is_text_char(value) ? value : Reference::kNone};
}

constexpr bool name_start(char c) { return ascii::is_alpha(c) || c == '_' || c == ':'; }
constexpr bool name_char(char c) { return ascii::is_alnum(c) || c == '_' || c == ':' || c == '.' || c == '-'; }

// html[at] is "&" before a name's first character: the reference, or a
// Reference ending at `at` for an "&" that is only itself.
Reference named_reference(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  while (i < html.size() && ascii::is_alnum(html[i])) ++i;
  const std::string_view alnum = html.substr(at + 1, i - at - 1);
  const char after_alnum = i < html.size() ? html[i] : '\0';
  if (after_alnum == ';') {
    if (const std::uint32_t upper = upper_case_entity(alnum)) return {i + 1, upper};
  } else if (i < html.size() && after_alnum != '.' && after_alnum != '-' &&
             std::binary_search(std::begin(kNamesWithoutSemicolon), std::end(kNamesWithoutSemicolon), alnum)) {
    const std::uint32_t upper = upper_case_entity(alnum);
    return {i, upper != 0 ? upper : html4_entity(alnum)};
  }
  // The whole name, and its ";" if it names a character.
  while (i < html.size() && name_char(html[i])) ++i;
  if (i < html.size() && html[i] == ';') {
    if (const std::uint32_t code_point = html4_entity(html.substr(at + 1, i - at - 1))) return {i + 1, code_point};
  }
  return {at, Reference::kNone};
}

// Writes a character read, as UTF-8 or, in markup, as one read back the same.
template <bool markup>
void append_code_point(std::uint32_t c, std::string& out) {
  if constexpr (markup) {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      case '\r': out += "&#13;"; return;
      case 0xFEFF: out += "&#xFEFF;"; return;
      default: break;
    }
  }
  append_utf8(out, static_cast<char32_t>(c));
}

// Whether a byte may be copied as it is: no reference, nothing to drop or write otherwise.
template <bool markup>
constexpr bool plain_byte(unsigned char c) {
  if (c < 0x20) return c == '\t' || c == '\n' || (c == '\r' && !markup);
  if (c == '&' || c == 0xEF) return false;
  return !markup || (c != '<' && c != '>' && c != '"');
}

// Reads the characters of [begin, end); an attribute's value is read as one
// and written as markup, text is written as UTF-8.
template <bool attribute>
void append_characters(std::string_view html, std::size_t begin, std::size_t end, std::string& out) {
  constexpr bool markup = attribute;
  std::size_t i = begin;
  while (i < end) {
    std::size_t run = i;
    while (run < end && plain_byte<markup>(static_cast<unsigned char>(html[run]))) ++run;
    out.append(html, i, run - i);
    i = run;
    if (i >= end) break;
    const auto c = static_cast<unsigned char>(html[i]);
    if (c == '&' && i + 1 < html.size() && (html[i + 1] == '#' || name_start(html[i + 1]))) {
      const Reference reference = html[i + 1] == '#' ? numeric_reference(html, i) : named_reference(html, i);
      if (reference.end > i && reference.end <= end) {
        if (reference.code_point != Reference::kNone) {
          append_code_point<markup>(reference.code_point, out);
        } else if (attribute) {
          return;  // a reference to no character ends the value
        }
        i = reference.end;
        continue;
      }
    }
    if (c == 0) {
      append_code_point<markup>(kReplacement, out);
      ++i;
      continue;
    }
    if (c < 0x80) {
      if (attribute || is_text_char(c)) append_code_point<markup>(c, out);
      ++i;
      continue;
    }
    std::size_t next = i;
    const char32_t code_point = next_code_point(html, next);
    if (attribute || is_text_char(code_point)) append_code_point<markup>(code_point, out);
    i = next;
  }
}

}  // namespace

void append_text(std::string_view html, std::size_t begin, std::size_t end, std::string& out) {
  append_characters<false>(html, begin, end, out);
}

void append_attribute_value(std::string_view html, std::string_view value, std::string& out) {
  const auto begin = static_cast<std::size_t>(value.data() - html.data());
  append_characters<true>(html, begin, begin + value.size(), out);
}

}  // namespace velmora
