// Tests of cutting a link's address to the tooltip's bounds.
#include "core/logic/tooltip_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

struct TooltipCase {
  const char* name;
  std::string address;
  std::size_t columns;
  std::size_t lines;
  std::string shown;
};

TEST(TooltipText, CutsLinesAndLineCountWithAnEllipsis) {
  const TooltipCase cases[] = {
      {"short address unchanged", "http://a/b", 10, 3, "http://a/b"},
      {"empty", "", 10, 3, ""},
      {"exactly the columns", "abcde", 5, 3, "abcde"},
      {"one past the columns", "abcdef", 5, 3, "abcd\u2026"},
      {"one column", "abc", 1, 3, "\u2026"},
      {"characters, not bytes", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 5, 3,
       "\u00e9\u00e9\u00e9\u00e9\u2026"},
      {"four-byte characters", "\U0001F600\U0001F600\U0001F600", 2, 3, "\U0001F600\u2026"},
      {"each line cut", "abcdefg\nxy\nabcdefg", 5, 3, "abcd\u2026\nxy\nabcd\u2026"},
      {"exactly the lines", "a\nb\nc", 10, 3, "a\nb\nc"},
      {"one line too many", "a\nb\nc\nd", 10, 3, "a\nb\n\u2026"},
      {"a trailing line break is an empty line", "a\nb\n", 10, 3, "a\nb\n"},
      {"empty lines count", "\n\n\n\n", 10, 3, "\n\n\u2026"},
  };
  for (const TooltipCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tooltip_text(c.address, c.columns, c.lines), c.shown);
  }
}

TEST(TooltipText, HostileAddressesStayWithinTheBounds) {
  const std::string long_line = "data:text/plain," + std::string(5000, 'A');
  std::string many_lines = "data:text/plain,";
  for (int i = 0; i < 5000; ++i) many_lines += "A\n";
  for (const std::string& address : {long_line, many_lines}) {
    const std::string shown = tooltip_text(address);
    std::size_t lines = 1;
    std::size_t longest = 0;
    std::size_t column = 0;
    for (char c : shown) {
      if (c == '\n') {
        ++lines;
        column = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        longest = std::max(longest, ++column);
      }
    }
    EXPECT_LE(lines, kTooltipLines);
    EXPECT_LE(longest, kTooltipColumns);
    EXPECT_TRUE(shown.ends_with("\u2026"));
    EXPECT_EQ(shown.substr(0, 16), "data:text/plain,");
  }
}

}  // namespace
}  // namespace velmora
