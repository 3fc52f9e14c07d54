// The Tcl interpreter with Tk loaded: calls as argument vectors, C++ commands,
// timers, variables and the event loop. Interface thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tk/obj.h"

// Tk's handle of an X error handler (Tk_ErrorHandler), without all of tk.h.
struct Tk_ErrorHandler_;

namespace velmora::tk {

// A C++ command's body; `args` are the words after the command name. The
// returned Obj becomes the command's result (an empty Obj leaves it empty).
using CommandFn = std::function<Obj(std::span<Tcl_Obj* const> args)>;

// The i-th argument of a command; throws when the command got fewer.
inline Obj arg(std::span<Tcl_Obj* const> args, std::size_t i) {
  if (i >= args.size()) throw std::out_of_range("wrong number of arguments");
  return Obj(args[i]);
}

class Interp {
 public:
  // Creates an interpreter and loads Tk on the default display. Throws TclError
  // (with Tcl's message) when Tcl or Tk cannot start, e.g. without a display.
  // Installs the background-error handler, reports X protocol errors on
  // standard error instead of ending the process, and routes Tcl's own exit to
  // exit_process.
  static std::unique_ptr<Interp> create();
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return m_interp; }

  // Runs one command given as words; never a script. Throws TclError.
  Obj call(std::span<const Obj> words);
  template <class... Words>
  Obj call(const Words&... words) {
    std::array<Obj, sizeof...(Words)> objs{to_obj(words)...};
    return call(std::span<const Obj>(objs));
  }
  template <class... Words>
  std::string call_string(const Words&... words) {
    return to_utf8(call(words...));
  }

  // Registers `fn` as a new command and returns its unique name. The function
  // lives until the command is deleted (or the interpreter goes). Every C++
  // exception is caught at the boundary and becomes a Tcl error.
  std::string add_command(std::string_view hint, CommandFn fn);
  // The same for a body that takes no arguments and returns nothing.
  std::string add_command(std::string_view hint, std::function<void()> fn);
  void delete_command(const std::string& name);

  // A fresh global name (for commands, variables and widgets) built from `hint`.
  std::string unique_name(std::string_view hint);

  // Runs `fn` once, `ms` milliseconds from now, through Tk's `after`; an
  // exception goes to the background-error report. The timer's command is
  // named after `hint`, which shows in `after info`.
  void after(int ms, std::function<void()> fn, std::string_view hint = "after");

  // Reports `message` as the error of a callback (see create), once the loop
  // is idle, for work that no failing command carries, such as a hand-over
  // from a worker. Leaves the interpreter's result as it was.
  void report_background_error(std::string_view message);

  // Global variables.
  void set_var(const std::string& name, const Obj& value);
  Obj get_var(const std::string& name);

  // Reads a list result into its elements.
  std::vector<Obj> list_elements(const Obj& list);

  // Converts a Tcl value to a boolean, an int or a double; throws TclError.
  bool to_bool(const Obj& value);
  int to_int(const Obj& value);

 private:
  Interp(Tcl_Interp* interp, Tk_ErrorHandler_* x_errors) : m_interp(interp), m_x_errors(x_errors) {}
  [[noreturn]] void throw_result();

  Tcl_Interp* m_interp;
  Tk_ErrorHandler_* m_x_errors;  // reports X protocol errors instead of exiting
  unsigned long m_next_id = 0;
};

// Handles Tk's events until the last main window is gone. Interface thread only.
void run_event_loop();

// A global Tcl variable with a unique name, unset when the handle goes.
class Variable {
 public:
  Variable(Interp& interp, std::string_view hint, const Obj& initial);
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  const std::string& name() const { return m_name; }
  Obj get() const { return m_interp.get_var(m_name); }
  void set(const Obj& value) { m_interp.set_var(m_name, value); }

 private:
  Interp& m_interp;
  std::string m_name;
};

}  // namespace velmora::tk
