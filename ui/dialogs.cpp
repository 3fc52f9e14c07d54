// Tk's modal dialogs behind the browser's dialog seam.
#include "ui/dialogs.h"

namespace velmora {

// Each lambda captures interp by reference, so the returned Dialogs must not outlive it; every
// call blocks in a modal Tk dialog.
Dialogs tk_dialogs(tk::Interp& interp) {
  Dialogs dialogs;
  dialogs.ask_color = [&interp](const std::string& title, const std::string& initial) -> std::optional<std::string> {
    std::string chosen = interp.call_string("tk_chooseColor", "-title", title, "-initialcolor", initial);
    // tk_chooseColor returns an empty string on cancel, which becomes nullopt.
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  dialogs.ask_save_filename = [&interp] {
    // -filetypes takes a list of label and pattern pairs; the nested make_list builds it without
    // string parsing.
    const tk::Obj file_types = tk::make_list(tk::make_list("Text files", "*.txt"));
    return interp.call_string("tk_getSaveFile", "-defaultextension", ".txt", "-filetypes", file_types);
  };
  dialogs.show_info = [&interp](const std::string& title, const std::string& message) {
    interp.call("tk_messageBox", "-type", "ok", "-icon", "info", "-title", title, "-message", message);
  };
  dialogs.show_error = [&interp](const std::string& title, const std::string& message) {
    interp.call("tk_messageBox", "-type", "ok", "-icon", "error", "-title", title, "-message", message);
  };
  return dialogs;
}

}  // namespace velmora
