// The main window's widgets, their packing, and the address and status bars.
#include "core/main_window.h"

#include "tk/bind_script.h"

namespace velmora {

using tk::child_path;
using tk::create_widget;

// Widgets are created and packed in the order they should claim space, since the packer serves
// them in that order: the address row, then the navigation row, then the content frame, then the
// status bar. Commands are registered in m_commands first, so widgets can name them in -command
// options and bindings.
MainWindow::MainWindow(tk::Interp& interp, const std::string& font, const std::string& link_color,
                       MainWindowActions actions)
    : m_interp(interp), m_actions(std::move(actions)), m_commands(interp), m_root(interp, ".") {
  m_interp.call("wm", "title", m_root.path(), "Velmora Browser");
  // The returned command name is shared by the Return binding and the go button, so both run
  // m_actions.go.
  const std::string go = m_commands.add("go", [this] { m_actions.go(); });
  // Registered once and bound to right clicks in both the address entry and the content text; its
  // two integers reach context_menu as x and y.
  const std::string popup =
      m_commands.add_pointer("menu_popup", [this](int x, int y) { m_actions.context_menu(x, y); });

  // No -side is given, so the packer's default, top, applies.
  m_url_frame = create_widget(interp, "ttk::frame", ".url_frame");
  m_url_frame.pack("-fill", "x", "-padx", 5, "-pady", 5);
  m_url_entry = create_widget(interp, "ttk::entry", child_path(m_url_frame.path(), "url_entry"), "-font", font);
  m_url_entry.pack("-side", "left", "-expand", 1, "-fill", "x");
  m_url_entry.bind("<Return>", go);
  m_url_entry.bind("<Button-3>", popup);
  m_go_button = create_widget(interp, "ttk::button", child_path(m_url_frame.path(), "go_button"), "-text",
                              "Go \u2192", "-command", go);
  m_go_button.pack("-side", "right");

  m_nav_frame = create_widget(interp, "ttk::frame", ".nav_frame");
  m_nav_frame.pack("-side", "top", "-fill", "x", "-padx", 5, "-pady", 5);
  m_back_button = create_widget(interp, "ttk::button", child_path(m_nav_frame.path(), "back_button"), "-text",
                                "\u2190", "-command", m_commands.add("back", [this] { m_actions.back(); }));
  m_back_button.pack("-side", "left");
  m_search_button =
      create_widget(interp, "ttk::button", child_path(m_nav_frame.path(), "search_button"), "-text", "\u2315",
                    "-command", m_commands.add("search", [this] { m_actions.open_search(); }));
  // A two-value padding list is left then right, so only a 5-pixel gap on the left separates this
  // button from the back button.
  m_search_button.pack("-side", "left", "-padx", "5 0");
  m_font_increase_button =
      create_widget(interp, "ttk::button", child_path(m_nav_frame.path(), "font_increase_button"), "-text", "+",
                    "-width", 3, "-command", m_commands.add("font_increase", [this] { m_actions.enlarge_font(); }));
  // Both font buttons pack to the right; the later one, minus, sits to the left of plus.
  m_font_increase_button.pack("-side", "right", "-padx", "0 5");
  m_font_decrease_button =
      create_widget(interp, "ttk::button", child_path(m_nav_frame.path(), "font_decrease_button"), "-text", "-",
                    "-width", 3, "-command", m_commands.add("font_decrease", [this] { m_actions.shrink_font(); }));
  m_font_decrease_button.pack("-side", "right", "-padx", "0 5");

  m_content_frame = create_widget(interp, "ttk::frame", ".content_frame");
  m_content_frame.pack("-side", "top", "-expand", 1, "-fill", "both", "-padx", 5, "-pady", 5);
  // One line asked for, since the packer gives the text its height before the
  // status bar and the label below it get theirs: on a small screen its default
  // 24 lines would squeeze them out. Expanding, it takes all the height they leave.
  m_content_text = create_widget(interp, "text", child_path(m_content_frame.path(), "content_text"), "-wrap",
                                 "word", "-cursor", "arrow", "-font", font, "-height", 1);
  m_content_text.pack("-side", "left", "-expand", 1, "-fill", "both");
  m_content_text.bind("<Button-3>", popup);
  // The -yscrollcommand below can only be set once the scroll bar exists, since it names the bar's
  // path.
  m_content_text.call("tag", "configure", "link", "-foreground", link_color, "-underline", 1);

  // Each keeps the other in step: the scroll bar moves the view, the view moves the bar.
  m_scrollbar = create_widget(interp, "ttk::scrollbar", child_path(m_content_frame.path(), "scrollbar"), "-orient",
                              "vertical", "-command", tk::make_list(m_content_text.path(), "yview"));
  m_scrollbar.pack("-side", "right", "-fill", "y");
  m_content_text.configure("-yscrollcommand", tk::make_list(m_scrollbar.path(), "set"));

  // Packed last, at the bottom, so it gets its height from what the expanding content frame
  // leaves.
  m_status_bar = create_widget(interp, "ttk::label", ".status_bar", "-text", "Ready", "-anchor", "w", "-relief",
                               "sunken");
  m_status_bar.pack("-side", "bottom", "-fill", "x");
}

std::string MainWindow::address_text() const { return tk::to_utf8(m_url_entry.call("get")); }

void MainWindow::show_address(const std::string& address) {
  // Deleting first makes the insert at index 0 replace the whole text rather than prefix it.
  m_url_entry.call("delete", 0, "end");
  m_url_entry.call("insert", 0, address);
}

void MainWindow::clear_address() { m_url_entry.call("delete", 0, "end"); }

void MainWindow::update_status_bar(const std::string& text) {
  // The lambda captures `text` by value, so the timer's copy outlives the caller's string.
  m_commands.after(0, [this, text] { m_status_bar.configure("-text", text); });
  m_status_bar.configure("-text", text);
}

}  // namespace velmora
