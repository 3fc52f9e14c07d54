// Interpreter set-up, the command trampoline, timers and variables.
#include "tk/interp.h"

#include <tk.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "tk/process_exit.h"

namespace velmora::tk {

namespace {

// The error code of an error that a C++ command raised.
constexpr const char* kCppErrorCode[] = {"VELMORA", "CXX"};

// Leaves `message` as the interpreter's error, marked as ours.
void set_cpp_error(Tcl_Interp* interp, std::string_view message) {
  Tcl_SetObjResult(interp, to_obj(message).get());
  // Marks the error as ours: Tcl's trace of it would only name our commands.
  Tcl_SetErrorCode(interp, kCppErrorCode[0], kCppErrorCode[1], static_cast<char*>(nullptr));
}

// What a registered command's clientData points to. The function is shared so
// that a command deleting itself while it runs does not destroy its own body.
struct CommandRecord {
  std::shared_ptr<CommandFn> fn;
};

int trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  std::shared_ptr<CommandFn> fn = static_cast<CommandRecord*>(data)->fn;
  try {
    Obj result = (*fn)(std::span<Tcl_Obj* const>(objv + 1, static_cast<std::size_t>(objc - 1)));
    if (result) Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
  } catch (const std::exception& e) {
    set_cpp_error(interp, e.what());
  } catch (...) {
    set_cpp_error(interp, "unknown C++ exception");
  }
  return TCL_ERROR;
}

void delete_record(ClientData data) { delete static_cast<CommandRecord*>(data); }

// One entry of an error's return options, or "".
std::string option_of(Interp& interp, Tcl_Obj* options, const char* name) {
  Tcl_Obj* value = nullptr;
  Obj key = to_obj(name);
  if (options == nullptr || Tcl_DictObjGet(interp.raw(), options, key.get(), &value) != TCL_OK || !value) return {};
  return to_utf8(value);
}

// Reports an error of a callback (a binding, a timer, a widget command) on
// standard error, in one piece, and lets the event loop go on. An error of a
// C++ command is one line, its message; Tcl's own errors come with Tcl's trace.
Obj print_background_error(Interp& interp, std::span<Tcl_Obj* const> args) {
  std::string message = args.empty() ? std::string() : to_utf8(args[0]);
  Tcl_Obj* options = args.size() > 1 ? args[1] : nullptr;
  const std::string trace = option_of(interp, options, "-errorinfo");
  const bool ours = option_of(interp, options, "-errorcode") ==
                    std::string(kCppErrorCode[0]) + " " + kCppErrorCode[1];
  std::string report = "velmora: error in a callback: " + message + "\n";
  if (!ours && !trace.empty() && trace != message) report += trace + "\n";
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  return {};
}

// An X protocol error, whatever request caused it, is survived: Xlib's own handler,
// which Tk falls back on, ends the process, and a page can make Tk ask for what the
// server refuses (a window or pixmap past X's 32767 pixels). One refusal brings a
// train of others (drawing into what was never made), so only the first is reported;
// the connection to the server is the process's, and so is the flag. A bad window
// that Tk still knows is what Tk itself passes over in silence, as it does here.
int report_x_error(ClientData, XErrorEvent* error) {
  if (error->error_code == BadWindow && Tk_IdToWindow(error->display, error->resourceid) != nullptr) return 0;
  static std::atomic<bool> reported{false};
  if (reported.exchange(true)) return 0;
  std::fprintf(stderr,
               "velmora: the X server refused a request (error %d, request %d.%d); going on, "
               "and not reporting further X errors\n",
               error->error_code, error->request_code, error->minor_code);
  std::fflush(stderr);
  return 0;
}

void exit_handler(ClientData data) { exit_process(static_cast<int>(reinterpret_cast<std::intptr_t>(data))); }

}  // namespace

