// Pointing at and clicking link runs: the tooltip, the hand pointer and the load of the address.
#include <gtest/gtest.h>

#include "core/logic/tooltip_text.h"
#include "tests/display/support/harness.h"
#include "tests/support/http_server.h"

namespace velmora::test {
namespace {

// The fixture shows a page whose two link runs sit on separate lines, so pointer moves can cross
// from one run straight into the other.
class LinkRunsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
    show_links();
  }

  void show_links() {
    browser->update_content(PageContent{"go [LINK:first] or\n[LINK:second] now", links, "http://host/", 0.5});
    pump_pending();
  }

  // Moves the pointer over the middle of `index`'s character, as the mouse would.
  std::pair<int, int> point_at(const std::string& index) {
    // bbox gives x, y, width and height in widget coordinates, and an empty list when the
    // character is not visible. In that case the test fails and {0, 0} is returned.
    std::vector<tk::Obj> box = interp->list_elements(browser->main_window().content_text().call("bbox", index));
    EXPECT_EQ(box.size(), 4u);
    if (box.size() != 4) return {0, 0};
    int x = interp->to_int(box[0]) + interp->to_int(box[2]) / 2;
    int y = interp->to_int(box[1]) + interp->to_int(box[3]) / 2;
    // A generated Motion event at widget coordinates runs the same bindings as a real pointer
    // move.
    interp->call("event", "generate", browser->main_window().content_text().path(), "<Motion>", "-x", x, "-y", y);
    pump_pending();
    return {x, y};
  }

  void click_at(const std::string& index) {
    auto [x, y] = point_at(index);
    // The test treats a press followed by a release at the same point as a click.
    interp->call("event", "generate", browser->main_window().content_text().path(), "<ButtonPress-1>", "-x", x, "-y", y);
    interp->call("event", "generate", browser->main_window().content_text().path(), "<ButtonRelease-1>", "-x", x, "-y", y);
    pump_pending();
  }

  // The first address holds percent signs and Tcl brackets, which both the tooltip and the load
  // must keep unchanged.
  LinkData links{{"first", "http://127.0.0.1:9/a%20b?x=%d&y=[exit 3]"}, {"second", "http://127.0.0.1:9/second"}};
};

TEST_F(LinkRunsTest, PointingShowsTheAddressNextToThePointerAndLeavingHidesIt) {
  // update lays out the text so that bbox has boxes to return.
  interp->call("update");
  point_at("1.0");
  EXPECT_FALSE(browser->page_view().tooltip().has_value());
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "arrow");

  point_at("1.4");
  ASSERT_TRUE(browser->page_view().tooltip().has_value());
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "hand2");
  const std::string tip = browser->page_view().tooltip()->path();
  // The tooltip is an override-redirect toplevel, a child of the text widget, so it has no window
  // manager decorations.
  EXPECT_EQ(interp->call_string("winfo", "parent", tip), browser->main_window().content_text().path());
  EXPECT_EQ(interp->call_string("wm", "overrideredirect", tip), "1");
  const std::string label = tip + ".label";
  EXPECT_EQ(interp->call_string(label, "cget", "-text"), links[0].url);
  EXPECT_EQ(interp->call_string(label, "cget", "-background"), "#ffffff");
  EXPECT_EQ(interp->call_string(label, "cget", "-relief"), "solid");
  EXPECT_EQ(interp->call_string(label, "cget", "-borderwidth"), "1");
  EXPECT_EQ(interp->call_string(label, "cget", "-justify"), "left");
  EXPECT_EQ(interp->call_string(label, "cget", "-font"), "monospace 10 normal");
  EXPECT_EQ(interp->call_string("pack", "info", label), "-in " + tip + " -anchor center -expand 0 -fill none -ipadx 1 -ipady 0 -padx 0 -pady 0 -side top");

  point_at("1.5");  // moving within the run keeps the same window
  ASSERT_TRUE(browser->page_view().tooltip().has_value());
  EXPECT_EQ(browser->page_view().tooltip()->path(), tip);

  // 1.12 lies past the end of the run, so the tooltip window is destroyed and the pointer goes
  // back to the arrow.
  point_at("1.12");
  EXPECT_FALSE(browser->page_view().tooltip().has_value());
  EXPECT_EQ(interp->call_string("winfo", "exists", tip), "0");
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "arrow");
}

TEST_F(LinkRunsTest, PassingStraightFromRunToRunShowsEachRunsAddress) {
  interp->call("update");
  auto shown = [&] {
    return browser->page_view().tooltip() ? interp->call_string(browser->page_view().tooltip()->path() + ".label", "cget", "-text") : "none";
  };
  point_at("1.4");
  EXPECT_EQ(shown(), links[0].url);
  const std::string first = browser->page_view().tooltip()->path();
  // From the first run to the one on the next line without crossing plain text.
  point_at("2.1");
  EXPECT_EQ(shown(), links[1].url);
  EXPECT_EQ(interp->call_string("winfo", "exists", first), "0");
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "hand2");
  point_at("1.5");
  EXPECT_EQ(shown(), links[0].url);
  point_at("1.1");
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "arrow");
}

