// Waiting on a condition with a deadline, for tests that must not sleep to synchronise.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace velmora::test {

// How long a test waits for something that should happen: generous, so that a
// slow or busy machine (sanitizers, two loaded cores) only makes a test slower.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);

// Polls `done` until it holds or `limit` has passed; returns whether it held.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace velmora::test
