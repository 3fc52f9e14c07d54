// The search window: an entry and a button that search the web for what is typed.
#pragma once

#include <functional>
#include <string>

#include "tk/command_set.h"
#include "tk/widget.h"

namespace velmora {

// Opens with the keyboard focus in its entry; Return and the button both hand
// the entry's exact text to `search`. Interface thread only.
class SearchWindow {
 public:
  SearchWindow(tk::Interp& interp, std::function<void(const std::string& query)> search);

  const tk::Widget& window() const { return m_window; }

 private:
  tk::CommandSet m_commands;
  tk::Widget m_window;
};

}  // namespace velmora
