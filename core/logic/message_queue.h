// The queue on which load workers hand their results to the interface thread.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/logic/link_pair.h"
#include "core/logic/prepared_page.h"

namespace velmora {

// The four items of a content message, and what the first two give for the
// content view and the statistics. That is worked out when the message is made,
// on the thread that makes it (the load worker's), so that the interface thread
// only applies it.
struct PageContent {
  PageContent(std::string formatted, LinkData links, std::string address, double seconds)
      : formatted_text(std::move(formatted)), link_data(std::move(links)), url(std::move(address)),
        fetch_time(seconds), prepared(prepare_page(formatted_text, link_data)) {}

  std::string formatted_text;
  LinkData link_data;
  std::string url;
  double fetch_time = 0;
  PreparedPage prepared;
};

// A status message: a text for the status bar.
struct StatusMessage {
  std::string text;
};

// An error message: a load failed; the text replaces the view and shows in the status bar.
struct ErrorMessage {
  std::string text;
};

// A queue message: a status, an error or a page to show.
using Message = std::variant<StatusMessage, ErrorMessage, PageContent>;

// Unbounded first-in-first-out queue, safe for any number of producers and one
// consumer. Neither side ever waits for the other beyond the short lock.
class MessageQueue {
 public:
  void put(Message message) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(message));
  }
  void post_status(std::string text) { put(StatusMessage{std::move(text)}); }
  void post_error(std::string text) { put(ErrorMessage{std::move(text)}); }

  std::optional<Message> try_get() {
    std::lock_guard lock(m_mutex);
    if (m_items.empty()) return std::nullopt;
    Message front = std::move(m_items.front());
    m_items.pop_front();
    return front;
  }

  bool empty() const {
    std::lock_guard lock(m_mutex);
    return m_items.empty();
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<Message> m_items;
};

}  // namespace velmora
