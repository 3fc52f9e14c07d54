// The queue on which load workers hand their results to the interface thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>

#include "core/logic/link_pair.h"
#include "core/logic/prepared_page.h"

namespace velmora {

// The number of a page load, counted up from 1 by the interface thread for each
// load it starts; 0 marks a message that no load posted.
using LoadNumber = std::uint64_t;

// The four items of a content message, and what the first two give for the
// content view and the statistics. That is worked out when the message is made,
// on the thread that makes it (the load worker's), so that the interface thread
// only applies it.
struct PageContent {
  // The plan is bounded and stops as prepare_page's does.
  PageContent(std::string formatted, LinkData links, std::string address, double seconds,
              std::size_t max_view = kUnboundedView, std::stop_token stop = {})
      : formatted_text(std::move(formatted)), link_data(std::move(links)), url(std::move(address)),
        fetch_time(seconds), prepared(prepare_page(formatted_text, link_data, max_view, std::move(stop))) {}

  std::string formatted_text;
  LinkData link_data;
  std::string url;
  double fetch_time = 0;
  PreparedPage prepared;
  LoadNumber load = 0;
};

// A status message: a text for the status bar.
struct StatusMessage {
  std::string text;
  LoadNumber load = 0;
};

// An error message: a load failed; the text replaces the view and shows in the status bar.
struct ErrorMessage {
  std::string text;
  LoadNumber load = 0;
};

// A queue message: a status, an error or a page to show.
using Message = std::variant<StatusMessage, ErrorMessage, PageContent>;

// Unbounded first-in-first-out queue, safe for any number of producers and one
// consumer. Neither side ever waits for the other beyond the short lock.
class MessageQueue {
 public:
  MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // The same queue, for one load to post on: every message put through the
  // result carries `load`, so that the interface thread can tell a load that a
  // newer one has superseded. Valid for as long as any handle of the queue is.
  MessageQueue for_load(LoadNumber load) const { return MessageQueue(m_shared, load); }

  void put(Message message) {
    if (m_load != 0) std::visit([this](auto& item) { item.load = m_load; }, message);
    std::lock_guard lock(m_shared->mutex);
    m_shared->items.push_back(std::move(message));
  }
  void post_status(std::string text) { put(StatusMessage{std::move(text)}); }
  void post_error(std::string text) { put(ErrorMessage{std::move(text)}); }

  std::optional<Message> try_get() {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->items.empty()) return std::nullopt;
    Message front = std::move(m_shared->items.front());
    m_shared->items.pop_front();
    return front;
  }

  bool empty() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->items.empty();
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::deque<Message> items;
  };
  MessageQueue(std::shared_ptr<Shared> shared, LoadNumber load) : m_shared(std::move(shared)), m_load(load) {}

  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
  LoadNumber m_load = 0;
};

}  // namespace velmora
