// Night mode, custom colours, font size and full screen.
#include "ui/appearance.h"

namespace velmora {

Appearance::Appearance(tk::Interp& interp, const tk::Widget& root, const tk::Widget& content_view,
                       tk::NamedFont& font, AskColor ask_color)
    : m_interp(interp), m_root(root), m_view(content_view), m_font(font), m_ask_color(std::move(ask_color)) {}

void Appearance::apply_theme() {
  // The view is editable: its insertion cursor must stand out from any background.
  m_view.configure("-bg", m_bg_color, "-fg", m_fg_color, "-insertbackground", m_fg_color, "-font", m_font.name());
  m_view.call("tag", "configure", "link", "-foreground", m_link_color, "-font", m_font.name());
  m_interp.call("update");
}

void Appearance::toggle_night_mode() {
  // Night mode has no flag of its own: only the day palette's exact background
  // name counts as day, so any chosen colour leads back to the day palette.
  if (m_bg_color == "white") {
    m_bg_color = "black";
    m_fg_color = "white";
    m_link_color = "lightblue";
  } else {
    m_bg_color = "white";
    m_fg_color = "black";
    m_link_color = "blue";
  }
  apply_theme();
}

void Appearance::customize_colors() {
  struct Step {
    const char* title;
    std::string* colour;
  };
  const Step steps[] = {
      {"Background color (Step 1 of 3)", &m_bg_color},
      {"Text color (Step 2 of 3)", &m_fg_color},
      {"Link color (Step 3 of 3)", &m_link_color},
  };
  // A cancelled step keeps its colour and the next one still opens; the view
  // shows all three choices together at the end.
  for (const Step& step : steps) {
    std::optional<std::string> chosen = m_ask_color(step.title, *step.colour);
    if (chosen && !chosen->empty()) *step.colour = std::move(*chosen);
  }
  apply_theme();
}

void Appearance::increase_font_size() { set_font_size(m_font.size() + 1); }

void Appearance::decrease_font_size() {
  if (m_font.size() <= 1) return;
  set_font_size(m_font.size() - 1);
}

void Appearance::set_font_size(int size) {
  // The address bar, the content view and the link runs share this font, and
  // it holds the size: there is no second copy to fall out of step.
  m_font.set_size(size);
  apply_theme();
}

void Appearance::toggle_fullscreen() {
  const bool fullscreen = m_interp.to_bool(m_interp.call("wm", "attributes", m_root.path(), "-fullscreen"));
  m_interp.call("wm", "attributes", m_root.path(), "-fullscreen", !fullscreen);
}

void Appearance::exit_fullscreen() { m_interp.call("wm", "attributes", m_root.path(), "-fullscreen", false); }

}  // namespace velmora
