// Event pumping and the per-test interpreter for display tests.
#include "tests/display/support/harness.h"

#include <tk.h>

#include <cstdlib>
#include <exception>

namespace velmora::test {

namespace {
void wake(ClientData flag) { *static_cast<bool*>(flag) = true; }
}  // namespace

void pump_pending() {
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pump_pending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Block in the event loop for at most a few milliseconds: workers post to
    // the message queue without waking Tcl, so the loop must come round.
    bool woke = false;
    Tcl_TimerToken token = Tcl_CreateTimerHandler(5, wake, &woke);
    while (!woke) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    (void)token;
  }
}

std::string display_problem() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "DISPLAY is not set";
  try {
    tk::Interp::create();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

bool pump_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0) {
      // Nothing due: wait in the loop for a few milliseconds, as pump_until does.
      bool woke = false;
      const Tcl_TimerToken token = Tcl_CreateTimerHandler(5, wake, &woke);
      while (!woke && !done()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
      // It must not fire once this frame, which holds `woke`, is gone.
      if (!woke) Tcl_DeleteTimerHandler(token);
    }
  }
  return true;
}

void DisplayTest::SetUp() { interp = tk::Interp::create(); }

void DisplayTest::TearDown() {
  browser.reset();
  interp.reset();
}

BrowserOptions DisplayTest::test_options() {
  BrowserOptions options;
  // An address no request can be made for: the start page fails at once.
  options.start_page = "unreachable:start-page";
  // Nothing listens on the discard port: whatever goes there fails at once,
  // and no test ever sends a request off this machine.
  options.help_page = "http://127.0.0.1:9/velmora/help/";
  options.search_endpoint = "http://127.0.0.1:9/search?q=";
  return options;
}

TextBrowser& DisplayTest::make_browser(BrowserOptions options) {
  browser = std::make_unique<TextBrowser>(*interp, std::move(options));
  return *browser;
}

TextBrowser& DisplayTest::make_browser_at(const std::optional<std::string>& address, BrowserOptions options) {
  EXPECT_TRUE(!address || address->empty()) << "only no address or an empty one";
  options.start_page = "";
  // The browser takes the root window, which the one before it holds still.
  browser.reset();
  interp.reset();
  interp = tk::Interp::create();
  make_browser(std::move(options));
  if (address) wait_for_start_page();
  EXPECT_EQ(browser->navigation().current_url(), address);
  return *browser;
}

void DisplayTest::load_page(const std::string& url) {
  browser->display_page(url);
  ASSERT_TRUE(pump_until([&] {
    const std::string status = status_text();
    return browser->queue().empty() && (status.rfind("Fetched", 0) == 0 || status == view_text());
  })) << url << ": " << status_text();
}

std::string DisplayTest::view_text() { return tk::to_utf8(browser->main_window().content_text().call("get", "1.0", "end-1c")); }
std::string DisplayTest::status_text() { return browser->main_window().status_bar().cget("-text"); }
std::string DisplayTest::entry_text() { return tk::to_utf8(browser->main_window().url_entry().call("get")); }

void DisplayTest::record_background_errors() {
  const std::string handler = interp->add_command("record_bgerror", tk::CommandFn([this](std::span<Tcl_Obj* const> args) {
    background_errors.push_back(tk::to_utf8(tk::arg(args, 0)));
    return tk::Obj();
  }));
  interp->call("interp", "bgerror", "", handler);
}

void DisplayTest::record_status_history() {
  // An execution trace sees each call of the status bar's widget command; the
  // texts are read from the call's words, never evaluated.
  const std::string recorder =
      interp->add_command("record_status", tk::CommandFn([this](std::span<Tcl_Obj* const> args) {
        const std::vector<tk::Obj> words = interp->list_elements(tk::arg(args, 0));
        for (std::size_t i = 1; i + 1 < words.size(); ++i)
          if (tk::to_utf8(words[i]) == "configure" && tk::to_utf8(words[i + 1]) == "-text" && i + 2 < words.size())
            status_history.push_back(tk::to_utf8(words[i + 2]));
        return tk::Obj();
      }));
  interp->call("trace", "add", "execution", browser->main_window().status_bar().path(), "enter", recorder);
}

bool DisplayTest::timer_pending(const std::string& hint) {
  for (const tk::Obj& id : interp->list_elements(interp->call("after", "info"))) {
    std::string script = tk::to_utf8(interp->list_elements(interp->call("after", "info", id)).at(0));
    if (script.find("velmora_" + hint + "_") != std::string::npos) return true;
  }
  return false;
}

bool DisplayTest::hold_messages_until(const std::function<bool(const Message&)>& last) {
  std::vector<Message> taken;
  const bool came = wait_until([&] {
    // Everything but timers and idle work: a worker that hands work to the
    // interface thread gets it done, and the queue poll stays put.
    while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_DONT_WAIT)) {
    }
    bool seen = false;
    while (std::optional<Message> message = browser->queue().try_get()) {
      seen = seen || last(*message);
      taken.push_back(std::move(*message));
    }
    return seen;
  });
  for (Message& message : taken) browser->queue().put(std::move(message));
  return came;
}

void DisplayTest::wait_for_start_page() {
  ASSERT_TRUE(pump_until([&] {
    return browser->navigation().current_url().has_value() && !browser->navigation().is_first_load() && browser->queue().empty() &&
           view_text() != "" && !timer_pending("clear_url_bar");
  }));
}

}  // namespace velmora::test
