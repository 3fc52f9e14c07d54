// The about window: the product picture and the about text.
#pragma once

#include <string>

#include "tk/interp.h"
#include "tk/widget.h"

namespace velmora {

// Sized 0.4 by 0.3 of the root window. The picture is read from "velmora.png"
// in the working directory and released with the window; when it cannot be
// read, the constructor throws and leaves the window empty. Interface thread only.
class AboutWindow {
 public:
  AboutWindow(tk::Interp& interp, const tk::Widget& root);
  ~AboutWindow();
  AboutWindow(const AboutWindow&) = delete;
  AboutWindow& operator=(const AboutWindow&) = delete;

  const tk::Widget& window() const { return m_window; }

 private:
  tk::Interp& m_interp;
  tk::Widget m_window;
  std::string m_picture;
};

}  // namespace velmora
