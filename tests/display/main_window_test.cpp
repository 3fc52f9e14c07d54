// The browser object right after construction, and the main window's widget tree.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/logic/geometry.h"

#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

class MainWindowTest : public DisplayTest {
 protected:
  // Runs Tk's `winfo` subcommand on the widget's path and returns the answer as a string; for
  // example, `winfo("class", w)` gives the widget's class, such as "TButton".
  std::string winfo(const std::string& what, const tk::Widget& w) { return interp->call_string("winfo", what, w.path()); }
  std::string pack_option(const tk::Widget& w, const std::string& option) {
    tk::Obj info = interp->call("pack", "info", w.path());
    tk::Obj key = tk::to_obj(option);
    Tcl_Obj* value = nullptr;
    // Tcl_DictObjGet leaves `value` null when the key is not in the dictionary, and the return
    // below relies on that.
    Tcl_DictObjGet(nullptr, info.get(), key.get(), &value);
    return value ? tk::to_utf8(value) : "<none>";
  }
  // Tk's `pack slaves` lists the master's children in packing order, so the tests can compare this
  // vector to an expected order of paths.
  std::vector<std::string> slaves(const std::string& master) {
    std::vector<std::string> names;
    for (const tk::Obj& o : interp->list_elements(interp->call("pack", "slaves", master))) names.push_back(tk::to_utf8(o));
    return names;
  }
};

TEST_F(MainWindowTest, StateRightAfterConstruction) {
  TextBrowser& b = make_browser();
  EXPECT_EQ(interp->call_string("wm", "title", "."), "Velmora Browser");
  EXPECT_FALSE(b.navigation().current_url().has_value());
  EXPECT_TRUE(b.navigation().history().empty());
  EXPECT_TRUE(b.page_view().links().empty());
  EXPECT_TRUE(b.navigation().is_first_load());
  EXPECT_EQ(b.navigation().user_agent(), "Velmora/1.0");
  // `font actual` reports the size as resolved on this display. The family on the next line is
  // read with `font configure`, which gives the family as requested, since the resolved family
  // depends on the fonts the display has.
  EXPECT_EQ(interp->call_string("font", "actual", b.appearance().font(), "-size"), "10");
  EXPECT_EQ(interp->call_string("font", "configure", b.appearance().font(), "-family"), "monospace");
  EXPECT_TRUE(b.queue().empty());
  EXPECT_EQ(status_text(), "Ready");
  EXPECT_EQ(entry_text(), "");
  EXPECT_EQ(b.appearance().bg_color(), "white");
  EXPECT_EQ(b.appearance().fg_color(), "black");
  EXPECT_EQ(b.appearance().link_color(), "blue");
  EXPECT_FALSE(b.page_view().tooltip().has_value());
}

TEST_F(MainWindowTest, WidgetsHaveTheirClassesParentsAndOptions) {
  TextBrowser& b = make_browser();
  // One row per widget: the Tk class it must report and its parent's path. Themed widgets report
  // classes with a T prefix, while the content view is a classic Text widget.
  struct Expect {
    const tk::Widget* widget;
    std::string klass, parent;
  };
  const Expect table[] = {
      {&b.main_window().url_frame(), "TFrame", "."},          {&b.main_window().url_entry(), "TEntry", b.main_window().url_frame().path()},
      {&b.main_window().go_button(), "TButton", b.main_window().url_frame().path()}, {&b.main_window().nav_frame(), "TFrame", "."},
      {&b.main_window().back_button(), "TButton", b.main_window().nav_frame().path()}, {&b.main_window().search_button(), "TButton", b.main_window().nav_frame().path()},
      {&b.main_window().font_increase_button(), "TButton", b.main_window().nav_frame().path()},
      {&b.main_window().font_decrease_button(), "TButton", b.main_window().nav_frame().path()}, {&b.main_window().content_frame(), "TFrame", "."},
      {&b.main_window().content_text(), "Text", b.main_window().content_frame().path()}, {&b.main_window().scrollbar(), "TScrollbar", b.main_window().content_frame().path()},
      {&b.main_window().status_bar(), "TLabel", "."},
  };
  // The same two checks run for all twelve rows, so SCOPED_TRACE names the widget in any failure.
  for (const Expect& e : table) {
    SCOPED_TRACE(e.widget->path());
    EXPECT_EQ(winfo("class", *e.widget), e.klass);
    EXPECT_EQ(winfo("parent", *e.widget), e.parent);
  }
  EXPECT_EQ(b.main_window().go_button().cget("-text"), "Go \u2192");
  EXPECT_EQ(b.main_window().back_button().cget("-text"), "\u2190");
  EXPECT_EQ(b.main_window().search_button().cget("-text"), "\u2315");
  EXPECT_EQ(b.main_window().font_increase_button().cget("-text"), "+");
  EXPECT_EQ(b.main_window().font_increase_button().cget("-width"), "3");
  EXPECT_EQ(b.main_window().font_decrease_button().cget("-text"), "-");
  EXPECT_EQ(b.main_window().url_entry().cget("-font"), b.appearance().font());
  EXPECT_EQ(b.main_window().content_text().cget("-font"), b.appearance().font());
  EXPECT_EQ(b.main_window().content_text().cget("-wrap"), "word");
  EXPECT_EQ(b.main_window().content_text().cget("-cursor"), "arrow");
  EXPECT_EQ(b.main_window().content_text().cget("-state"), "normal");
  EXPECT_EQ(b.main_window().content_text().cget("-bg"), "white");
  EXPECT_EQ(b.main_window().content_text().cget("-fg"), "black");
  EXPECT_EQ(b.main_window().status_bar().cget("-anchor"), "w");
  EXPECT_EQ(b.main_window().status_bar().cget("-relief"), "sunken");
  EXPECT_EQ(b.main_window().scrollbar().cget("-orient"), "vertical");
  // The scrollbar and the text are wired both ways. The scrollbar's -command scrolls the text
  // through `yview`, and the text's -yscrollcommand reports its visible range to the scrollbar's
  // `set`. Both must be exactly the path plus the subcommand.
  EXPECT_EQ(b.main_window().scrollbar().cget("-command"), b.main_window().content_text().path() + " yview");
  EXPECT_EQ(b.main_window().content_text().cget("-yscrollcommand"), b.main_window().scrollbar().path() + " set");
}

