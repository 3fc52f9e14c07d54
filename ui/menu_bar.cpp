// The menu bar, the print notice and Exit.
#include "ui/menu_bar.h"

#include "tk/process_exit.h"

namespace velmora {

// Builds one cascade "Menu" on the root's menu bar, with the "Color Theme" cascade as its first
// entry. Every entry's action is a lambda capturing this, so each click goes through this object's
// m_actions, or through print_page and menu_exit.
MenuBar::MenuBar(tk::Interp& interp, const tk::Widget& root, MenuActions actions)
    : m_actions(std::move(actions)), m_commands(interp) {
  using tk::child_path;
  using tk::create_widget;

  // A menu bar never shows a tear-off entry; leaving none in it keeps its
  // entries numbered as they appear.
  tk::Widget menubar = create_widget(interp, "menu", ".menubar", "-tearoff", 0);
  // Setting -menu on the root is what makes this menu the root window's menu bar.
  root.configure("-menu", menubar.path());

  tk::Widget master_menu = create_widget(interp, "menu", child_path(menubar.path(), "master_menu"), "-tearoff", 0);
  menubar.call("add", "cascade", "-label", "Menu", "-menu", master_menu.path());

  tk::Widget theme_menu = create_widget(interp, "menu", child_path(master_menu.path(), "theme_menu"), "-tearoff", 0);
  master_menu.call("add", "cascade", "-label", "Color Theme", "-menu", theme_menu.path());

  // The hint is the name handed to m_commands.add together with the action; add returns the
  // command string that the entry's -command runs.
  struct Entry {
    const char* label;
    const char* hint;
    std::function<void()> action;
  };
  const Entry theme_entries[] = {
      {"Toggle Night Mode", "night_mode", [this] { m_actions.toggle_night_mode(); }},
      {"Custom Colors", "custom_colors", [this] { m_actions.customize_colors(); }},
  };
  const Entry master_entries[] = {
      {"Fullscreen [F11]", "menu_fullscreen", [this] { m_actions.toggle_fullscreen(); }},
      {"View Page Source", "view_page_source", [this] { m_actions.view_page_source(); }},
      {"Device Change", "change_device", [this] { m_actions.change_device(); }},
      {"Save Page as Text", "save_page", [this] { m_actions.save_page(); }},
      {"Print", "print_page", [this] { print_page(); }},
      {"Help", "open_help", [this] { m_actions.open_help(); }},
      {"About", "show_about", [this] { m_actions.show_about(); }},
      {"Exit", "menu_exit", [this] { menu_exit(); }},
  };
  // Entries are added in array order, so each menu lists them exactly as the arrays do, from
  // Fullscreen down to Exit.
  for (const Entry& entry : theme_entries)
    theme_menu.call("add", "command", "-label", entry.label, "-command", m_commands.add(entry.hint, entry.action));
  for (const Entry& entry : master_entries)
    master_menu.call("add", "command", "-label", entry.label, "-command", m_commands.add(entry.hint, entry.action));
}

// The notice goes through the show_info action handed in with MenuActions, not straight to Tk.
void MenuBar::print_page() { m_actions.show_info("Print", "Printing functionality not implemented yet."); }

void MenuBar::menu_exit() { tk::exit_process(0); }

}  // namespace velmora
