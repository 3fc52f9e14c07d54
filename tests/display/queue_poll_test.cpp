// The interface thread's handling of queue messages, and the status bar.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/logic/prepared_page.h"
#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

class QueuePollTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
    // Put the view, the history and the bar into a known state: a page shown.
    browser->queue().put(PageContent{"[LINK:x]", {{"x", "http://a/x"}}, "http://b/", 0.1});
    ASSERT_TRUE(pump_until([&] { return browser->navigation().history().size() == 1 && browser->queue().empty(); }));
  }
};

TEST_F(QueuePollTest, ErrorMessageReplacesTheViewAndTheStatusOnly) {
  browser->main_window().content_text().call("insert", "end", "old page", "link");
  browser->queue().post_error("Could not get the webpage: http://x/. Did you type it correctly?");
  ASSERT_TRUE(pump_until([&] { return browser->queue().empty() && status_text() != "Ready" &&
                                      view_text() == "Could not get the webpage: http://x/. Did you type it correctly?"; }));
  EXPECT_EQ(status_text(), view_text());
  EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("tag", "ranges", "link")), "");
  EXPECT_EQ(browser->navigation().history(), std::vector<std::string>{"http://b/"});
  EXPECT_EQ(browser->page_view().links().size(), 1u);
  EXPECT_EQ(entry_text(), "http://b/");
}

TEST_F(QueuePollTest, FailedHandlerLosesItsMessageAndTheNextPollHandlesTheRest) {
  // A page whose plan names a link pair it does not have cannot be shown.
  PageContent broken{"x", {}, "http://broken/", 0.1};
  broken.prepared = prepare_page("[LINK:x]", {{"x", "http://a/x"}});
  browser->queue().put(std::move(broken));
  browser->queue().post_status("behind the failed one");
  record_status_history();
  testing::internal::CaptureStderr();
  // The page's "Displaying Webpage Data..." was posted before it failed, and comes after.
  ASSERT_TRUE(pump_until([&] {
    return std::find(status_history.begin(), status_history.end(), "behind the failed one") != status_history.end();
  }));
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("velmora: error in a callback"), std::string::npos) << report;
  EXPECT_TRUE(browser->queue().empty());
  // Polling goes on.
  browser->queue().post_status("still polling");
  EXPECT_TRUE(pump_until([&] { return status_text() == "still polling"; }));
}

TEST_F(QueuePollTest, StatusBarShowsTheLatestTextAtOnceAndAfterTheDeferredSettings) {
  browser->update_status_bar("first");
  browser->update_status_bar("second");
  EXPECT_EQ(status_text(), "second");
  pump_pending();
  EXPECT_EQ(status_text(), "second");
}

}  // namespace
}  // namespace velmora::test
