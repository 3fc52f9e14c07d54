// Commands, timers and destroy handlers owned by one C++ object.
#include "tk/command_set.h"

#include <algorithm>

#include "tk/bind_script.h"
#include "tk/widget.h"

namespace velmora::tk {

CommandSet::~CommandSet() {
  *m_alive = false;
  for (const std::string& name : m_names) m_interp->delete_command(name);
}

std::string CommandSet::add(std::string_view hint, std::function<void()> body) {
  m_names.push_back(m_interp->add_command(hint, std::move(body)));
  return m_names.back();
}

std::string CommandSet::add(std::string_view hint, CommandFn body) {
  m_names.push_back(m_interp->add_command(hint, std::move(body)));
  return m_names.back();
}

std::string CommandSet::add_pointer(std::string_view hint, std::function<void(int, int)> body) {
  Interp& tcl = *m_interp;
  const std::string name = add(hint, CommandFn([&tcl, body = std::move(body)](std::span<Tcl_Obj* const> args) {
    body(tcl.to_int(arg(args, 0)), tcl.to_int(arg(args, 1)));
    return Obj();
  }));
  return bind_script(name, {}, {EventField::x_root, EventField::y_root});
}

void CommandSet::remove(const std::string& name) {
  const auto found = std::find(m_names.begin(), m_names.end(), name);
  if (found == m_names.end()) return;
  m_names.erase(found);
  m_interp->delete_command(name);
}

void CommandSet::after(int ms, std::function<void()> body, std::string_view hint) {
  m_interp->after(
      ms,
      [alive = m_alive, body = std::move(body)] {
        if (*alive) body();
      },
      hint);
}

void CommandSet::when_destroyed(const Widget& window, std::function<void()> body) {
  auto name = std::make_shared<std::string>();
  *name = add("when_destroyed", CommandFn([this, name, path = window.path(),
                                           body = std::move(body)](std::span<Tcl_Obj* const> args) {
    // A binding on a toplevel also sees the <Destroy> of every child.
    if (to_utf8(arg(args, 0)) != path) return Obj();
    // Dropped first, so that the handler is gone even when the body fails;
    // the running body stays alive until it returns.
    remove(*name);
    body();
    return Obj();
  }));
  window.bind("<Destroy>", bind_script(*name, {}, {EventField::window}));
}

}  // namespace velmora::tk
