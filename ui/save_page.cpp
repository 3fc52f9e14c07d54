// Saving the content view's text as a UTF-8 file.
#include "ui/save_page.h"

#include <cstdio>

#include "core/logic/file_replace.h"

namespace velmora {

void save_page(const std::optional<std::string>& current_url, const tk::Widget& content_view, const Dialogs& dialogs) {
  if (!current_url || current_url->empty()) return;
  const std::string path = dialogs.ask_save_filename();
  if (path.empty()) return;
  // A Tk text widget always ends with a newline, and "end" includes it, so the saved text ends
  // with one extra newline.
  const std::string text = tk::to_utf8(content_view.call("get", "1.0", "end"));
  // replace_file returns a reason only on failure, and nullopt once the file is written.
  if (std::optional<std::string> reason = replace_file(path, text)) {
    const std::string message = "The page could not be saved to " + path + ": " + *reason;
    // Flushed before the error box opens, since the box runs its own event loop until it is
    // answered.
    std::fprintf(stderr, "velmora: %s\n", message.c_str());
    std::fflush(stderr);
    dialogs.show_error("Error", message);
  }
}

}  // namespace velmora