// The root's slaves must come in this packing order. The status bar is still packed last, although
// its -side is bottom (see the table below).
TEST_F(MainWindowTest, PackingOrderAndOptions) {
  TextBrowser& b = make_browser();
  EXPECT_EQ(slaves("."), (std::vector<std::string>{b.main_window().url_frame().path(), b.main_window().nav_frame().path(), b.main_window().content_frame().path(),
                                                   b.main_window().status_bar().path()}));
  EXPECT_EQ(slaves(b.main_window().url_frame().path()), (std::vector<std::string>{b.main_window().url_entry().path(), b.main_window().go_button().path()}));
  EXPECT_EQ(slaves(b.main_window().nav_frame().path()),
            (std::vector<std::string>{b.main_window().back_button().path(), b.main_window().search_button().path(), b.main_window().font_increase_button().path(),
                                      b.main_window().font_decrease_button().path()}));
  struct Expect {
    const tk::Widget* widget;
    std::string option, value;
  };
  // `pack info` reports -expand as 1 or 0. -padx appears as two numbers when left and right
  // padding differ, e.g. "5 0" means 5 on the left and 0 on the right; equal padding appears as
  // one number, e.g. "5".
  const Expect table[] = {
      {&b.main_window().url_frame(), "-fill", "x"},          {&b.main_window().url_frame(), "-padx", "5"},         {&b.main_window().url_frame(), "-pady", "5"},
      {&b.main_window().url_entry(), "-side", "left"},       {&b.main_window().url_entry(), "-expand", "1"},       {&b.main_window().url_entry(), "-fill", "x"},
      {&b.main_window().go_button(), "-side", "right"},      {&b.main_window().nav_frame(), "-fill", "x"},         {&b.main_window().back_button(), "-side", "left"},
      {&b.main_window().search_button(), "-padx", "5 0"},    {&b.main_window().font_increase_button(), "-side", "right"},
      {&b.main_window().font_increase_button(), "-padx", "0 5"}, {&b.main_window().font_decrease_button(), "-padx", "0 5"},
      {&b.main_window().content_frame(), "-expand", "1"},    {&b.main_window().content_frame(), "-fill", "both"},  {&b.main_window().content_frame(), "-padx", "5"},
      {&b.main_window().content_text(), "-side", "left"},    {&b.main_window().content_text(), "-fill", "both"},   {&b.main_window().scrollbar(), "-side", "right"},
      {&b.main_window().scrollbar(), "-fill", "y"},          {&b.main_window().status_bar(), "-side", "bottom"},   {&b.main_window().status_bar(), "-fill", "x"},
  };
  for (const Expect& e : table) {
    SCOPED_TRACE(e.widget->path() + " " + e.option);
    EXPECT_EQ(pack_option(*e.widget, e.option), e.value);
  }
}

