// Pages through the whole pipeline into the real content view: how long words
// are broken and how a link whose address cannot be joined shows.
#include <gtest/gtest.h>

#include <string>

#include "tests/display/support/harness.h"
#include "tests/support/http_server.h"

namespace velmora::test {
namespace {

class PageTextTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
  }

  // Loads a page the server answers with `html` and waits for its statistics line.
  void load(const std::string& html) {
    server.on("/page", HttpReply{200, {{"Content-Type", "text/html"}}, html});
    browser->display_page(server.url("/page"));
    ASSERT_TRUE(pump_until([&] { return browser->queue().empty() && status_text().starts_with("Fetched in "); }))
        << status_text();
  }

  TestHttpServer server;
};

TEST_F(PageTextTest, LongWordFillsTheLineBeforeItIsBroken) {
  const std::string word = std::string(50, 'x') + "-1" + std::string(40, 'y');
  load("<p>" + word + "</p>");
  EXPECT_EQ(view_text(), word.substr(0, 80) + "\n" + word.substr(80));
}

TEST_F(PageTextTest, LinkWhoseAddressCannotBeJoinedShowsPlainAndThePageShows) {
  load("<p>before</p><a href=\"http://[::1/x\">unbalanced</a><a href=\"http://[foo]/\">bracketed</a>"
       "<a href=\"/fine\">fine</a>");
  EXPECT_EQ(view_text(), "before\nunbalanced\nbracketed\nfine ");
  ASSERT_EQ(browser->page_view().links().size(), 1u);
  EXPECT_EQ(browser->page_view().links().at("link-0"), server.url("/fine"));
  EXPECT_NE(status_text().find("| Links: 1 |"), std::string::npos) << status_text();
}

}  // namespace
}  // namespace velmora::test
