// The device switcher: a window of radio buttons that picks the User-Agent the
// browser sends from then on.
#pragma once

#include <functional>
#include <string>

#include "tk/command_set.h"
#include "tk/interp.h"
#include "tk/widget.h"

namespace velmora {

// One radio button per device, in table order, and "Apply", which hands the
// chosen User-Agent and this window to `apply_device`. Interface thread only.
class DeviceSwitcher {
 public:
  using Apply = std::function<void(const std::string& agent, const tk::Widget& window)>;

  DeviceSwitcher(tk::Interp& interp, const tk::Widget& root, Apply apply_device);

  const tk::Widget& window() const { return m_window; }

 private:
  tk::CommandSet m_commands;
  tk::Variable m_device;
  tk::Widget m_window;
};

}  // namespace velmora
