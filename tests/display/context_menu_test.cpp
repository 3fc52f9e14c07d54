// The context menu of the address bar and the content view, and its clipboard commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

// Entry indices in the menu. With the tearoff off, Copy is entry 0 and Paste is entry 1.
constexpr const char* kMenu = ".context_menu";
constexpr int kCopy = 0;
constexpr int kPaste = 1;

class ContextMenuTest : public DisplayTest {
 protected:
  // Clears the view and the address bar after the start page has loaded, so each test starts from
  // empty text.
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
    browser->main_window().content_text().call("delete", "1.0", "end");
    browser->main_window().url_entry().call("delete", 0, "end");
  }

  // A right click in the address bar at the given point of the screen, as the
  // pointer would make it; waits for the menu to be on the screen.
  void right_click_address_bar(int x_root, int y_root) {
    // Root coordinates are passed explicitly, so the menu's position can be checked against them.
    interp->call("event", "generate", browser->main_window().url_entry().path(), "<ButtonPress-3>", "-x", 4, "-y", 4, "-rootx",
                 x_root, "-rooty", y_root);
    ASSERT_TRUE(pump_until([&] { return menu_shown(); }));
  }
  // Shown means the menu exists and is mapped. It can exist while not posted.
  bool menu_shown() {
    return interp->to_bool(interp->call("winfo", "exists", kMenu)) &&
           interp->to_bool(interp->call("winfo", "ismapped", kMenu));
  }
  // Chooses an entry of the posted menu, then takes the menu down the way a
  // click on an entry does.
  void choose(int entry) {
    // invoke runs the entry's command at once, but does not take the menu down.
    interp->call(kMenu, "invoke", entry);
    close_menu();
  }
  void close_menu() {
    // Unposting also releases the grab that posting took, and the check below confirms that the
    // grab is gone.
    interp->call("tk::MenuUnpost", kMenu);
    ASSERT_TRUE(pump_until([&] { return !menu_shown(); }));
    EXPECT_EQ(interp->call_string("grab", "current"), "");
  }
  // Chooses an entry from the event loop, where its error goes to the report.
  std::string choose_reporting(int entry) {
    bool ran = false;
    testing::internal::CaptureStderr();
    // after 0 runs the invoke from the event loop, where an error goes to the background handler
    // and to stderr, which is being captured. The 1 ms timer runs after it and marks that it has
    // run.
    interp->call("after", 0, kMenu, "invoke", entry);
    interp->after(1, [&] { ran = true; });
    EXPECT_TRUE(pump_until([&] { return ran; }));
    std::string report = testing::internal::GetCapturedStderr();
    close_menu();
    return report;
  }

  void set_clipboard(const std::string& text) {
    interp->call("clipboard", "clear");
    interp->call("clipboard", "append", "--", text);
  }
  std::string clipboard() { return interp->call_string("clipboard", "get"); }
};

TEST_F(ContextMenuTest, EveryRightClickOpensAFreshMenuAtThePointer) {
  const std::pair<int, int> points[] = {{200, 300}, {640, 120}};
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    right_click_address_bar(x, y);
    EXPECT_EQ(interp->call_string("winfo", "parent", kMenu), ".");
    EXPECT_EQ(interp->call_string(kMenu, "cget", "-tearoff"), "0");
    EXPECT_EQ(interp->call_string(kMenu, "index", "end"), "1");
    EXPECT_EQ(interp->call_string(kMenu, "type", kCopy), "command");
    EXPECT_EQ(interp->call_string(kMenu, "entrycget", kCopy, "-label"), "Copy");
    EXPECT_EQ(interp->call_string(kMenu, "type", kPaste), "command");
    EXPECT_EQ(interp->call_string(kMenu, "entrycget", kPaste, "-label"), "Paste");
    // The menu's top-left corner lands exactly on the click's root point.
    EXPECT_EQ(interp->to_int(interp->call("winfo", "rootx", kMenu)), x);
    EXPECT_EQ(interp->to_int(interp->call("winfo", "rooty", kMenu)), y);
    close_menu();
  }
}

TEST_F(ContextMenuTest, ContentViewMenuIsTheSameMenu) {
  // The program binds the view's right click to menu_popup with the pointer's place.
  browser->context_menu().menu_popup(300, 200);
  ASSERT_TRUE(pump_until([&] { return menu_shown(); }));
  EXPECT_EQ(interp->call_string(kMenu, "index", "end"), "1");
  EXPECT_EQ(interp->to_int(interp->call("winfo", "rootx", kMenu)), 300);
  close_menu();
}