// The root window as start-up lays it out around the browser (app/main.cpp):
// the canvas above it, the window sized for a screen, the empty label below.
class WindowOnAScreenTest : public MainWindowTest {
 protected:
  // Pack places slaves in the order they are packed. So the canvas, packed before make_browser,
  // lies above the browser's frames, and the empty label is packed after the status bar.
  void SetUp() override {
    MainWindowTest::SetUp();
    interp->call("canvas", ".canvas", "-background", "#d9d9d9", "-height", 30, "-width", 30);
    interp->call("pack", ".canvas", "-side", "top");
    make_browser();
    interp->call("label", ".empty_label", "-text", "");
    interp->call("pack", ".empty_label");
  }

  // Gives the window the size start-up gives it on a screen of this size.
  void size_for_screen(int screen_width, int screen_height) {
    // The window should become 70% of each screen dimension, truncated by static_cast. For
    // example, 1366x768 gives 956x537, since 1366*0.7 = 956.2 and 768*0.7 = 537.6.
    interp->call("wm", "geometry", ".", window_geometry(screen_width, screen_height));
    const int width = static_cast<int>(screen_width * 0.7), height = static_cast<int>(screen_height * 0.7);
    // The new geometry reaches winfo only after events are handled, so events are pumped and idle
    // tasks flushed until both exact numbers are reported.
    ASSERT_TRUE(pump_until([&] {
      interp->call("update", "idletasks");
      return number("width", ".") == width && number("height", ".") == height;
    }));
  }
  int number(const std::string& what, const std::string& path) { return interp->to_int(interp->call("winfo", what, path)); }
};

TEST_F(WindowOnAScreenTest, StatusBarGetsItsHeightOnSmallScreensAndTheViewTakesTheRest) {
  const tk::Widget& status = browser->main_window().status_bar();
  const tk::Widget& view = browser->main_window().content_text();
  // The font's line height in pixels, used for the minimum height of the view after the loop.
  const int line = interp->to_int(interp->call("font", "metrics", browser->appearance().font(), "-linespace"));
  struct Screen {
    int width, height;
  };
  // The largest screen comes last, so the check after the loop runs on the 1920x1080 size, a
  // 1344x756 window.
  for (const Screen& screen : {Screen{1366, 768}, Screen{1280, 800}, Screen{800, 600}, Screen{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    size_for_screen(screen.width, screen.height);
    // A height below the requested height means the widget was squeezed. The status bar and the
    // empty label must both get at least what they ask for, whatever the view takes.
    EXPECT_GE(number("height", status.path()), number("reqheight", status.path()));
    EXPECT_GE(number("height", ".empty_label"), number("reqheight", ".empty_label"));
    // Along the window's bottom edge, inside the window.
    EXPECT_EQ(number("rooty", status.path()) + number("height", status.path()),
              number("rooty", ".") + number("height", "."));
    EXPECT_GT(number("height", view.path()), 0);
  }
  // On a large screen the view is as tall as its 24 lines of before, or taller.
  EXPECT_GE(number("height", view.path()), 24 * line);
}

TEST_F(MainWindowTest, LinkTagAndKeyBindings) {
  TextBrowser& b = make_browser();
  // The link tag's colour, underline and font come from the browser's appearance at construction.
  EXPECT_EQ(tk::to_utf8(b.main_window().content_text().call("tag", "cget", "link", "-foreground")), "blue");
  EXPECT_EQ(tk::to_utf8(b.main_window().content_text().call("tag", "cget", "link", "-underline")), "1");
  EXPECT_EQ(tk::to_utf8(b.main_window().content_text().call("tag", "cget", "link", "-font")), b.appearance().font());
  // `tag bind link` with no sequence lists the sequences bound on the tag, in the order Tk reports
  // them.
  EXPECT_EQ(tk::to_utf8(b.main_window().content_text().call("tag", "bind", "link")), "<Button-1> <Leave> <Enter>");
  EXPECT_EQ(interp->call_string("bind", "."), "<Key-Escape> <Key-F11>");
  EXPECT_EQ(interp->call_string("bind", b.main_window().url_entry().path()), "<Button-3> <Key-Return>");
}

TEST_F(MainWindowTest, FirstPollComesBeforeTheStartPageLoad) {
  TextBrowser& b = make_browser();
  // Every status shown from here on is recorded in status_history, in order.
  record_status_history();
  // Posted before any event has been handled, so only the first poll can show it.
  b.queue().post_status("posted before the loop");
  ASSERT_TRUE(pump_until([&] { return b.navigation().current_url().has_value(); }));
  // The poll showed the waiting message first; the load then said "Loading...".
  const auto posted = std::find(status_history.begin(), status_history.end(), "posted before the loop");
  const auto loading = std::find(status_history.begin(), status_history.end(), "Loading...");
  ASSERT_NE(posted, status_history.end());
  ASSERT_NE(loading, status_history.end());
  // The iterators are compared by position: the posted message must appear in the history before
  // "Loading...".
  EXPECT_LT(posted, loading);
}

}  // namespace
}  // namespace velmora::test
