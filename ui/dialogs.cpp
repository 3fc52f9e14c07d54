// Tk's modal dialogs behind the browser's dialog seam.
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::install_dialogs() {
  // Each dialog runs its own event loop until it is answered, so other
  // callbacks (the queue poll among them) go on while it is open.
  tk::Interp& tcl = interp;
  dialogs.ask_color = [&tcl](const std::string& title, const std::string& initial) -> std::optional<std::string> {
    std::string chosen = tcl.call_string("tk_chooseColor", "-title", title, "-initialcolor", initial);
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  dialogs.ask_save_filename = [&tcl] {
    const tk::Obj file_types = tk::make_list(tk::make_list("Text files", "*.txt"));
    return tcl.call_string("tk_getSaveFile", "-defaultextension", ".txt", "-filetypes", file_types);
  };
  dialogs.show_info = [&tcl](const std::string& title, const std::string& message) {
    tcl.call("tk_messageBox", "-type", "ok", "-icon", "info", "-title", title, "-message", message);
  };
  dialogs.show_error = [&tcl](const std::string& title, const std::string& message) {
    tcl.call("tk_messageBox", "-type", "ok", "-icon", "error", "-title", title, "-message", message);
  };
}

}  // namespace velmora
