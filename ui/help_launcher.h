// The help launcher: the help page handed to the system's URL opener, which runs on its own.
#pragma once

#include <functional>
#include <string>

#include "ui/dialogs.h"

namespace velmora {

// Starts the opener for `help_page` without waiting for it. When it cannot be
// started, the reason goes to `show_status` first and then to an error box.
// Interface thread only.
void open_help(const std::string& help_page, const std::function<void(const std::string&)>& show_status,
               const Dialogs& dialogs);

}  // namespace velmora
