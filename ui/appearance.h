// Appearance: the content view's colours and the shared font, night mode, the
// three-step colour chooser, the font size buttons and full screen.
#pragma once

#include <string>

#include "tk/named_font.h"
#include "tk/widget.h"
#include "ui/dialogs.h"

namespace velmora {

// Restyles the content view (and its "link" tag) and resizes the shared font
// that the address bar, the view and the link runs use. Its owner applies the
// theme once, when everything that the toolkit's pending events reach exists.
// Interface thread only.
class Appearance {
 public:
  Appearance(tk::Interp& interp, const tk::Widget& root, const tk::Widget& content_view, tk::NamedFont& font,
             AskColor ask_color);

  // Applies the colours and the font to the content view and the "link" tag,
  // then lets the toolkit handle everything pending (other callbacks may run).
  void apply_theme();

  // Night mode and the day palette, decided by the background alone.
  void toggle_night_mode();
  // Asks for the background, text and link colours in turn; a cancelled step
  // keeps its colour. Applies all three at the end.
  void customize_colors();
  void increase_font_size();
  // Never below 1: at 1 it does nothing.
  void decrease_font_size();
  void toggle_fullscreen();
  void exit_fullscreen();

  const std::string& bg_color() const { return m_bg_color; }
  const std::string& fg_color() const { return m_fg_color; }
  const std::string& link_color() const { return m_link_color; }
  int font_size() const { return m_font.size(); }
  const std::string& font() const { return m_font.name(); }

 private:
  // Resizes the shared font and restyles the view.
  void set_font_size(int size);

  tk::Interp& m_interp;
  tk::Widget m_root;
  tk::Widget m_view;
  tk::NamedFont& m_font;
  AskColor m_ask_color;
  std::string m_bg_color = "white";
  std::string m_fg_color = "black";
  std::string m_link_color = "blue";
};

}  // namespace velmora
