// Cutting a link's address to the tooltip's bounds.
#include "core/logic/tooltip_text.h"

namespace velmora {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length in bytes of the first `count` characters of `line`, or npos when it has
// no more than that.
std::size_t prefix_bytes(std::string_view line, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t kept = 0; at < line.size(); ++kept) {
    if (kept == count) return at;
    ++at;
    while (at < line.size() && continues_character(line[at])) ++at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string tooltip_text(std::string_view address, std::size_t columns, std::size_t lines) {
  std::string shown;
  for (std::size_t line_number = 1;; ++line_number) {
    const std::size_t end = address.find('\n');
    // The last line there is room for, with more to come, only says that there is.
    if (line_number == lines && end != std::string_view::npos) return shown += kEllipsis;
    const std::string_view line = address.substr(0, end);
    if (prefix_bytes(line, columns) == std::string_view::npos) {
      shown += line;
    } else {
      shown += line.substr(0, prefix_bytes(line, columns - 1));
      shown += kEllipsis;
    }
    if (end == std::string_view::npos) return shown;
    address.remove_prefix(end + 1);
    shown += '\n';
  }
}

}  // namespace velmora
