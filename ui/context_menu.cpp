// The context menu of the address bar and the content view, with the clipboard.
#include "ui/context_menu.h"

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

ContextMenu::ContextMenu(tk::Interp& interp, const tk::Widget& content_view)
    : m_interp(interp), m_view(content_view), m_commands(interp) {
  m_copy_command = m_commands.add("copy_text", [this] { copy_text(); });
  m_paste_command = m_commands.add("paste_text", [this] { paste_text(); });
}

void ContextMenu::menu_popup(int x_root, int y_root) {
  // A fresh menu every time; the one of the previous click has done its work.
  if (const tk::Widget previous(m_interp, kContextMenu); previous.exists()) m_interp.call("destroy", kContextMenu);
  tk::Widget menu = tk::create_widget(m_interp, "menu", kContextMenu, "-tearoff", 0);
  menu.call("add", "command", "-label", "Copy", "-command", m_copy_command);
  menu.call("add", "command", "-label", "Paste", "-command", m_paste_command);
  m_interp.call("tk_popup", menu.path(), x_root, y_root);
}

void ContextMenu::copy_text() {
  // The selection is read before the clipboard is cleared, so that a copy
  // with nothing selected fails without losing what the clipboard held.
  tk::Obj text = read_selection(m_interp, "selection", "get", "-displayof", m_view.path());
  m_interp.call("clipboard", "clear", "-displayof", m_view.path());
  m_interp.call("clipboard", "append", "-displayof", m_view.path(), "--", text);
}

void ContextMenu::paste_text() {
  tk::Obj text = read_selection(m_interp, "clipboard", "get", "-displayof", m_view.path());
  m_view.call("insert", "insert", text);
}

}  // namespace velmora
