// The wrapper at widths 1 to 100 (the first byte), on the rest of the input read as UTF-8:
// no line is wider than the width, and every character but white space is kept, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/unicode.h"
#include "core/logic/wrap.h"
#include "fuzz/fuzz_support.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// The characters that wrapping may not drop or reorder: all but white space.
std::u32string visible(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = next_code_point(utf8, i);
    if (!is_unicode_space(c)) out.push_back(c);
  }
  return out;
}

void check_line(std::string_view line, std::size_t width) {
  require(is_utf8(line), "a wrapped line is UTF-8");
  require(characters(line) <= width, "a wrapped line is at most the width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int width = 1 + data[0] % 100;
  const std::string text = decode_utf8_replace(as_text(data + 1, size - 1));
  const auto width_chars = static_cast<std::size_t>(width);

  // The whole input as one paragraph: its line feeds are white space like any other.
  std::string joined;
  for (const std::string& line : wrap_paragraph(text, width)) {
    check_line(line, width_chars);
    require(line.find('\n') == std::string::npos, "a wrapped line holds no line feed");
    joined += line;
  }
  require(visible(joined) == visible(text), "wrap_paragraph keeps every non-blank character");

  // Paragraph by paragraph: at least one line each.
  const std::string formatted = format_text(text, width);
  std::size_t lines = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = formatted.find('\n', start);
    check_line(std::string_view(formatted).substr(start, end - start), width_chars);
    ++lines;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::size_t paragraphs = 1;
  for (char c : text) paragraphs += c == '\n';
  require(lines >= paragraphs, "format_text gives every paragraph a line");
  require(visible(formatted) == visible(text), "format_text keeps every non-blank character");
  return 0;
}