TEST_F(ContextMenuTest, CopyPutsTheDisplaySelectionOnTheClipboard) {
  struct Case {
    std::string name;
    std::function<void()> select;
    std::string expected;
  };
  // A leading dash, brackets, a dollar sign, an unbalanced brace, a backslash and a percent
  // sequence. The copy must keep them byte for byte, not read them as options or as Tcl.
  const std::string specials = "-nonewline [exit 3] $env(HOME) {unbalanced \\ %W";
  const Case cases[] = {
      {"part of the content view",
       [&] {
         browser->main_window().content_text().call("insert", "end", "alpha beta gamma");
         browser->main_window().content_text().call("tag", "add", "sel", "1.6", "1.10");
       },
       "beta"},
      {"the address bar",
       [&] {
         browser->main_window().url_entry().call("insert", 0, "https://example.org/é/中");
         browser->main_window().url_entry().call("selection", "range", 0, "end");
       },
       "https://example.org/é/中"},
      {"text that looks like options and Tcl",
       [&] {
         browser->main_window().content_text().call("insert", "end", specials);
         browser->main_window().content_text().call("tag", "add", "sel", "1.0", "end-1c");
       },
       specials},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser->main_window().content_text().call("delete", "1.0", "end");
    browser->main_window().url_entry().call("delete", 0, "end");
    // A known clipboard first, so a copy that did nothing would show up.
    set_clipboard("before");
    c.select();
    right_click_address_bar(200, 300);
    choose(kCopy);
    EXPECT_EQ(clipboard(), c.expected);
  }
}

TEST_F(ContextMenuTest, PasteFromTheAddressBarGoesIntoTheViewAtItsInsertionCursor) {
  browser->main_window().content_text().call("insert", "end", "start end");
  // The view's insertion cursor sits after "start ". The paste lands there, not in the address bar
  // where the click was made.
  browser->main_window().content_text().call("mark", "set", "insert", "1.6");
  browser->main_window().url_entry().call("insert", 0, "http://kept/");
  set_clipboard("pasted é 中 [x] ");

  right_click_address_bar(200, 300);
  choose(kPaste);

  EXPECT_EQ(view_text(), "start pasted é 中 [x] end");
  EXPECT_EQ(entry_text(), "http://kept/");
  // The pasted text is part of the view until the view is next replaced.
  browser->navigation().back();
  // Going back with no history replaces the view with its message, and the pasted text goes with
  // it.
  EXPECT_EQ(view_text(), "No previous page in history.");
}

TEST_F(ContextMenuTest, CopyWithNothingSelectedKeepsTheClipboardAndReports) {
  set_clipboard("previous");
  interp->call("selection", "clear");
  // No selection exists at all, so reading PRIMARY fails.
  ASSERT_THROW(interp->call("selection", "get"), tk::TclError);

  right_click_address_bar(200, 300);
  std::string report = choose_reporting(kCopy);

  EXPECT_NE(report.find("velmora: error in a callback"), std::string::npos) << report;
  EXPECT_NE(report.find("PRIMARY selection doesn't exist"), std::string::npos) << report;
  // The failed copy leaves the old clipboard contents in place.
  EXPECT_EQ(clipboard(), "previous");
  // The browser goes on: the menu works again.
  browser->main_window().content_text().call("insert", "end", "again");
  browser->main_window().content_text().call("tag", "add", "sel", "1.0", "end-1c");
  right_click_address_bar(200, 300);
  choose(kCopy);
  EXPECT_EQ(clipboard(), "again");
}

TEST_F(ContextMenuTest, PasteWithAnEmptyClipboardReportsAndInsertsNothing) {
  browser->main_window().content_text().call("insert", "end", "unchanged");
  // With the clipboard empty, the paste fails with the CLIPBOARD error and the view keeps its
  // text.
  interp->call("clipboard", "clear");

  right_click_address_bar(200, 300);
  std::string report = choose_reporting(kPaste);

  EXPECT_NE(report.find("velmora: error in a callback"), std::string::npos) << report;
  EXPECT_NE(report.find("CLIPBOARD selection doesn't exist"), std::string::npos) << report;
  EXPECT_EQ(view_text(), "unchanged");
}

}  // namespace
}  // namespace velmora::test
