// What the display benchmarks share: a browser on a fresh interpreter, the
// event loop run with the longest stall of the interface thread measured, and
// the memory of the process.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/text_browser.h"
#include "tk/interp.h"

namespace velmora::bench {

using Millis = std::chrono::duration<double, std::milli>;

// A browser with its start page already handled: by default one that fails at
// once, so that nothing leaves the machine. Interface thread only; throws when
// Tk cannot start.
struct BrowserSession {
  explicit BrowserSession(std::string start_page = "unreachable:start-page");
  ~BrowserSession();
  std::string status_text() const;
  std::string view_text() const;

  std::unique_ptr<tk::Interp> interp;
  std::unique_ptr<TextBrowser> browser;
};

// Handles Tk events until `done` holds, then until no event has come for
// `quiet` (the view's own deferred layout work included; keep it under the
// queue poll's 100 ms, which never stops). Returns the longest
// time that the handling of one event took, which is the longest time the
// interface thread could not answer the user; throws when `limit` passes.
Millis pump_measuring_stall(const std::function<bool()>& done, std::chrono::milliseconds quiet,
                            std::chrono::milliseconds limit = std::chrono::seconds(60));

// The process's resident memory now and its peak since the last reset, in bytes.
std::size_t resident_bytes();
std::size_t peak_resident_bytes();
// Starts a new peak from the current resident size (Linux clear_refs).
void reset_peak_resident();

}  // namespace velmora::bench
