// The modal dialogs the commands use, behind one seam.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tk/interp.h"

namespace velmora {

// The colour dialog: the chosen colour, or nullopt when cancelled.
using AskColor = std::function<std::optional<std::string>(const std::string& title, const std::string& initial)>;

// The browser fills it with Tk's own dialogs; a test may replace an entry.
struct Dialogs {
  AskColor ask_color;
  // The save-file dialog: the chosen path, or "" when cancelled.
  std::function<std::string()> ask_save_filename;
  std::function<void(const std::string& title, const std::string& message)> show_info;
  std::function<void(const std::string& title, const std::string& message)> show_error;
};

// Tk's colour chooser, save-file dialog and message boxes. Each runs its own
// event loop until it is answered, so other callbacks (the queue poll among
// them) go on while it is open.
Dialogs tk_dialogs(tk::Interp& interp);

}  // namespace velmora
