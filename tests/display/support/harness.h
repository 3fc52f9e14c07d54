// What display tests share: an interpreter with Tk, event pumping with a
// deadline, and reading widget state back as UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/text_browser.h"
#include "tk/interp.h"

namespace velmora::test {

// Handles Tk events until `done` holds or `limit` passes; returns whether it held.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Handles the events that are due now, without waiting.
void pump_pending();

// A fresh interpreter with Tk per test, and a browser built on it on demand.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the browser with a start page that tests control (default: an
  // address that fails at once, with no request leaving the machine).
  TextBrowser& make_browser(BrowserOptions options = test_options());
  static BrowserOptions test_options();

  // Text of the content view from 1.0 to end-1c, and of the status bar.
  std::string view_text();
  std::string status_text();
  std::string entry_text();

  // Waits for the start page's load to have been handled (its error or content
  // shown) and for the address bar to have been cleared after it.
  void wait_for_start_page();

  // From now on, errors of callbacks are kept in `background_errors` instead
  // of going to standard error.
  void record_background_errors();
  std::vector<std::string> background_errors;

  // Whether a timer of the browser named after `hint` is still pending.
  bool timer_pending(const std::string& hint);

  std::unique_ptr<tk::Interp> interp;
  std::unique_ptr<TextBrowser> browser;
};

}  // namespace velmora::test
