// The browser session, the stall-measuring event loop and the memory readings of the display benchmarks.
#include "bench/display/interface_thread.h"

#include <tcl.h>

#include <fstream>
#include <stdexcept>

namespace velmora::bench {

namespace {

using Clock = std::chrono::steady_clock;

// A "Vm...:  123 kB" line of /proc/self/status, in bytes.
std::size_t status_field(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

}  // namespace

BrowserSession::BrowserSession(std::string start_page) : interp(tk::Interp::create()) {
  BrowserOptions options;
  options.start_page = std::move(start_page);
  browser = std::make_unique<TextBrowser>(*interp, std::move(options));
  pump_measuring_stall([this] { return browser->navigation().current_url().has_value() && !view_text().empty(); },
                       std::chrono::milliseconds(50));
}

BrowserSession::~BrowserSession() {
  browser.reset();
  interp.reset();
}

std::string BrowserSession::status_text() const { return browser->main_window().status_bar().cget("-text"); }

std::string BrowserSession::view_text() const {
  return tk::to_utf8(browser->main_window().content_text().call("get", "1.0", "end-1c"));
}

Millis pump_measuring_stall(const std::function<bool()>& done, std::chrono::milliseconds quiet,
                            std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  Millis longest{0};
  bool reached = false;
  auto last_event = Clock::now();
  for (;;) {
    // Handling without waiting, so that the time of each call is the time of
    // its event alone.
    const auto start = Clock::now();
    if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
      const auto end = Clock::now();
      longest = std::max(longest, Millis(end - start));
      last_event = end;
      continue;
    }
    const auto now = Clock::now();
    if (!reached) reached = done();
    if (reached && now - last_event >= quiet) return longest;
    if (now > deadline) throw std::runtime_error("the browser did not get there in time");
    // Nothing to do: wait for the display or a socket, or 1 ms for the timers
    // and the message queue, which wake nothing; spinning would take a core
    // from the load worker.
    Tcl_Time tick{0, 1000};
    Tcl_WaitForEvent(&tick);
  }
}

std::size_t resident_bytes() { return status_field("VmRSS"); }
std::size_t peak_resident_bytes() { return status_field("VmHWM"); }

void reset_peak_resident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace velmora::bench
