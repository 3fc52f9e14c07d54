// Saving the page as text: the content view's whole text, as UTF-8, in a file the user picks.
#pragma once

#include <optional>
#include <string>

#include "tk/widget.h"
#include "ui/dialogs.h"

namespace velmora {

// Nothing without a current address or when the dialog is cancelled. A failed
// write shows an error box with the reason (and says the same on stderr), and
// leaves the chosen file as it was. Interface thread only.
void save_page(const std::optional<std::string>& current_url, const tk::Widget& content_view, const Dialogs& dialogs);

}  // namespace velmora
