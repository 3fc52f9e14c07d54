// The interface thread's handling of queue messages, and the status bar.
#include <gtest/gtest.h>

#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

class QueuePollTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
    // Put the view and the bar into a known state.
    browser->history = {"http://a/", "http://b/"};
    browser->url_entry.call("insert", 0, "http://b/");
    browser->links["link-0"] = "http://a/x";
  }
};

TEST_F(QueuePollTest, ErrorMessageReplacesTheViewAndTheStatusOnly) {
  browser->content_text.call("insert", "end", "old page", "link");
  browser->queue().post_error("Could not get the webpage: http://x/. Did you type it correctly?");
  ASSERT_TRUE(pump_until([&] { return browser->queue().empty() && status_text() != "Ready" &&
                                      view_text() == "Could not get the webpage: http://x/. Did you type it correctly?"; }));
  EXPECT_EQ(status_text(), view_text());
  EXPECT_EQ(tk::to_utf8(browser->content_text.call("tag", "ranges", "link")), "");
  EXPECT_EQ(browser->history, (std::vector<std::string>{"http://a/", "http://b/"}));
  EXPECT_EQ(browser->links.size(), 1u);
  EXPECT_EQ(entry_text(), "http://b/");
}

TEST_F(QueuePollTest, UnknownKindsAreDroppedAndThePollGoesOn) {
  browser->queue().put({"bogus", std::string("ignored")});
  browser->queue().post_status("after the bogus one");
  ASSERT_TRUE(pump_until([&] { return status_text() == "after the bogus one"; }));
  EXPECT_EQ(view_text().find("ignored"), std::string::npos);
}

TEST_F(QueuePollTest, FailedHandlerLosesItsMessageAndTheNextPollHandlesTheRest) {
  // A content message that does not hold a page cannot be carried out.
  browser->queue().put({"content", std::string("not a page")});
  browser->queue().post_status("behind the failed one");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(pump_until([&] { return status_text() == "behind the failed one"; }));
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
