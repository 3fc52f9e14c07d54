// Finding Unicode white space inside UTF-8 text by byte offsets, without copying.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

// Byte length of the white-space character (is_unicode_space) that starts at
// text[at], or 0 when the character there is not white space or at is the end.
std::size_t space_length_at(std::string_view text, std::size_t at);

// Byte length of the white-space character that ends just before text[end],
// or 0 when that character is not white space or end is 0.
std::size_t space_length_before(std::string_view text, std::size_t end);

// The bounds [begin, end) of text without white space at either end.
struct Trimmed {
  std::size_t begin;
  std::size_t end;
};
Trimmed trim_bounds(std::string_view text);

}  // namespace velmora