std::unique_ptr<Interp> Interp::create() {
  Tcl_FindExecutable(nullptr);
  Tcl_Interp* raw = Tcl_CreateInterp();
  if (Tcl_Init(raw) != TCL_OK || Tk_Init(raw) != TCL_OK) {
    std::string message = Tcl_GetStringResult(raw);
    Tcl_DeleteInterp(raw);
    throw TclError(message);
  }
  Tcl_SetExitProc(exit_handler);
  // For every request from now on: -1 matches any error, request and minor code.
  Tk_ErrorHandler x_errors =
      Tk_CreateErrorHandler(Tk_Display(Tk_MainWindow(raw)), -1, -1, -1, report_x_error, nullptr);
  std::unique_ptr<Interp> interp(new Interp(raw, x_errors));
  Interp& self = *interp;
  std::string handler = self.add_command("bgerror", [&self](std::span<Tcl_Obj* const> args) {
    return print_background_error(self, args);
  });
  self.call("interp", "bgerror", "", handler);
  return interp;
}

Interp::~Interp() {
  Tk_DeleteErrorHandler(m_x_errors);
  Tcl_DeleteInterp(m_interp);
}

void Interp::throw_result() { throw TclError(to_utf8(Tcl_GetObjResult(m_interp))); }

Obj Interp::call(std::span<const Obj> words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Obj& word : words) objv.push_back(word.get());
  if (Tcl_EvalObjv(m_interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
    throw_result();
  return Obj(Tcl_GetObjResult(m_interp));
}

std::string Interp::add_command(std::string_view hint, CommandFn fn) {
  std::string name = "::" + unique_name(hint);
  auto* record = new CommandRecord{std::make_shared<CommandFn>(std::move(fn))};
  Tcl_CreateObjCommand(m_interp, name.c_str(), trampoline, record, delete_record);
  return name;
}

std::string Interp::add_command(std::string_view hint, std::function<void()> fn) {
  return add_command(hint, CommandFn([fn = std::move(fn)](std::span<Tcl_Obj* const>) {
                       fn();
                       return Obj();
                     }));
}

std::string Interp::unique_name(std::string_view hint) {
  return "velmora_" + std::string(hint) + "_" + std::to_string(m_next_id++);
}

void Interp::delete_command(const std::string& name) { Tcl_DeleteCommand(m_interp, name.c_str()); }

void Interp::after(int ms, std::function<void()> fn, std::string_view hint) {
  auto name = std::make_shared<std::string>();
  *name = add_command(hint, CommandFn([this, name, fn = std::move(fn)](std::span<Tcl_Obj* const>) {
    // A one-shot timer's command goes before its body runs, so that it is gone
    // whatever the body does; the trampoline keeps the body alive until it returns.
    delete_command(*name);
    fn();
    return Obj();
  }));
  call("after", ms, *name);
}

void Interp::report_background_error(std::string_view message) {
  Tcl_InterpState saved = Tcl_SaveInterpState(m_interp, TCL_OK);
  set_cpp_error(m_interp, message);
  Tcl_BackgroundException(m_interp, TCL_ERROR);
  Tcl_RestoreInterpState(m_interp, saved);
}

void Interp::set_var(const std::string& name, const Obj& value) {
  if (!Tcl_SetVar2Ex(m_interp, name.c_str(), nullptr, value.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw_result();
}

Obj Interp::get_var(const std::string& name) {
  Tcl_Obj* value = Tcl_GetVar2Ex(m_interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!value) throw_result();
  return Obj(value);
}

std::vector<Obj> Interp::list_elements(const Obj& list) {
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(m_interp, list.get(), &count, &items) != TCL_OK) throw_result();
  return std::vector<Obj>(items, items + count);
}

bool Interp::to_bool(const Obj& value) {
  int result = 0;
  if (Tcl_GetBooleanFromObj(m_interp, value.get(), &result) != TCL_OK) throw_result();
  return result != 0;
}

int Interp::to_int(const Obj& value) {
  int result = 0;
  if (Tcl_GetIntFromObj(m_interp, value.get(), &result) != TCL_OK) throw_result();
  return result;
}

void run_event_loop() { Tk_MainLoop(); }

Variable::Variable(Interp& interp, std::string_view hint, const Obj& initial)
    : m_interp(interp), m_name("::" + interp.unique_name(hint)) {
  m_interp.set_var(m_name, initial);
}

Variable::~Variable() { Tcl_UnsetVar2(m_interp.raw(), m_name.c_str(), nullptr, TCL_GLOBAL_ONLY); }

}  // namespace velmora::tk
