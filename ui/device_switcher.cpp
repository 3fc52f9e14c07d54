// The device window.
#include "ui/device_switcher.h"

#include "core/logic/devices.h"

namespace velmora {

DeviceSwitcher::DeviceSwitcher(tk::Interp& interp, const tk::Widget& root, Apply apply_device)
    : m_commands(interp), m_device(interp, "device", tk::to_obj(kNoDeviceChosen)) {
  using tk::child_path;
  using tk::create_widget;

  m_window = create_widget(interp, "toplevel", child_path(root.path(), interp.unique_name("device_window")));
  interp.call("wm", "title", m_window.path(), "Change Device");
  for (std::size_t i = 0; i < kDevices.size(); ++i) {
    tk::Widget button =
        create_widget(interp, "radiobutton", child_path(m_window.path(), "device_" + std::to_string(i)), "-text",
                      kDevices[i].label, "-variable", m_device.name(), "-value", kDevices[i].user_agent);
    button.pack("-anchor", "w");
  }
  const std::string apply = m_commands.add("apply_device", [this, apply_device = std::move(apply_device)] {
    // Applying closes this window, and this object goes with it (the command
    // itself lives on until it returns): only copies are handed over.
    const tk::Widget window = m_window;
    apply_device(tk::to_utf8(m_device.get()), window);
  });
  create_widget(interp, "button", child_path(m_window.path(), "apply"), "-text", "Apply", "-command", apply).pack();
}

}  // namespace velmora
