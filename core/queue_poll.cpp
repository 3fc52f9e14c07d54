// The interface thread's side of the message queue.
#include <cstdio>
#include <exception>
#include <variant>

#include "core/text_browser.h"

namespace velmora {

void TextBrowser::check_queue() {
  // The next poll is armed before this one drains, so that a handler's error,
  // which goes on to the background-error report, cannot stop the polling; the
  // messages behind a failed one wait for the next poll.
  try {
    m_commands.after(100, [this] { check_queue(); }, "check_queue");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora: cannot schedule the queue poll: %s\n", e.what());
  }

  struct Handler {
    TextBrowser& browser;
    void operator()(const StatusMessage& status) { browser.update_status_bar(status.text); }
    void operator()(const ErrorMessage& error) {
      browser.m_page_view.show_message(error.text);
      browser.update_status_bar(error.text);
    }
    void operator()(const PageContent& page) { browser.update_content(page); }
  };
  while (std::optional<Message> message = queue().try_get()) {
    // A load that a newer one has superseded, ending late, must not replace
    // the newer page, its status or its error.
    const LoadNumber load = std::visit([](const auto& item) { return item.load; }, *message);
    if (m_navigation.is_current(load)) std::visit(Handler{*this}, *message);
  }
}

}  // namespace velmora
