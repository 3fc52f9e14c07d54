// Window sizes computed from the screen or from the main window.
#pragma once

#include <string>

namespace velmora {

// Geometry of the main window: 70 % of the screen in each direction, its
// top-left corner at (screen * 0.2) // 2. 1920x1080 gives "1344x756+192+108".
std::string window_geometry(int screen_width, int screen_height);

// Size of the about window: 0.4 by 0.3 of the main window, cut to integers,
// with no position. 1000x700 gives "400x210".
std::string about_geometry(int root_width, int root_height);

}  // namespace velmora
