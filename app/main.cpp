// Program start-up: the root window with its canvas and picture, the browser
// object on it, the window's size and place, and the event loop.
#include <cstdio>
#include <exception>
#include <memory>

#include "core/logic/geometry.h"
#include "core/text_browser.h"
#include "tk/interp.h"
#include "tk/process_exit.h"

namespace {

using velmora::tk::Interp;

void run_browser() {
  std::unique_ptr<Interp> interp = Interp::create();
  Interp& tcl = *interp;

  tcl.call("canvas", ".canvas", "-background", "#d9d9d9", "-height", 30, "-width", 30);
  // Looked up in the working directory, not beside the program.
  std::string picture = tcl.call_string("image", "create", "photo", "-file", "velmora.png");
  tcl.call("label", ".background_label", "-image", picture);
  tcl.call("place", ".background_label", "-x", 0, "-y", 0);
  tcl.call("pack", ".canvas", "-side", "top");

  // Lives until the process ends; never destroyed, like the window it drives.
  new velmora::TextBrowser(tcl);

  int screen_width = tcl.to_int(tcl.call("winfo", "screenwidth", "."));
  int screen_height = tcl.to_int(tcl.call("winfo", "screenheight", "."));
  tcl.call("wm", "geometry", ".", velmora::window_geometry(screen_width, screen_height));

  tcl.call("label", ".empty_label", "-text", "");
  tcl.call("pack", ".empty_label");

  velmora::tk::run_event_loop();
  interp.release();  // see exit_process: nothing is torn down under live workers
}

}  // namespace

int main() {
  try {
    run_browser();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora: start-up failed: %s\n", e.what());
    velmora::tk::exit_process(1);
  }
  velmora::tk::exit_process(0);
}
