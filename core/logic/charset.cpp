// Content-Type parameter parsing and character-set decoding through glibc's iconv.
#include "core/logic/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/logic/ascii.h"
#include "core/logic/unicode.h"

namespace velmora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::string_view trim(std::string_view text) { return ascii::trim(text, ascii::is_http_blank); }

// The characters of an HTTP token. Anything else in a name (a slash above all,
// which iconv would read as a conversion suffix) means it is no charset name.
bool is_token(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool alnum = ascii::is_alnum(c);
    // strchr would find a NUL: it matches the string's own terminator.
    if (!alnum && (c == '\0' || std::strchr("!#$%&'*+-.^_`|~", c) == nullptr)) return false;
  }
  return true;
}

// glibc drops the characters of a name other than letters, digits and a few marks
// before it looks the name up, so "utf-8+" and "UTF8'" open its UTF-8 converter.
// Only the letters and digits are compared here: what they spell decides.
bool names_utf8(std::string_view name) {
  std::string folded;
  for (char c : name) {
    const char l = ascii::to_lower(c);
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) folded += l;
  }
  return folded == "utf8";
}

class Converter {
 public:
  Converter(const std::string& from, std::size_t max_text)
      : m_cd(iconv_open("UTF-8", from.c_str())), m_max_text(max_text) {}
  ~Converter() {
    if (valid()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  std::string convert(std::string_view bytes) {
    std::string out;
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
      const int error = run(&in, &in_left, out);
      if (error == 0) break;
      out += kReplacement;
      // Some converters (ISO-2022-CN-EXT after a final shift-out byte) report the
      // error only once they have taken the whole input, so there may be no byte
      // left to step over.
      if (error == EILSEQ && in_left > 0) {
        ++in;
        --in_left;
      } else {
        in_left = 0;  // a sequence cut off by the end of the body, or nothing left
      }
    }
    run(nullptr, nullptr, out);  // the closing shift sequence of stateful encodings
    return out;
  }

 private:
  // Converts until iconv stops for another reason than a full buffer; returns
  // that reason's errno, or 0 when all input is converted.
  int run(char** in, std::size_t* in_left, std::string& out) {
    char buffer[4096];
    for (;;) {
      char* dest = buffer;
      std::size_t dest_left = sizeof buffer;
      const std::size_t result = iconv(m_cd, in, in_left, &dest, &dest_left);
      const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(buffer, static_cast<std::size_t>(dest - buffer));
      // Given up as soon as it passes the bound: a body of some encodings grows many
      // times over.
      if (out.size() > m_max_text) throw ViewTooLarge();
      if (error != E2BIG) return error;
    }
  }

  iconv_t m_cd;
  std::size_t m_max_text;
};

std::string bounded(std::string text, std::size_t max_text) {
  if (text.size() > max_text) throw ViewTooLarge();
  return text;
}

}  // namespace

std::optional<std::string> content_type_charset(std::string_view content_type) {
  std::size_t i = content_type.find(';');
  if (i == std::string_view::npos) return std::nullopt;
  ++i;
  while (i < content_type.size()) {
    std::size_t name_end = i;
    while (name_end < content_type.size() && content_type[name_end] != '=' && content_type[name_end] != ';')
      ++name_end;
    const std::string name = ascii::to_lower(trim(content_type.substr(i, name_end - i)));
    if (name_end >= content_type.size() || content_type[name_end] == ';') {
      i = name_end + 1;  // a parameter without a value
      continue;
    }
    std::size_t j = name_end + 1;
    while (j < content_type.size() && ascii::is_http_blank(content_type[j])) ++j;
    std::string value;
    if (j < content_type.size() && content_type[j] == '"') {
      // A quoted string, with backslash escapes; a ";" inside it ends nothing.
      for (++j; j < content_type.size() && content_type[j] != '"'; ++j) {
        if (content_type[j] == '\\' && j + 1 < content_type.size()) ++j;
        value += content_type[j];
      }
      while (j < content_type.size() && content_type[j] != ';') ++j;
    } else {
      const std::size_t end = std::min(content_type.find(';', j), content_type.size());
      value = std::string(trim(content_type.substr(j, end - j)));
      j = end;
    }
    if (name == "charset") {
      if (value.empty()) return std::nullopt;
      return value;
    }
    i = j + 1;
  }
  return std::nullopt;
}

std::optional<std::string> decode_charset(std::string_view bytes, std::string_view charset, std::size_t max_text) {
  if (!is_token(charset)) return std::nullopt;
  // The page pipeline's own UTF-8 decoder, so that both agree on replacements.
  if (names_utf8(charset)) return bounded(decode_utf8_replace(bytes), max_text);
  Converter converter(ascii::to_lower(charset), max_text);
  if (!converter.valid()) return std::nullopt;
  // A converter's output is not trusted to be UTF-8 (glibc's own UTF-8 converter
  // passes code points beyond U+10FFFF under other names): whatever it wrote goes
  // through the same repair, so the text that leaves here always is.
  return bounded(decode_utf8_replace(converter.convert(bytes)), max_text);
}

std::string decode_body(std::string_view body, std::string_view content_type, std::size_t max_text) {
  if (std::optional<std::string> charset = content_type_charset(content_type)) {
    if (std::optional<std::string> text = decode_charset(body, *charset, max_text)) return std::move(*text);
  }
  return bounded(decode_utf8_replace(body), max_text);
}

}  // namespace velmora
