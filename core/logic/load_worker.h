// The load worker: one page from the network to a content or error message.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "core/logic/extract.h"
#include "core/logic/fetch.h"
#include "core/logic/message_queue.h"
#include "core/logic/site.h"

namespace velmora {

// The extraction's time limit ran out; what() is "Could not get website text.".
struct ParseTimeout : std::runtime_error {
  ParseTimeout() : std::runtime_error("Could not get website text.") {}
};

// The state a load worker shares with the interface thread. The browser owns
// it through a shared_ptr and every worker holds one too, so a worker that
// outlives its browser still has something valid to write to.
struct LoadContext {
  MessageQueue queue;
  int width = 80;
  FetchLimits fetch_limits = kPageLoadLimits;
  std::chrono::milliseconds parse_limit{30'000};

  // Has load `load` write its address into the address bar; carried out on the
  // interface thread while the calling worker waits, which decides whether the
  // load may still write it. Set once by the browser before any load starts.
  std::function<void(LoadNumber load, const std::string& url)> write_address_bar;
  // Runs a piece of work on the interface thread while the calling worker waits.
  // Set once by the browser before any load starts.
  std::function<void(std::function<void()>)> run_on_interface_thread;

  std::string user_agent() const {
    std::lock_guard lock(m_mutex);
    return m_user_agent;
  }
  void set_user_agent(std::string agent) {
    std::lock_guard lock(m_mutex);
    m_user_agent = std::move(agent);
  }

 private:
  mutable std::mutex m_mutex;
  std::string m_user_agent = kDefaultUserAgent;
};

// Posts "2/3 Parsing Webpage Data...", then runs `task` on a thread of its own
// and waits at most `limit` for it. At the limit it asks the task to stop
// through its token, waits for it to end, drops whatever it gave and throws
// ParseTimeout; an error of the task within the limit is rethrown unchanged.
PageText run_parse_task(MessageQueue& queue, std::function<PageText(std::stop_token)> task,
                        std::chrono::milliseconds limit);

// What a load worker is told besides its address.
struct LoadRequest {
  // Stamped on every message the load posts; 0 for none.
  LoadNumber number = 0;
  // False for the start page's own load, which leaves the address bar alone.
  bool writes_address_bar = true;
  // When given, runs on the interface thread (the worker waiting for it) as
  // soon as the download has ended, however it ended.
  std::function<void()> after_download;
};

// The body of a load worker (any thread but the interface thread): download,
// address bar (if the request says so), decode, then extract, wrap and plan
// the view within the parse limit and the view bound (fetch_limits.max_view),
// and exactly one content or error message. A page past the view bound fails
// as a body past max_body does, with one line on standard error that says so.
void fetch_and_parse(LoadContext& context, const std::string& url, const LoadRequest& request = {});

}  // namespace velmora
