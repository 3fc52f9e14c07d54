// Link runs in the content view, their tooltips, the hand pointer and link clicks.
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::insert_link(const std::string& link_text, const std::string& link_url) {
  const std::string tag = "link-" + std::to_string(links.size());
  links[tag] = link_url;
  content_text.call("insert", "end", link_text, tk::make_list("link", tag));

  // The handlers get only the tag's name and the pointer; the address stays in
  // C++ (Tk would substitute any % in it). The table entry is the address
  // given here until the next render rebinds the tag.
  if (m_tooltip_command.empty()) {
    m_tooltip_command = command("link_tooltip", tk::CommandFn([this](std::span<Tcl_Obj* const> args) {
      auto entry = links.find(tk::to_utf8(tk::arg(args, 0)));
      if (entry != links.end())
        show_tooltip(interp.to_int(tk::arg(args, 1)), interp.to_int(tk::arg(args, 2)), entry->second);
      return tk::Obj();
    }));
    m_hide_tooltip_command = command("hide_tooltip", &TextBrowser::hide_tooltip);
  }
  content_text.call("tag", "bind", tag, "<Enter>", m_tooltip_command + " " + tag + " %X %Y");
  content_text.call("tag", "bind", tag, "<Leave>", m_hide_tooltip_command);
}

void TextBrowser::show_tooltip(int x_root, int y_root, const std::string& url) {
  // A tooltip still open would otherwise be left on the screen for good.
  hide_tooltip();
  const std::string path = tk::child_path(content_text.path(), interp.unique_name("tooltip"));
  tooltip = tk::create_widget(interp, "toplevel", path);
  interp.call("wm", "overrideredirect", path, 1);
  interp.call("wm", "geometry", path, "+" + std::to_string(x_root + 10) + "+" + std::to_string(y_root + 10));
  tk::Widget label = tk::create_widget(interp, "label", tk::child_path(path, "label"), "-text", url, "-justify",
                                       "left", "-background", "#ffffff", "-relief", "solid", "-borderwidth", 1,
                                       "-font", tk::make_list("monospace", "10", "normal"));
  label.pack("-ipadx", 1);
}

void TextBrowser::hide_tooltip() {
  if (!tooltip) return;
  tk::Widget window = *tooltip;
  tooltip.reset();
  interp.call("destroy", window.path());
}

void TextBrowser::on_link_enter() { content_text.configure("-cursor", "hand2"); }

void TextBrowser::on_link_leave() { content_text.configure("-cursor", "arrow"); }

void TextBrowser::on_link_click() {
  for (const tk::Obj& name : interp.list_elements(content_text.call("tag", "names", "current"))) {
    const std::string tag = tk::to_utf8(name);
    if (tag.rfind("link-", 0) != 0) continue;
    auto entry = links.find(tag);
    if (entry != links.end()) display_page(std::string(entry->second));
    return;
  }
}

}  // namespace velmora
