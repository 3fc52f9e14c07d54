// The search window.
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::open_search_window() {
  using tk::child_path;
  using tk::create_widget;

  // One command serves every search window; it is told which entry to read.
  if (m_search_command.empty()) {
    m_search_command = command("search_entry", tk::CommandFn([this](std::span<Tcl_Obj* const> args) {
      tk::Widget entry(interp, tk::to_utf8(tk::arg(args, 0)));
      perform_search(tk::to_utf8(entry.call("get")));
      return tk::Obj();
    }));
  }

  const std::string path = child_path(".", interp.unique_name("search_window"));
  create_widget(interp, "toplevel", path);
  interp.call("wm", "title", path, "Search");
  tk::Widget entry = create_widget(interp, "ttk::entry", child_path(path, "search_entry"), "-width", 50);
  entry.pack("-padx", 10, "-pady", 10);
  // Both scripts hold only the command's name and a path of our own making.
  const std::string search = m_search_command + " " + entry.path();
  tk::Widget button = create_widget(interp, "ttk::button", child_path(path, "search_button"), "-text", "Search",
                                    "-command", search);
  button.pack("-pady", 10);
  entry.bind("<Return>", search);
  interp.call("focus", entry.path());
}

}  // namespace velmora
