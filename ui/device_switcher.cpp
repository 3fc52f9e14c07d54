// The device switcher: a window of radio buttons that picks the User-Agent the
// browser sends, and the reload under the new one.
#include <memory>

#include "core/logic/devices.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::change_device() {
  using tk::child_path;
  using tk::create_widget;

  // Owned by the window's Apply command alone, and released with the window.
  auto device = std::make_shared<tk::Variable>(interp, "device", tk::to_obj(kNoDeviceChosen));
  tk::Widget window = create_widget(interp, "toplevel", child_path(root.path(), interp.unique_name("device_window")));
  interp.call("wm", "title", window.path(), "Change Device");
  for (std::size_t i = 0; i < kDevices.size(); ++i) {
    tk::Widget button = create_widget(interp, "radiobutton", child_path(window.path(), "device_" + std::to_string(i)),
                                      "-text", kDevices[i].label, "-variable", device->name(), "-value",
                                      kDevices[i].user_agent);
    button.pack("-anchor", "w");
  }
  const std::string apply_command = command("apply_device", std::function<void()>([this, device, window] {
                                              apply_device(tk::to_utf8(device->get()), window);
                                            }));
  when_destroyed(window, [this, apply_command] {
    interp.delete_command(apply_command);
    std::erase(m_commands, apply_command);
  });
  tk::Widget apply = create_widget(interp, "button", child_path(window.path(), "apply"), "-text", "Apply",
                                   "-command", apply_command);
  apply.pack();
}

void TextBrowser::apply_device(const std::string& agent, const tk::Widget& window) {
  set_user_agent(agent);
  interp.call("destroy", window.path());
  if (current_url && !current_url->empty()) display_page(std::string(*current_url));
}

}  // namespace velmora
