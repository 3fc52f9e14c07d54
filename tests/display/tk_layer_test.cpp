// The C++ layer over Tcl/Tk: data stays data, exceptions stay inside, work crosses threads safely.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/display/support/harness.h"
#include "tk/bind_script.h"
#include "tk/ui_call.h"
#include "tk/widget.h"

namespace velmora::test {
namespace {

// Adds nothing to DisplayTest: each test runs on the fresh Tk interpreter its SetUp creates, and
// TearDown drops it.
class TkLayerTest : public DisplayTest {};

TEST_F(TkLayerTest, TextWidgetKeepsEveryCharacterExactly) {
  tk::Widget text = tk::create_widget(*interp, "text", ".t");
  // Each sample holds something Tcl or Tk would act on if it were parsed as script: brackets, `$`,
  // unbalanced braces, a backslash, bind's `%` sequences, multibyte and non-BMP characters, a
  // newline, and an embedded NUL, whose length of 9 is given so the string does not end at it.
  const std::string samples[] = {
      "[exit 3]", "$env(HOME)", "{", "}", "\\", "é", "中", "😀", "a\nb", std::string("nul:\0:end", 9),
      "[exit 3] $env(HOME) {unbalanced \\ é 中 😀 %d %W",
  };
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    // The text widget always keeps a final newline, so the read below stops at end-1c to get back
    // exactly what was inserted.
    text.call("delete", "1.0", "end");
    text.call("insert", "end", sample);
    EXPECT_EQ(tk::to_utf8(text.call("get", "1.0", "end-1c")), sample);
  }
}

TEST_F(TkLayerTest, BindScriptsPassWordsWholeAndTheEventsFields) {
  std::vector<std::string> seen;
  const std::string command = interp->add_command("seen", tk::CommandFn([&](std::span<Tcl_Obj* const> args) {
    for (Tcl_Obj* arg : args) seen.push_back(tk::to_utf8(arg));
    return tk::Obj();
  }));
  tk::Widget frame = tk::create_widget(*interp, "frame", ".f", "-width", 50, "-height", 50);
  frame.pack();
  // Fixed words come first and whole, then the event fields in the order listed: x_root, y_root,
  // then the window path.
  frame.bind("<Button-1>", tk::bind_script(command, {"link-3", "two words", "[exit 3]", "$env(HOME)", "{"},
                                           {tk::EventField::x_root, tk::EventField::y_root,
                                            tk::EventField::window}));
  pump_until([&] { return interp->to_bool(interp->call("winfo", "viewable", ".f")); });
  // Without -when, `event generate` handles the event at once, so `seen` is already filled when
  // the next line checks it; -rootx and -rooty give the 200 and 300 expected there.
  interp->call("event", "generate", ".f", "<Button-1>", "-x", 1, "-y", 1, "-rootx", 200, "-rooty", 300);
  EXPECT_EQ(seen, (std::vector<std::string>{"link-3", "two words", "[exit 3]", "$env(HOME)", "{", "200", "300", ".f"}));
  // A word that carries a `%` sequence is refused when the script is built, not passed on to bind.
  EXPECT_THROW(tk::bind_script(command, {"%d"}), std::invalid_argument);
}

TEST_F(TkLayerTest, ExceptionInACommandBecomesATclError) {
  std::string name = interp->add_command("thrower", [] { throw std::runtime_error("broken on purpose"); });
  try {
    interp->call(name);
    // Reached only if the call returned normally instead of throwing.
    FAIL() << "no error";
  } catch (const tk::TclError& e) {
    EXPECT_STREQ(e.what(), "broken on purpose");
  }
  // The interpreter is still usable afterwards.
  EXPECT_EQ(interp->call_string("string", "length", "abc"), "3");
}

TEST_F(TkLayerTest, CallbackErrorIsReportedOnStderrAndTheLoopGoesOn) {
  bool later_ran = false;
  testing::internal::CaptureStderr();
  // The failing timer runs first; the later one only proves that the loop kept handling events
  // after the error.
  interp->after(0, [] { throw std::runtime_error("timer failed"); });
  interp->after(1, [&] { later_ran = true; });
  ASSERT_TRUE(pump_until([&] { return later_ran; }));
  std::string report = testing::internal::GetCapturedStderr();
  // A C++ callback's error is its message alone: Tcl's trace would only name our own command.
  EXPECT_EQ(report, "velmora: error in a callback: timer failed\n");
  // A Tcl error keeps Tcl's trace, which says where it arose.
  testing::internal::CaptureStderr();
  later_ran = false;
  // The script is built as a list, so `from Tcl` stays one word of `error`.
  interp->call("after", 0, tk::make_list("error", "from Tcl"));
  interp->after(1, [&] { later_ran = true; });
  ASSERT_TRUE(pump_until([&] { return later_ran; }));
  report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(report.rfind("velmora: error in a callback: from Tcl\nfrom Tcl\n    while executing", 0), 0u) << report;
  // Work that no failing command carries reports as a C++ callback's error does,
  // and leaves the caller's result alone.
  testing::internal::CaptureStderr();
  later_ran = false;
  interp->call("set", "x", "kept");
  interp->report_background_error("no window");
  // The interpreter's result still holds what `set` left in it.
  EXPECT_EQ(tk::to_utf8(Tcl_GetObjResult(interp->raw())), "kept");
  interp->after(1, [&] { later_ran = true; });
  ASSERT_TRUE(pump_until([&] { return later_ran; }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmora: error in a callback: no window\n");
}

TEST_F(TkLayerTest, XProtocolErrorIsReportedAndTheProcessGoesOn) {
  // A label wider than the 32767 pixels X allows: the server refuses its pixmap, which
  // Xlib's own handler would answer by ending the process.
  testing::internal::CaptureStderr();
  tk::Widget top = tk::create_widget(*interp, "toplevel", ".wide");
  interp->call("wm", "overrideredirect", top.path(), 1);  // no window manager to cut it down
  tk::Widget label = tk::create_widget(*interp, "label", ".wide.label", "-text", std::string(6000, 'A'), "-font",
                                       tk::make_list("monospace", "10", "normal"));
  label.pack();
  pump_until([&] { return interp->to_bool(interp->call("winfo", "viewable", ".wide.label")); });
  // `update` makes Tk draw the label, which is when the oversized pixmap is requested; the second
  // `update` after `destroy` lets any follow-on errors arrive before stderr is read.
  interp->call("update");
  interp->call("destroy", top.path());
  interp->call("update");
  const std::string report = testing::internal::GetCapturedStderr();
  // The first refusal is reported, in one line; those that follow from it are not.
  EXPECT_EQ(report.rfind("velmora: the X server refused a request (error ", 0), 0u) << report;
  // The only newline is the last character, so the whole report is one line.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
  EXPECT_EQ(interp->call_string("winfo", "exists", ".wide"), "0");
}

TEST_F(TkLayerTest, TimersRunOnceInOrderAndRemoveTheirCommands) {
  std::vector<int> order;
  // Timers are backed by commands named `::velmora_after_*`; counting them before and after shows
  // each one is removed once its timer has run.
  int commands_before = interp->to_int(interp->call("llength", interp->call("info", "commands", "::velmora_after_*")));
  // Scheduled first but with the longer delay, so it must run second: order follows the delay, not
  // the order of the calls.
  interp->after(5, [&] { order.push_back(2); });
  interp->after(0, [&] { order.push_back(1); });
  ASSERT_TRUE(pump_until([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(interp->to_int(interp->call("llength", interp->call("info", "commands", "::velmora_after_*"))),
            commands_before);
}

TEST_F(TkLayerTest, UiCallRunsWorkOnTheInterfaceThreadAndReturnsItsError) {
  // run_and_wait blocks the worker until the interface thread has run the work, and rethrows its
  // exception in the worker.
  tk::UiCall ui_call;
  tk::Widget entry = tk::create_widget(*interp, "entry", ".e");
  std::thread::id ran_on;
  std::string worker_error;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    ui_call.run_and_wait([&] {
      ran_on = std::this_thread::get_id();
      entry.call("insert", 0, "from a worker");
    });
    try {
      ui_call.run_and_wait([] { throw std::runtime_error("refused"); });
    } catch (const std::exception& e) {
      worker_error = e.what();
    }
    finished = true;
  });
  // The test thread must keep handling events here: the worker's work runs in this loop, which the
  // check on ran_on below expects.
  ASSERT_TRUE(pump_until([&] { return finished.load(); }));
  // Joined only once `finished` is set, so both calls have returned.
  worker.join();
  EXPECT_EQ(tk::to_utf8(entry.call("get")), "from a worker");
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(worker_error, "refused");
}

TEST_F(TkLayerTest, VariablesHoldValuesAndGoAwayWithTheirHandle) {
  std::string name;
  {
    // The Tcl name can differ from the one given, so it is read back through name() and used for
    // the check after the handle is gone.
    tk::Variable flag(*interp, "flag", tk::to_obj(false));
    name = flag.name();
    EXPECT_FALSE(interp->to_bool(flag.get()));
    flag.set(tk::to_obj(true));
    EXPECT_TRUE(interp->to_bool(interp->get_var(name)));
  }
  // Leaving the scope has unset the variable.
  EXPECT_EQ(interp->call_string("info", "exists", name), "0");
}

}  // namespace
}  // namespace velmora::test
