// The search window.
#include "ui/search_window.h"

namespace velmora {

SearchWindow::SearchWindow(tk::Interp& interp, std::function<void(const std::string& query)> search)
    : m_commands(interp) {
  using tk::child_path;
  using tk::create_widget;

  // A unique name under the root lets several search windows be open at once.
  m_window = create_widget(interp, "toplevel", child_path(".", interp.unique_name("search_window")));
  interp.call("wm", "title", m_window.path(), "Search");
  tk::Widget entry = create_widget(interp, "ttk::entry", child_path(m_window.path(), "search_entry"), "-width", 50);
  entry.pack("-padx", 10, "-pady", 10);
  // Both the button and Return run this one command, and it reads the entry when it runs, so each
  // search uses the text as it stands at that moment.
  const std::string run_search =
      m_commands.add("search_entry", [entry, search = std::move(search)] { search(tk::to_utf8(entry.call("get"))); });
  tk::Widget button = create_widget(interp, "ttk::button", child_path(m_window.path(), "search_button"), "-text",
                                    "Search", "-command", run_search);
  button.pack("-pady", 10);
  // Bound on the entry only, so Return searches only while the entry has the focus.
  entry.bind("<Return>", run_search);
  interp.call("focus", entry.path());
}

}  // namespace velmora