TEST_F(LinkRunsTest, ANewPageUnderAPointerAtRestShowsTheRunNowThere) {
  interp->call("update");
  point_at("1.4");
  ASSERT_TRUE(browser->page_view().tooltip().has_value());
  // 1.4 now lies in the second run, whose tag and address differ.
  browser->update_content(PageContent{"[LINK:a] [LINK:bbbb]", {{"a", "http://a/"}, {"bbbb", "http://b/"}}, "http://host/", 0.5});
  // The pointer has not moved. After new content arrives, the view checks again what lies under it
  // and shows the second run's address.
  ASSERT_TRUE(pump_until([&] { return browser->page_view().tooltip().has_value() &&
                                      interp->call_string(browser->page_view().tooltip()->path() + ".label", "cget", "-text") == "http://b/"; }));
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "hand2");
  // And a page with no run there closes it.
  browser->update_content(PageContent{"nothing to point at", {}, "http://host/", 0.5});
  ASSERT_TRUE(pump_until([&] { return !browser->page_view().tooltip().has_value(); }));
  EXPECT_EQ(browser->main_window().content_text().cget("-cursor"), "arrow");
}

// Addresses that make a tooltip wider or taller than the 32767 pixels X allows, were it
// to show them whole; the X server would refuse the window's pixmap.
TEST_F(LinkRunsTest, HostileAddressesGetABoundedTooltipAndClickLoadsThemWhole) {
  // The wide address is 5000 characters on one line. The tall href repeats an HTML newline entity
  // 3000 times, so once parsed it holds thousands of lines.
  const std::string wide = "data:text/plain," + std::string(5000, 'A');
  std::string tall_href = "data:text/plain,";
  for (int i = 0; i < 3000; ++i) tall_href += "A&#10;";
  TestHttpServer server;
  server.on("/hostile", HttpReply{200, {{"Content-Type", "text/html"}},
                                  "<a href=\"" + wide + "\">wide</a> <a href=\"" + tall_href + "\">tall</a>"});
  browser->display_page(server.url("/hostile"));
  // The test waits for both link texts to show and for the browser's queue to drain.
  ASSERT_TRUE(pump_until([&] { return view_text() == "wide \ntall " && browser->queue().empty(); })) << view_text();
  interp->call("update");

  for (const char* index : {"1.1", "2.1"}) {
    SCOPED_TRACE(index);
    point_at(index);
    ASSERT_TRUE(browser->page_view().tooltip().has_value());
    const std::string tip = browser->page_view().tooltip()->path();
    const std::string label = tip + ".label";
    const std::string shown = interp->call_string(label, "cget", "-text");
    std::size_t lines = 1;
    std::size_t column = 0;
    std::size_t widest = 0;
    for (char c : shown) {
      // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). For
      // example, the three-byte ellipsis U+2026 counts as one column. The column restarts at each
      // newline.
      column = c == '\n' ? 0 : column + ((static_cast<unsigned char>(c) & 0xC0) != 0x80);
      lines += c == '\n';
      widest = std::max(widest, column);
    }
    EXPECT_LE(lines, kTooltipLines);
    EXPECT_LE(widest, kTooltipColumns);
    EXPECT_TRUE(shown.starts_with("data:text/plain,A")) << shown;
    // A shortened address keeps its start and ends with an ellipsis.
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    // Drawn on the screen, well inside what X allows.
    interp->call("update");
    EXPECT_LT(interp->to_int(interp->call("winfo", "width", tip)), 2000);
    EXPECT_LT(interp->to_int(interp->call("winfo", "height", tip)), 1000);
  }

  click_at("1.1");
  // Clicking loads the whole wide address, not the shortened tooltip text.
  EXPECT_EQ(*browser->navigation().current_url(), wide);
}

TEST_F(LinkRunsTest, TooltipSitsTenPixelsRightAndBelowThePointer) {
  // The coordinates given are taken as root coordinates, and the window is placed 10 pixels
  // further right and down: 500 and 300 become 510 and 310.
  browser->page_view().show_tooltip(500, 300, "http://x/");
  interp->call("update");
  EXPECT_EQ(interp->call_string("winfo", "rootx", browser->page_view().tooltip()->path()), "510");
  EXPECT_EQ(interp->call_string("winfo", "rooty", browser->page_view().tooltip()->path()), "310");
}

TEST_F(LinkRunsTest, OpeningASecondTooltipClosesTheFirst) {
  browser->page_view().show_tooltip(10, 10, "http://one/");
  const std::string first = browser->page_view().tooltip()->path();
  // Showing a new tooltip destroys the old window and creates a new one under a different path.
  browser->page_view().show_tooltip(20, 20, "http://two/");
  EXPECT_EQ(interp->call_string("winfo", "exists", first), "0");
  EXPECT_NE(browser->page_view().tooltip()->path(), first);
}

TEST_F(LinkRunsTest, ClickLoadsTheRunsAddressUnchanged) {
  interp->call("update");
  struct Case {
    std::string index;
    std::optional<std::string> loaded;
  };
  // 1.1 is plain text, so clicking there must leave the current address unchanged.
  const Case cases[] = {{"1.4", links[0].url}, {"2.2", links[1].url}, {"1.1", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The address of the load before the click: the start page's or the last case's.
    const std::optional<std::string> before = browser->navigation().current_url();
    click_at(c.index);
    EXPECT_EQ(browser->navigation().current_url(), c.loaded ? c.loaded : before);
    // The load fails (nothing listens there) and its error takes the view; the
    // links are shown again for the next case once it has.
    if (c.loaded) {
      ASSERT_TRUE(pump_until([&] { return view_text().starts_with("Could not get the webpage"); }));
      show_links();
    }
  }
}

}  // namespace
}  // namespace velmora::test
