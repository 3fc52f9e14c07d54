// Night mode, custom colours, font size and full screen.
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::toggle_night_mode() {
  // Night mode has no flag of its own: only the day palette's exact background
  // name counts as day, so any chosen colour leads back to the day palette.
  if (bg_color == "white") {
    bg_color = "black";
    fg_color = "white";
    link_color = "lightblue";
  } else {
    bg_color = "white";
    fg_color = "black";
    link_color = "blue";
  }
  apply_theme();
}

void TextBrowser::customize_colors() {
  struct Step {
    const char* title;
    std::string* attribute;
  };
  const Step steps[] = {
      {"Background color (Step 1 of 3)", &bg_color},
      {"Text color (Step 2 of 3)", &fg_color},
      {"Link color (Step 3 of 3)", &link_color},
  };
  // A cancelled step keeps its colour and the next one still opens; the view
  // shows all three choices together at the end.
  for (const Step& step : steps) {
    std::optional<std::string> chosen = dialogs.ask_color(step.title, *step.attribute);
    if (chosen && !chosen->empty()) *step.attribute = std::move(*chosen);
  }
  apply_theme();
}

void TextBrowser::increase_font_size() {
  ++font_size;
  update_font();
}

void TextBrowser::decrease_font_size() {
  if (font_size <= 1) return;
  --font_size;
  update_font();
}

void TextBrowser::update_font() {
  // The address bar, the content view and the link runs share this font.
  interp.call("font", "configure", font, "-size", font_size);
  apply_theme();
}

void TextBrowser::toggle_fullscreen() {
  const bool fullscreen = interp.to_bool(interp.call("wm", "attributes", root.path(), "-fullscreen"));
  interp.call("wm", "attributes", root.path(), "-fullscreen", !fullscreen);
}

void TextBrowser::exit_fullscreen() { interp.call("wm", "attributes", root.path(), "-fullscreen", false); }

}  // namespace velmora
