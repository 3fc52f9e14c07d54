// UTF-8 handling and the Unicode white-space rules the page pipeline relies on.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// Decodes bytes as UTF-8 and re-encodes them, putting one U+FFFD in place of each
// maximal invalid subsequence. A byte-order mark at the start stays as U+FEFF.
std::string decode_utf8_replace(std::string_view bytes);

// The same for bytes the caller gives up: valid UTF-8 comes back as the very
// same buffer, so a large page is not held twice while it is decoded.
std::string decode_utf8_replace_owned(std::string bytes);
template <class Bytes>
  requires std::same_as<Bytes, std::string>
std::string decode_utf8_replace(Bytes&& bytes) {
  return decode_utf8_replace_owned(std::move(bytes));
}

// Whether the bytes are valid UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// Code points to UTF-8: a surrogate or a value beyond U+10FFFF is written as U+FFFD.
std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);

// Reads the code point that starts at byte i (i < utf8.size()) and moves i past
// it. Invalid input yields U+FFFD per maximal invalid subsequence, never a fault.
char32_t next_code_point(std::string_view utf8, std::size_t& i);

// Number of code points of valid UTF-8.
std::size_t count_code_points(std::string_view utf8);

// White space as Unicode defines it for str.isspace and the \s of regular
// expressions: \t \n \v \f \r, U+001C..U+001F, blank, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_unicode_space(char32_t c);

// Removes white space (as above) at both ends.
std::string strip_unicode_space(std::string_view utf8);

// The word characters of Unicode-aware regular expressions (\w): letters, digits
// and other numeric characters (general categories L*, Nd, Nl, No) and '_'.
bool is_word_char(char32_t c);

// Decimal digits (\d, general category Nd).
bool is_decimal_digit(char32_t c);

// In one pass over the text: the number of lines as splitlines() counts them
// (boundaries are \n, \r, \r\n (once), \v, \f, U+001C, U+001D, U+001E,
// U+0085, U+2028 and U+2029; a boundary at the very end starts no further line
// and the empty text has no lines), and the number of words, maximal runs of
// non-white-space characters (the words of split()).
struct LinesAndWords {
  std::size_t lines = 0;
  std::size_t words = 0;
};
LinesAndWords count_lines_and_words(std::string_view utf8);

}  // namespace velmora
