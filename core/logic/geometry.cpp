// Window sizes from screen and main-window sizes, with double-precision arithmetic.
#include "core/logic/geometry.h"

#include <cmath>

namespace velmora {
namespace {

// Floor division of two doubles with exactly the rounding of Python's "//",
// which is not always std::floor(a / b): the quotient is formed from the
// exact remainder, so a / b rounding up to a whole number does not count.
double floor_divide(double a, double b) {
  const double mod = std::fmod(a, b);
  double div = (a - mod) / b;
  if (mod != 0.0 && ((b < 0) != (mod < 0))) div -= 1.0;
  if (div == 0.0) return std::copysign(0.0, a / b);
  double floored = std::floor(div);
  if (div - floored > 0.5) floored += 1.0;
  return floored;
}

int offset(int screen_size) { return static_cast<int>(floor_divide(screen_size * 0.2, 2.0)); }
int scaled(int size, double factor) { return static_cast<int>(size * factor); }

}  // namespace

std::string window_geometry(int screen_width, int screen_height) {
  return std::to_string(scaled(screen_width, 0.7)) + "x" + std::to_string(scaled(screen_height, 0.7)) +
         "+" + std::to_string(offset(screen_width)) + "+" + std::to_string(offset(screen_height));
}

std::string about_geometry(int root_width, int root_height) {
  return std::to_string(scaled(root_width, 0.4)) + "x" + std::to_string(scaled(root_height, 0.3));
}

}  // namespace velmora
