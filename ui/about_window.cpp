// The about window.
#include "ui/about_window.h"

#include "core/logic/geometry.h"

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

// Builds the window in order: a uniquely named toplevel under root, its title, a geometry derived
// from the root's current size, and then the picture; when the image cannot be read, the toplevel
// already exists but holds nothing.
AboutWindow::AboutWindow(tk::Interp& interp, const tk::Widget& root) : m_interp(interp) {
  using tk::child_path;
  using tk::create_widget;

  m_window = create_widget(interp, "toplevel", child_path(root.path(), interp.unique_name("about_window")));
  interp.call("wm", "title", m_window.path(), "About Velmora");
  // These are the root's sizes in pixels as they are now, passed to about_geometry for the
  // window's geometry string.
  const int root_width = interp.to_int(interp.call("winfo", "width", root.path()));
  const int root_height = interp.to_int(interp.call("winfo", "height", root.path()));
  interp.call("wm", "geometry", m_window.path(), about_geometry(root_width, root_height));
  tk::Widget canvas = create_widget(interp, "canvas", child_path(m_window.path(), "c2"), "-bg", "#d9d9d9", "-height",
                                    30, "-width", 30);
  // Images live until deleted, so the window takes its picture with it.
  m_picture = interp.call_string("image", "create", "photo", "-file", "velmora.png");
  // Placed at the corner, the picture label takes no space from the packed canvas and text.
  tk::Widget label =
      create_widget(interp, "label", child_path(m_window.path(), "background_label"), "-image", m_picture);
  label.place("-x", 0, "-y", 0);
  canvas.pack("-side", "top");
  tk::Widget text = create_widget(interp, "text", child_path(m_window.path(), "about_text"), "-wrap", "word");
  text.pack("-expand", 1, "-fill", "both");
  text.call("insert", "end", kAboutText);
  // The widget is disabled only after the insert, because a disabled text widget ignores inserts;
  // the reader then cannot edit the text.
  text.configure("-state", "disabled");
}

// Only the image is released here, not the toplevel.
AboutWindow::~AboutWindow() {
  try {
    m_interp.call("image", "delete", m_picture);
  } catch (const tk::TclError&) {
    // Gone with the interpreter already.
  }
}

}  // namespace velmora
