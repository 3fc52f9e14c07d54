// Releasing what a tool window holds when the window is destroyed.
#include <memory>

#include "core/text_browser.h"

namespace velmora {

void TextBrowser::when_destroyed(const tk::Widget& window, std::function<void()> body) {
  auto name = std::make_shared<std::string>();
  *name = command("when_destroyed", tk::CommandFn([this, name, path = window.path(),
                                                    body = std::move(body)](std::span<Tcl_Obj* const> args) {
    // A binding on a toplevel also sees the <Destroy> of every child.
    if (tk::to_utf8(tk::arg(args, 0)) != path) return tk::Obj();
    // Dropped first, so that the handler is gone even when the body fails;
    // the running body stays alive until it returns.
    interp.delete_command(*name);
    std::erase(m_commands, *name);
    body();
    return tk::Obj();
  }));
  interp.call("bind", window.path(), "<Destroy>", *name + " %W");
}

}  // namespace velmora
