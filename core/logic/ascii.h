// The ASCII character classes and conversions that addresses, headers and markup are read with.
#pragma once

#include <string>
#include <string_view>

namespace velmora::ascii {

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of a hexadecimal digit, or -1 for any other character.
constexpr int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digit of `value` (0 to 15) in hexadecimal, as percent-escapes and
// character references write it, and in lower case, as error texts quote bytes.
constexpr char upper_hex_digit(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }
constexpr char lower_hex_digit(unsigned value) { return "0123456789abcdef"[value & 0x0F]; }

constexpr char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

// C's white space: blank, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// HTTP's optional white space between the parts of a header: blank and tab.
constexpr bool is_http_blank(char c) { return c == ' ' || c == '\t'; }

// `text` without the characters that `is_dropped` holds at either end.
template <class Predicate>
constexpr std::string_view trim(std::string_view text, Predicate is_dropped) {
  while (!text.empty() && is_dropped(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_dropped(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace velmora::ascii
