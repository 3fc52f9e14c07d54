// The Tcl commands and timers that one C++ object makes, gone with it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"

namespace velmora::tk {

class Widget;

// Registers commands for an owner and deletes them when it goes, so that a
// widget or binding that outlives the owner can no longer reach it; timers set
// through it do nothing once it is gone. Interface thread only.
class CommandSet {
 public:
  explicit CommandSet(Interp& interp) : m_interp(&interp) {}
  ~CommandSet();
  CommandSet(const CommandSet&) = delete;
  CommandSet& operator=(const CommandSet&) = delete;

  // A new command; its name, to be used as a widget's -command or in bindings.
  std::string add(std::string_view hint, std::function<void()> body);
  std::string add(std::string_view hint, CommandFn body);
  // A command for a binding that takes the pointer's place on the screen; the
  // binding script that calls it with the event's %X and %Y.
  std::string add_pointer(std::string_view hint, std::function<void(int x_root, int y_root)> body);
  // Deletes a command made here before its owner goes.
  void remove(const std::string& name);

  // Runs `body` once, `ms` milliseconds from now, unless the owner is gone by then.
  void after(int ms, std::function<void()> body, std::string_view hint = "after");

  // Runs `body` once when `window` itself (not one of its children) is
  // destroyed, unless the owner is gone by then.
  void when_destroyed(const Widget& window, std::function<void()> body);

 private:
  Interp* m_interp;
  std::vector<std::string> m_names;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velmora::tk
