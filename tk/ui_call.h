// The one synchronous hand-off from a worker thread to the interface thread.
#pragma once

#include <tcl.h>

#include <atomic>
#include <functional>
#include <memory>

namespace velmora::tk {

// Made on the interface thread. A worker calls run_and_wait to have a piece of
// work done by the interface thread in its event loop and to wait for it; the
// work's exception is rethrown in the worker. Once the dispatcher is gone,
// pending and later calls fail with std::runtime_error instead of running.
class UiCall {
 public:
  UiCall();
  ~UiCall();
  UiCall(const UiCall&) = delete;
  UiCall& operator=(const UiCall&) = delete;

  // Any thread. On the interface thread itself the work runs at once.
  void run_and_wait(std::function<void()> work) const;

  // A copyable function that does run_and_wait and stays safe to call after the
  // dispatcher is gone (it then throws).
  std::function<void(std::function<void()>)> handle() const;

  struct State {
    Tcl_ThreadId thread;
    std::atomic<bool> open{true};
  };

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace velmora::tk
