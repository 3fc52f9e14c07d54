// The main window: address bar, navigation frame, content view, scroll bar and
// status bar, and the theme applied to the content view.
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::create_widgets() {
  using tk::child_path;
  using tk::create_widget;

  url_frame = create_widget(interp, "ttk::frame", ".url_frame");
  url_frame.pack("-fill", "x", "-padx", 5, "-pady", 5);
  url_entry = create_widget(interp, "ttk::entry", child_path(url_frame.path(), "url_entry"), "-font", font);
  url_entry.pack("-side", "left", "-expand", 1, "-fill", "x");
  url_entry.bind("<Return>", command("modify_url", &TextBrowser::modify_url));
  std::string popup = command("menu_popup", tk::CommandFn([this](std::span<Tcl_Obj* const> args) {
    menu_popup(interp.to_int(tk::arg(args, 0)), interp.to_int(tk::arg(args, 1)));
    return tk::Obj();
  }));
  url_entry.bind("<Button-3>", popup + " %X %Y");
  go_button = create_widget(interp, "ttk::button", child_path(url_frame.path(), "go_button"), "-text",
                            "Go \u2192", "-command", command("go", &TextBrowser::modify_url));
  go_button.pack("-side", "right");

  nav_frame = create_widget(interp, "ttk::frame", ".nav_frame");
  nav_frame.pack("-side", "top", "-fill", "x", "-padx", 5, "-pady", 5);
  back_button = create_widget(interp, "ttk::button", child_path(nav_frame.path(), "back_button"), "-text",
                              "\u2190", "-command", command("back", &TextBrowser::back));
  back_button.pack("-side", "left");
  search_button = create_widget(interp, "ttk::button", child_path(nav_frame.path(), "search_button"), "-text",
                                "\u2315", "-command", command("search", &TextBrowser::open_search_window));
  search_button.pack("-side", "left", "-padx", "5 0");
  font_increase_button =
      create_widget(interp, "ttk::button", child_path(nav_frame.path(), "font_increase_button"), "-text", "+",
                    "-width", 3, "-command", command("font_increase", &TextBrowser::increase_font_size));
  font_increase_button.pack("-side", "right", "-padx", "0 5");
  font_decrease_button =
      create_widget(interp, "ttk::button", child_path(nav_frame.path(), "font_decrease_button"), "-text", "-",
                    "-width", 3, "-command", command("font_decrease", &TextBrowser::decrease_font_size));
  font_decrease_button.pack("-side", "right", "-padx", "0 5");

  content_frame = create_widget(interp, "ttk::frame", ".content_frame");
  content_frame.pack("-side", "top", "-expand", 1, "-fill", "both", "-padx", 5, "-pady", 5);
  content_text = create_widget(interp, "text", child_path(content_frame.path(), "content_text"), "-wrap",
                               "word", "-cursor", "arrow", "-font", font);
  content_text.pack("-side", "left", "-expand", 1, "-fill", "both");
  content_text.call("tag", "configure", "link", "-foreground", link_color, "-underline", 1);
  // Bound once for all runs: the handlers find the run's own tag under the
  // pointer, and its address stays in C++ (Tk would substitute any % in it).
  content_text.call("tag", "bind", "link", "<Enter>",
                    pointer_command("link_enter", [this](int x, int y) { on_link_pointer_enter(x, y); }));
  content_text.call("tag", "bind", "link", "<Leave>", command("link_leave", &TextBrowser::on_link_pointer_leave));
  content_text.call("tag", "bind", "link", "<Button-1>", command("link_click", &TextBrowser::on_link_click));

  scrollbar = create_widget(interp, "ttk::scrollbar", child_path(content_frame.path(), "scrollbar"), "-orient",
                            "vertical", "-command", content_text.path() + " yview");
  scrollbar.pack("-side", "right", "-fill", "y");
  content_text.configure("-yscrollcommand", scrollbar.path() + " set");

  status_bar = create_widget(interp, "ttk::label", ".status_bar", "-text", "Ready", "-anchor", "w", "-relief",
                             "sunken");
  status_bar.pack("-side", "bottom", "-fill", "x");

  apply_theme();
}

void TextBrowser::apply_theme() {
  content_text.configure("-bg", bg_color, "-fg", fg_color, "-font", font);
  content_text.call("tag", "configure", "link", "-foreground", link_color, "-font", font);
  interp.call("update");
}

}  // namespace velmora
