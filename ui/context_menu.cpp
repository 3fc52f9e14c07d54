// The context menu of the address bar and the content view, with the clipboard.
#include "core/text_browser.h"

namespace velmora {

namespace {

// The path of the context menu; each right click replaces the one before.
constexpr const char* kContextMenu = ".context_menu";

// Reads a selection (`selection get` or `clipboard get`, with their options in
// `words`) as UTF-8 text where the owner offers it, and in the plain form
// otherwise; the error of the plain form is the one that propagates.
template <class... Words>
tk::Obj read_selection(tk::Interp& interp, const Words&... words) {
  try {
    return interp.call(words..., "-type", "UTF8_STRING");
  } catch (const tk::TclError&) {
    return interp.call(words...);
  }
}

}  // namespace

void TextBrowser::menu_popup(int x_root, int y_root) {
  if (m_copy_command.empty()) {
    m_copy_command = command("copy_text", &TextBrowser::copy_text);
    m_paste_command = command("paste_text", &TextBrowser::paste_text);
  }
  // A fresh menu every time; the one of the previous click has done its work.
  if (interp.to_bool(interp.call("winfo", "exists", kContextMenu))) interp.call("destroy", kContextMenu);
  tk::Widget menu = tk::create_widget(interp, "menu", kContextMenu, "-tearoff", 0);
  menu.call("add", "command", "-label", "Copy", "-command", m_copy_command);
  menu.call("add", "command", "-label", "Paste", "-command", m_paste_command);
  interp.call("tk_popup", menu.path(), x_root, y_root);
}

void TextBrowser::copy_text() {
  // The selection is read before the clipboard is cleared, so that a copy
  // with nothing selected fails without losing what the clipboard held.
  tk::Obj text = read_selection(interp, "selection", "get", "-displayof", content_text.path());
  interp.call("clipboard", "clear", "-displayof", content_text.path());
  interp.call("clipboard", "append", "-displayof", content_text.path(), "--", text);
}

void TextBrowser::paste_text() {
  tk::Obj text = read_selection(interp, "clipboard", "get", "-displayof", content_text.path());
  content_text.call("insert", "insert", text);
}

}  // namespace velmora
