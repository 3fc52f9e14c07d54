// What display tests share: an interpreter with Tk, event pumping with a
// deadline, and reading widget state back as UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text_browser.h"
#include "tests/support/wait.h"
#include "tk/interp.h"

namespace velmora::test {

// Handles Tk events until `done` holds or `limit` passes; returns whether it held.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// Like pump_until, but looks at `done` after every single event, so that it
// returns right after the event that made it hold, before any other runs.
bool pump_events_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// Handles the events that are due now, without waiting.
void pump_pending();

// Why display tests cannot run here ("" when they can): no DISPLAY, or Tk
// cannot open it.
std::string display_problem();

// A fresh interpreter with Tk per test, and a browser built on it on demand.
class DisplayTest : public ::testing::Test {
 protected:
  // Throws when Tk cannot start, so that a derived SetUp goes no further.
  void SetUp() override;
  void TearDown() override;

  // Builds the browser with a start page that tests control (default: an
  // address that fails at once, with no request leaving the machine).
  TextBrowser& make_browser(BrowserOptions options = test_options());
  static BrowserOptions test_options();
  // Builds a browser, in place of any before it and on a fresh interpreter
  // (what a test set on the old one goes with it), and brings its current_url
  // to `address`, which is none or empty: none before it has requested
  // anything (until its first timer runs), empty once its start page "" has
  // been handled.
  TextBrowser& make_browser_at(const std::optional<std::string>& address, BrowserOptions options = test_options());

  // Requests `url` as a typed address or a click would, and waits until the
  // load has been handled: its page shown, or its error in the view and the
  // status bar.
  void load_page(const std::string& url);

  // Text of the content view from 1.0 to end-1c, and of the status bar.
  std::string view_text();
  std::string status_text();
  std::string entry_text();

  // Waits for the start page's load to have been handled (its error or content
  // shown) and for the address bar to have been cleared after it.
  void wait_for_start_page();

  // Takes the browser's messages off its queue as they come, until one of them
  // is `last`, then puts them all back in their order for the next poll. Until
  // then the window's events and the workers' calls to the interface thread
  // are handled, but no timer runs, so no poll can take a message first.
  // Returns whether `last` came in time.
  bool hold_messages_until(const std::function<bool(const Message&)>& last);

  // From now on, errors of callbacks are kept in `background_errors` instead
  // of going to standard error.
  void record_background_errors();
  std::vector<std::string> background_errors;

  // Whether a timer of the browser named after `hint` is still pending.
  bool timer_pending(const std::string& hint);

  // From now on, every text the status bar is given is appended to
  // `status_history`, in order, however quickly the next one follows.
  void record_status_history();
  std::vector<std::string> status_history;

  std::unique_ptr<tk::Interp> interp;
  std::unique_ptr<TextBrowser> browser;
};

}  // namespace velmora::test
