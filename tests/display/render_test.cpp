// Rendering a page into the content view: text, link runs, media lines, history and statistics.
#include <gtest/gtest.h>

#include "core/logic/unicode.h"
#include "tests/display/support/harness.h"
#include "tests/support/fixtures.h"

namespace velmora::test {
namespace {

class RenderTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
  }

  // Renders like a content message would and handles the two status messages.
  void render(const std::string& formatted, LinkData links, const std::string& url = "http://host/page",
              double seconds = 0.1234) {
    // Goes through update_content rather than the queue, then pumps until the queue is drained and
    // the status starts with "Fetched" (rfind at 0 is a prefix test), so both status messages have
    // been handled before the test looks.
    browser->update_content(PageContent{formatted, std::move(links), url, seconds});
    ASSERT_TRUE(pump_until([&] { return browser->queue().empty() && status_text().rfind("Fetched", 0) == 0; }));
  }

  // One link run as the widget holds it; offset counts code points from the start of the view, so
  // an astral character counts once here even where Tk's columns count it twice.
  struct LinkRunSeen {
    std::string tag, text, url;
    std::size_t offset;  // in code points
  };
  // Each per-link tag's run, in tag order, read back from the widget.
  std::vector<LinkRunSeen> link_runs() {
    // For each index i, reads tag "link-i" in order; a tag with no range or several is reported
    // and skipped, so the returned list can then be shorter than the link table.
    std::vector<LinkRunSeen> runs;
    for (std::size_t i = 0; i < browser->page_view().links().size(); ++i) {
      const std::string tag = "link-" + std::to_string(i);
      std::vector<tk::Obj> range = interp->list_elements(browser->main_window().content_text().call("tag", "ranges", tag));
      if (range.size() != 2) {
        ADD_FAILURE() << tag << " has " << range.size() / 2 << " ranges";
        continue;
      }
      std::string before = tk::to_utf8(browser->main_window().content_text().call("get", "1.0", range[0]));
      std::string text = tk::to_utf8(browser->main_window().content_text().call("get", range[0], range[1]));
      // The address comes from the page view's table by tag name, and at() throws if the tag has
      // no entry.
      runs.push_back({tag, text, browser->page_view().links().at(tag), count_code_points(before)});
    }
    return runs;
  }
};

// Handed over as the load worker hands a page, as a content message.
TEST_F(RenderTest, SavedPagesRenderAsExpected) {
  for (const std::string& name : fixture_names()) {
    SCOPED_TRACE(name);
    PageFixture page = load_fixture(name);
    // Put on the queue exactly as the load worker would, with the fixture's fetch time as the
    // seconds, so the poll path and not a direct call does the rendering.
    browser->queue().put(PageContent{page.formatted, page.link_data, page.base_url, page.status_counts.fetch_time});
    ASSERT_TRUE(pump_until([&] { return browser->queue().empty() && status_text().rfind("Fetched", 0) == 0; }));
    EXPECT_EQ(status_text(), page.status_counts.status);
    EXPECT_EQ(view_text(), page.view_text);
    std::vector<LinkRunSeen> runs = link_runs();
    ASSERT_EQ(runs.size(), page.link_runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(runs[i].tag);
      EXPECT_EQ(runs[i].tag, page.link_runs[i].tag);
      EXPECT_EQ(runs[i].text, page.link_runs[i].text);
      EXPECT_EQ(runs[i].url, page.link_runs[i].url);
      EXPECT_EQ(runs[i].offset, page.link_runs[i].offset);
    }
    // Each fixture must end up as the newest history entry and in the address entry.
    EXPECT_EQ(browser->navigation().history().back(), page.base_url);
    EXPECT_EQ(entry_text(), page.base_url);
  }
}

TEST_F(RenderTest, LinkRunsAreFollowedByOneUntaggedBlank) {
  render("see [LINK:Home] and\n[LINK:Docs]", {{"Home", "http://h/"}, {"Docs", "http://d/"}});
  EXPECT_EQ(view_text(), "see Home  and\nDocs ");
  for (const char* index : {"1.8", "2.4"}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("get", index)), " ");
    EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("tag", "names", index)), "");
  }
  EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("tag", "names", "1.4")), "link link-0");
}

