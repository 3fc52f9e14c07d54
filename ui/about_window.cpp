// The about window: the product picture and the about text, in a window of its own.
#include "core/logic/geometry.h"
#include "core/text_browser.h"

namespace velmora {
namespace {

constexpr const char* kAboutText =
    "Velmora Parlane Internet Browser\n"
    "Version 2\n"
    "Build: Cindral.367124 - Release July 7, 2024\n"
    "Created July 4, 2024.\n"
    "\n"
    "Created by the Velmora developers.\n"
    "\n"
    "With programming help from the Velmora contributors.\n"
    "\n"
    "Above All Else: Browse the Web your way.\n"
    "\n"
    "Thank you for browsing with Velmora.\n"
    "\n"
    "Velmora is provided as is, without warranty of any kind.";

}  // namespace

void TextBrowser::show_about() {
  using tk::child_path;
  using tk::create_widget;

  tk::Widget window = create_widget(interp, "toplevel", child_path(root.path(), interp.unique_name("about_window")));
  interp.call("wm", "title", window.path(), "About Velmora");
  const int root_width = interp.to_int(interp.call("winfo", "width", root.path()));
  const int root_height = interp.to_int(interp.call("winfo", "height", root.path()));
  interp.call("wm", "geometry", window.path(), about_geometry(root_width, root_height));
  tk::Widget canvas = create_widget(interp, "canvas", child_path(window.path(), "c2"), "-bg", "#d9d9d9", "-height",
                                    30, "-width", 30);
  // An unreadable picture ends the command here, leaving the window empty.
  const std::string picture = interp.call_string("image", "create", "photo", "-file", "velmora.png");
  // Images live until deleted, so the window takes its picture with it.
  when_destroyed(window, [this, picture] { interp.call("image", "delete", picture); });
  tk::Widget label =
      create_widget(interp, "label", child_path(window.path(), "background_label"), "-image", picture);
  label.place("-x", 0, "-y", 0);
  canvas.pack("-side", "top");
  tk::Widget text = create_widget(interp, "text", child_path(window.path(), "about_text"), "-wrap", "word");
  text.pack("-expand", 1, "-fill", "both");
  text.call("insert", "end", kAboutText);
  text.configure("-state", "disabled");
}

}  // namespace velmora
