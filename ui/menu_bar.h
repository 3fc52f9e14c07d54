// The menu bar: its one "Menu" with the colour-theme cascade, the print notice and Exit.
#pragma once

#include <functional>
#include <string>

#include "tk/command_set.h"
#include "tk/widget.h"

namespace velmora {

// What the entries do, each on the interface thread.
struct MenuActions {
  std::function<void()> toggle_night_mode;
  std::function<void()> customize_colors;
  std::function<void()> toggle_fullscreen;
  std::function<void()> view_page_source;
  std::function<void()> change_device;
  std::function<void()> save_page;
  std::function<void()> open_help;
  std::function<void()> show_about;
  // Shows an information box (the print notice).
  std::function<void(const std::string& title, const std::string& message)> show_info;
};

// Builds the menu bar and attaches it to the root window. Interface thread only.
class MenuBar {
 public:
  MenuBar(tk::Interp& interp, const tk::Widget& root, MenuActions actions);

  void print_page();
  // Ends the program with status 0, load workers running or not.
  [[noreturn]] void menu_exit();

 private:
  MenuActions m_actions;
  tk::CommandSet m_commands;
};

}  // namespace velmora
