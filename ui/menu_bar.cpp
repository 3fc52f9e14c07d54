// The menu bar, the print notice and Exit.
#include "core/text_browser.h"
#include "tk/process_exit.h"

namespace velmora {

void TextBrowser::create_menu() {
  using tk::child_path;
  using tk::create_widget;

  // A menu bar never shows a tear-off entry; leaving none in it keeps its
  // entries numbered as they appear.
  tk::Widget menubar = create_widget(interp, "menu", ".menubar", "-tearoff", 0);
  root.configure("-menu", menubar.path());

  tk::Widget master_menu = create_widget(interp, "menu", child_path(menubar.path(), "master_menu"), "-tearoff", 0);
  menubar.call("add", "cascade", "-label", "Menu", "-menu", master_menu.path());

  tk::Widget theme_menu = create_widget(interp, "menu", child_path(master_menu.path(), "theme_menu"), "-tearoff", 0);
  master_menu.call("add", "cascade", "-label", "Color Theme", "-menu", theme_menu.path());

  struct Entry {
    const char* label;
    const char* hint;
    void (TextBrowser::*method)();
  };
  const Entry theme_entries[] = {
      {"Toggle Night Mode", "night_mode", &TextBrowser::toggle_night_mode},
      {"Custom Colors", "custom_colors", &TextBrowser::customize_colors},
  };
  const Entry master_entries[] = {
      {"Fullscreen [F11]", "menu_fullscreen", &TextBrowser::toggle_fullscreen},
      {"View Page Source", "view_page_source", &TextBrowser::view_page_source},
      {"Device Change", "change_device", &TextBrowser::change_device},
      {"Save Page as Text", "save_page", &TextBrowser::save_page},
      {"Print", "print_page", &TextBrowser::print_page},
      {"Help", "open_help", &TextBrowser::open_help},
      {"About", "show_about", &TextBrowser::show_about},
      {"Exit", "menu_exit", &TextBrowser::menu_exit},
  };
  for (const Entry& entry : theme_entries)
    theme_menu.call("add", "command", "-label", entry.label, "-command", command(entry.hint, entry.method));
  for (const Entry& entry : master_entries)
    master_menu.call("add", "command", "-label", entry.label, "-command", command(entry.hint, entry.method));
}

void TextBrowser::print_page() { dialogs.show_info("Print", "Printing functionality not implemented yet."); }

void TextBrowser::menu_exit() { tk::exit_process(0); }

}  // namespace velmora