TEST_F(RenderTest, PageTextIsShownExactlyEvenWhenItLooksLikeScript) {
  // Brackets, $, braces, a backslash and % sequences would all be changed if the text passed
  // through Tcl substitution or bind-style % expansion; the test expects every character back
  // verbatim, both in the view and in the link's address.
  const std::string hostile = "[exit 3] $env(HOME) {unbalanced \\ %W %d 😀 中";
  const std::string link_text = "[exit 3 $env(HOME) %W {";  // a "]" would end the marker
  render(hostile + "\n[LINK:" + link_text + "]", {{link_text, "http://h/%d?x=[exit 3]"}});
  EXPECT_EQ(view_text(), hostile + "\n" + link_text + " ");
  EXPECT_EQ(browser->page_view().links().at("link-0"), "http://h/%d?x=[exit 3]");
}

// Tcl 8.6 holds a character outside the BMP as two, so the view's columns
// count it twice; the runs must still cover exactly their own text.
TEST_F(RenderTest, LinkRunsCoverTheirTextAfterAndAmongWideAndAstralCharacters) {
  render("\U0001F600 \u4e2d\u6587 [LINK:\u94fe\u63a5]\n\U0001F600\U0001F600[LINK:\U0001F600 x]\u4e2d [LINK:end]",
         {{"\u94fe\u63a5", "http://cjk/"}, {"\U0001F600 x", "http://emoji/"}, {"end", "http://end/"}});
  EXPECT_EQ(view_text(), "\U0001F600 \u4e2d\u6587 \u94fe\u63a5 \n\U0001F600\U0001F600\U0001F600 x \u4e2d end ");
  struct Expected {
    std::string text, url;
    std::size_t offset;
  };
  const std::vector<Expected> expected = {
      {"\u94fe\u63a5", "http://cjk/", 5}, {"\U0001F600 x", "http://emoji/", 11}, {"end", "http://end/", 17}};
  const std::vector<LinkRunSeen> runs = link_runs();
  ASSERT_EQ(runs.size(), expected.size());
  // The shared "link" tag must hold one range per link, in the same order, each covering exactly
  // that link's text.
  std::vector<tk::Obj> shared = interp->list_elements(browser->main_window().content_text().call("tag", "ranges", "link"));
  ASSERT_EQ(shared.size(), 2 * expected.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].tag);
    EXPECT_EQ(runs[i].text, expected[i].text);
    EXPECT_EQ(runs[i].url, expected[i].url);
    EXPECT_EQ(runs[i].offset, expected[i].offset);
    EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("get", shared[2 * i], shared[2 * i + 1])), expected[i].text);
  }
}

TEST_F(RenderTest, EmptyPageStillCountsAsShown) {
  // Even an empty page goes into history and the entry; the status shows zero counts and 0.1234 s
  // rounded to 0.12s.
  render("", {});
  EXPECT_EQ(view_text(), "");
  EXPECT_EQ(browser->navigation().history().back(), "http://host/page");
  EXPECT_EQ(entry_text(), "http://host/page");
  EXPECT_EQ(status_text(), "Fetched in 0.12s | Size: 0.0KB | Lines: 0 | Words: 0 | Links: 0 | Images: 0 | Objects: 0");
}

TEST_F(RenderTest, EachRenderStartsTheLinkTableAgain) {
  render("[LINK:a] [LINK:b] [LINK:a]", {{"a", "http://a/"}, {"b", "http://b/"}, {"a", "http://other/"}});
  ASSERT_EQ(browser->page_view().links().size(), 3u);
  EXPECT_EQ(browser->page_view().links().at("link-2"), "http://a/");  // duplicates open the first pair's address
  render("[LINK:c]", {{"c", "http://c/"}});
  EXPECT_EQ(browser->page_view().links(), (std::map<std::string, std::string>{{"link-0", "http://c/"}}));
  EXPECT_EQ(browser->navigation().history().size(), 2u);  // both renders; the start page failed
}

}  // namespace
}  // namespace velmora::test
