// The devices the browser can claim to be, with their User-Agent strings, in menu order.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

struct Device {
  std::string_view label;
  std::string_view user_agent;
};

inline constexpr std::array<Device, 4> kDevices{{
    {"Windows 10 Desktop",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/91.0.4472.124 Safari/537.36"},
    {"iPhone iOS 14",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 14_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
     "Gecko) Version/14.0.3 Mobile/15E148 Safari/604.1"},
    {"iPad Tablet",
     "Mozilla/5.0 (iPad; CPU OS 14_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/14.0.3 Mobile/15E148 Safari/604.1"},
    {"Default Parlane",
     "Velmora/1.0 (It's a secret to everyone) The ultimate way to surf the Web on text waves."},
}};

// The value of the device window's variable before any device is chosen.
inline constexpr std::string_view kNoDeviceChosen = "Parlane";

}  // namespace velmora
