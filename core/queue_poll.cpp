// The interface thread's side of the message queue, and the status bar.
#include "core/text_browser.h"

#include <cstdio>

namespace velmora {

void TextBrowser::check_queue() {
  // The next poll is armed whatever happens to this one; a handler's error
  // then goes on to the background-error report and the messages behind it
  // wait for the next poll.
  struct Rearm {
    TextBrowser* self;
    ~Rearm() {
      try {
        self->after(100, [s = self] { s->check_queue(); }, "check_queue");
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: cannot schedule the queue poll: %s\n", e.what());
      }
    }
  } rearm{this};

  while (std::optional<Message> message = queue().try_get()) {
    if (message->type == "error") {
      const auto& text = std::get<std::string>(message->data);
      content_text.call("delete", "1.0", "end");
      content_text.call("insert", "end", text);
      update_status_bar(text);
    } else if (message->type == "content") {
      update_content(std::get<PageContent>(message->data));
    } else if (message->type == "status") {
      update_status_bar(std::get<std::string>(message->data));
    }
  }
}

void TextBrowser::update_status_bar(const std::string& text) {
  after(0, [this, text] { status_bar.configure("-text", text); });
  status_bar.configure("-text", text);
}

}  // namespace velmora
