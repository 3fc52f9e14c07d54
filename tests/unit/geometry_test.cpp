// Tests of the main and about window sizes.
#include "core/logic/geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// expected has the form WIDTHxHEIGHT+X+Y.
struct SizeCase {
  int width;
  int height;
  const char* expected;
};

// The expected sizes are 0.7 of the screen rounded down, so 1920x1080 gives 1344x756, and the
// offsets are a tenth, 192 and 108; 90 gives 62, just under 63.
TEST(WindowGeometry, FromScreenSize) {
  const SizeCase cases[] = {
      {1920, 1080, "1344x756+192+108"},
      {2560, 1440, "1792x1007+256+144"},  // 1440 * 0.7 is just under 1008
      {1366, 768, "956x537+136+76"},
      {800, 600, "560x420+80+60"},
      {90, 90, "62x62+9+9"},
      {3840, 2160, "2688x1512+384+216"},
      {1280, 1024, "896x716+128+102"},
      {1, 1, "0x0+0+0"},
      {0, 0, "0x0+0+0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(window_geometry(c.width, c.height), c.expected);
  }
}

TEST(WindowGeometry, OffsetIsATenthRoundedDown) {
  // Square sizes 0 to 10000 must all end in "+size/10+size/10", e.g. 1366 gives +136+136.
  for (int size = 0; size <= 10000; ++size) {
    const std::string geometry = window_geometry(size, size);
    const std::string offsets = "+" + std::to_string(size / 10) + "+" + std::to_string(size / 10);
    ASSERT_TRUE(geometry.ends_with(offsets)) << size << " gave " << geometry;
  }
}

TEST(AboutGeometry, FromMainWindowSize) {
  // The expected sizes are 0.4 of the width and 0.3 of the height, rounded down: 999 gives 399 and
  // 5x10 gives 2x3.
  const SizeCase cases[] = {
      {1000, 700, "400x210"}, {999, 701, "399x210"}, {1344, 756, "537x226"},
      {1792, 1007, "716x302"}, {5, 10, "2x3"},       {0, 0, "0x0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(about_geometry(c.width, c.height), c.expected);
  }
}

}  // namespace
}  // namespace velmora
