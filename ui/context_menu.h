// The context menu of the address bar and the content view, with Copy and Paste.
#pragma once

#include "tk/command_set.h"
#include "tk/widget.h"

namespace velmora {

// Copy takes the display's selection; Paste puts the clipboard's text into
// `content_view` at its insertion cursor, whichever widget was clicked.
// Interface thread only.
class ContextMenu {
 public:
  ContextMenu(tk::Interp& interp, const tk::Widget& content_view);

  // A fresh menu at the pointer's place on the screen.
  void menu_popup(int x_root, int y_root);
  void copy_text();
  void paste_text();

 private:
  tk::Interp& m_interp;
  tk::Widget m_view;
  tk::CommandSet m_commands;
  std::string m_copy_command;
  std::string m_paste_command;
};

}  // namespace velmora
