// Finding Unicode white space inside UTF-8 text by byte offsets, without copying.
#include "core/logic/text_space.h"

#include "core/logic/unicode.h"

namespace velmora {

namespace {

bool ascii_space(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// Decodes the sequence of `length` bytes at p; every white-space character
// beyond ASCII has two or three bytes, so longer ones never count.
char32_t decode(const unsigned char* p, std::size_t length) {
  if (length == 2) return static_cast<char32_t>(((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu));
  return static_cast<char32_t>(((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
}

}  // namespace

std::size_t space_length_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  if (p[0] < 0x80) return ascii_space(p[0]) ? 1 : 0;
  const std::size_t length = p[0] >= 0xC2 && p[0] < 0xE0 ? 2 : (p[0] >= 0xE0 && p[0] < 0xF0 ? 3 : 0);
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  return is_unicode_space(decode(p, length)) ? length : 0;
}

std::size_t space_length_before(std::string_view text, std::size_t end) {
  if (end == 0 || end > text.size()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (bytes[end - 1] < 0x80) return ascii_space(bytes[end - 1]) ? 1 : 0;
  for (std::size_t length = 2; length <= 3 && length <= end; ++length) {
    const unsigned char lead = bytes[end - length];
    if ((lead & 0xC0) != 0x80) return space_length_at(text, end - length) == length ? length : 0;
  }
  return 0;
}

Trimmed trim_bounds(std::string_view text) {
  std::size_t begin = 0;
  while (const std::size_t n = space_length_at(text, begin)) begin += n;
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t n = space_length_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return {begin, end};
}

}  // namespace velmora
