// Typed addresses, searches, Back and the start page, through the real main window.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tests/display/support/harness.h"
#include "tests/support/http_server.h"

namespace velmora::test {
namespace {

// A route whose reply waits until the test lets it go. The flag is shared with
// the handler, which may still be running when the test's members are gone.
struct HeldReply {
  // The handler lambda copies this shared_ptr, so the flag stays alive for the handler after the
  // HeldReply and any of its copies are gone.
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);

  HttpHandler handler(HttpReply reply) const {
    // Both the flag pointer and the reply are captured by value, so the handler depends on nothing
    // owned by the test.
    return [released = released, reply = std::move(reply)](HttpConnection& connection) {
      // Polls every 5 ms. The wait ends when the flag is set or `connection.pause` returns false;
      // a reply is sent only in the first case.
      while (!released->load() && connection.pause(std::chrono::milliseconds(5))) {
      }
      if (released->load()) connection.reply(reply);
    };
  }
  void release() const { released->store(true); }
};

bool is_content_of(const Message& message, const std::string& url) {
  // get_if yields null for any other kind of message, so only page content for exactly this URL
  // counts.
  const auto* content = std::get_if<PageContent>(&message);
  return content && content->url == url;
}

bool is_error(const Message& message) { return std::holds_alternative<ErrorMessage>(message); }

class NavigationTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    server.on("/start", HttpReply{200, {{"Content-Type", "text/html"}}, "<p>start page</p>"});
    server.on("/one", HttpReply{200, {}, "<p>page one</p>"});
    server.on("/two", HttpReply{200, {}, "<p>page two</p>"});
    server.on("/three", HttpReply{200, {}, "<p>page three</p>"});
    BrowserOptions options = test_options();
    options.start_page = server.url("/start");
    make_browser(options);
    // Each test starts once the start page is the only history entry and no clear_url_bar timer is
    // still pending.
    ASSERT_TRUE(pump_until([&] { return browser->navigation().history().size() == 1 && !timer_pending("clear_url_bar"); }));
  }

  // Loads `url` and waits until its page (or error) has been handled.
  void load(const std::string& url, const std::string& expect_text) {
    browser->display_page(url);
    // The status bar says "Loading..." from here until the page's statistics or
    // its error come: the view may show the same text already.
    ASSERT_TRUE(pump_until([&] {
      // The status must start with "Fetched" (the rfind at 0 is a prefix test) or equal the
      // expected text. The second case covers an error, where the status repeats the view.
      const std::string status = status_text();
      return view_text() == expect_text && browser->queue().empty() &&
             (status.rfind("Fetched", 0) == 0 || status == expect_text);
    })) << view_text();
  }

  // Has the server hold `path` back; returns what lets it go.
  HeldReply hold(const std::string& path, HttpReply reply) {
    HeldReply held;
    server.on(path, held.handler(std::move(reply)));
    // The returned copy shares its flag with the handler the server now holds.
    return held;
  }
  bool requested(const std::string& path) {
    for (const HttpRequest& request : server.requests())
      if (request.path() == path) return true;
    return false;
  }
  void type(const std::string& text) {
    browser->main_window().url_entry().call("delete", 0, "end");
    browser->main_window().url_entry().call("insert", 0, text);
  }

  void type_and_press_return(const std::string& typed) {
    browser->main_window().url_entry().call("delete", 0, "end");
    browser->main_window().url_entry().call("insert", 0, typed);
    // Forced focus, then a generated <Return>, so the entry's own Return binding runs;
    // pump_pending then handles what that binding scheduled.
    interp->call("focus", "-force", browser->main_window().url_entry().path());
    interp->call("event", "generate", browser->main_window().url_entry().path(), "<Return>");
    pump_pending();
  }

  TestHttpServer server;
};

TEST_F(NavigationTest, StartPageLoadsOnce) {
  EXPECT_EQ(view_text(), "start page");
  EXPECT_EQ(browser->navigation().history(), std::vector<std::string>{server.url("/start")});
  EXPECT_EQ(browser->navigation().current_url(), server.url("/start"));
  EXPECT_FALSE(browser->navigation().is_first_load());
  // A single request shows that the start page was fetched only once.
  EXPECT_EQ(server.requests().size(), 1u);
}

class StartPageTest : public DisplayTest {
 protected:
  // Builds the browser on a start page that the server answers after `hold`,
  // and lets it run until the start page's download has ended. Then, with
  // the event loop held, waits for the load worker's page to be in the queue:
  // from there on the page is shown by the next poll, which comes before the
  // address bar is cleared, however slow the machine.
  void start_with_answer_held(std::chrono::milliseconds hold) {
    server.on("/start", respond(HttpReply{200, {}, "<p>start page</p>"}, hold));
    BrowserOptions options = test_options();
    options.start_page = server.url("/start");
    make_browser(options);
    // The first-load flag clears when the start page's download has ended; the clear_url_bar timer
    // must still be pending at that point.
    ASSERT_TRUE(pump_events_until([&] { return !browser->navigation().is_first_load(); }));
    EXPECT_TRUE(timer_pending("clear_url_bar"));
    std::vector<Message> taken;
    // Drains the queue from the test thread, without running the event loop, until the last
    // message taken is page content.
    ASSERT_TRUE(wait_until([&] {
      while (std::optional<Message> message = browser->queue().try_get()) taken.push_back(std::move(*message));
      return !taken.empty() && std::holds_alternative<PageContent>(taken.back());
    }));
    // The messages go back in the order they were taken, so the next poll handles them as they
    // were posted.
    for (Message& message : taken) browser->queue().put(std::move(message));
    ASSERT_TRUE(pump_until([&] { return browser->navigation().history().size() == 1 && !timer_pending("clear_url_bar"); }));
  }

  // A browser whose start page is answered only once `start` is released.
  void start_while_the_start_page_is_held(HeldReply& start) {
    server.on("/start", start.handler(HttpReply{200, {}, "<p>start page</p>"}));
    BrowserOptions options = test_options();
    options.start_page = server.url("/start");
    make_browser(options);
    // Once the server has the request, the held handler is waiting, and the start page cannot
    // arrive until release.
    ASSERT_TRUE(pump_until([&] { return !server.requests().empty(); }));
  }

  TestHttpServer server;
};

TEST_F(StartPageTest, WhatTheUserTypesWhileTheStartPageLoadsIsNotCleared) {
  HeldReply start;
  start_while_the_start_page_is_held(start);
  // Typed while the start page is still held, before its answer is released.
  browser->main_window().url_entry().call("insert", 0, "typed meanwhile");
  start.release();
  ASSERT_TRUE(pump_until([&] {
    return browser->navigation().history().size() == 1 && !browser->navigation().is_first_load() &&
           !timer_pending("clear_url_bar") && browser->queue().empty();
  }));
  EXPECT_EQ(view_text(), "start page");
  EXPECT_EQ(entry_text(), "typed meanwhile");
}

TEST_F(StartPageTest, ALoadStartedWhileTheStartPageLoadsKeepsTheBarAndTheView) {
  HeldReply start;
  start_while_the_start_page_is_held(start);
  const std::string missing = server.url("/missing");
  const std::string error = "Could not get the webpage: " + missing + ". Did you type it correctly?";
  // The failed /missing load ends while the start page is still held.
  browser->display_page(missing);
  ASSERT_TRUE(pump_until([&] { return view_text() == error && browser->queue().empty(); })) << view_text();
  // A failed load shows its address, though the start page is still loading.
  EXPECT_EQ(entry_text(), missing);

  start.release();
  // The start page's content must reach the queue and be handled before the checks, which then
  // show it changed nothing.
  ASSERT_TRUE(hold_messages_until([&](const Message& m) { return is_content_of(m, server.url("/start")); }));
  ASSERT_TRUE(pump_until([&] {
    return !browser->navigation().is_first_load() && !timer_pending("clear_url_bar") && browser->queue().empty();
  }));
  EXPECT_EQ(view_text(), error);
  EXPECT_EQ(status_text(), error);
  EXPECT_EQ(entry_text(), missing);
  EXPECT_TRUE(browser->navigation().history().empty());
}

TEST_F(StartPageTest, AnswerHeldOneSecondStillLeavesTheAddressBarEmpty) {
  // Even with the answer held for one second, the page is shown before the bar is cleared, so the
  // bar ends empty.
  start_with_answer_held(std::chrono::seconds(1));
  EXPECT_EQ(view_text(), "start page");
  EXPECT_EQ(entry_text(), "");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(NavigationTest, PagesAreWrappedAtEightyColumns) {
  // Sixty words of five letters: thirteen fill 77 columns, and a fourteenth would pass 80.
  std::string paragraph, expected;
  for (int i = 0; i < 60; ++i) {
    const std::string word = "word" + std::to_string(i % 10);
    paragraph += word + " ";
    // A newline follows every 13th word (i = 12, 25, 38, 51), giving lines of 13, 13, 13, 13 and 8
    // words. No separator follows the last word, though the paragraph sent ends with a space.
    expected += word + (i == 59 ? "" : i % 13 == 12 ? "\n" : " ");
  }
  server.on("/wide", HttpReply{200, {}, "<p>" + paragraph + "</p>"});
  load(server.url("/wide"), expected);
}

TEST_F(NavigationTest, EveryLoadRequestsItsAddressOnceAndDisplayPageDoesNotWait) {
  server.on("/silent", never_answer());
  browser->display_page(server.url("/silent"));
  // display_page has returned while the server still holds the request.
  EXPECT_EQ(status_text(), "Loading...");
  EXPECT_EQ(browser->navigation().current_url(), server.url("/silent"));
  // Two requests: /start from SetUp and /silent.
  ASSERT_TRUE(pump_until([&] { return server.requests().size() == 2; }));

  load(server.url("/one"), "page one");
  // Loading /one adds exactly one request, so a load asks for its address once.
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(status_text().rfind("Fetched in ", 0), 0u) << status_text();
}

TEST_F(NavigationTest, TypedAddressesAreNormalisedBeforeTheyLoad) {
  const std::string base = server.url("");
  struct Case {
    std::string typed;
    std::optional<std::string> loaded;  // nullopt: nothing is loaded
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {base + "/one", base + "/one"},
      {"  " + base + "/one  ", base + "/one"},
      {base + "/a b", base + "/a%20b"},
      {base + "/q?x=a%20b#top", base + "/q?x=a%20b#top"},
      {"HTTP://127.0.0.1:" + std::to_string(server.port()) + "/one", "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/one"},
      {"127.0.0.1:9/x y", "https://127.0.0.1:9/x%20y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed: '" + c.typed + "'");
    // A load before it, of an address none of the cases loads.
    load_page("unreachable:unchanged");
    type_and_press_return(c.typed);
    // value_or puts the marker in place of nullopt, so "loads nothing" means the URL is unchanged.
    EXPECT_EQ(*browser->navigation().current_url(), c.loaded.value_or("unreachable:unchanged"));
  }
}

TEST_F(NavigationTest, TypedLocalhostAddressWithAPortLoadsAsTyped) {
  const std::string typed = "http://localhost:" + std::to_string(server.port()) + "/one";
  type_and_press_return(typed);
  EXPECT_EQ(*browser->navigation().current_url(), typed);
  ASSERT_TRUE(pump_until([&] { return view_text() == "page one"; })) << view_text();
  EXPECT_EQ(entry_text(), typed);
}

TEST_F(NavigationTest, GoButtonDoesWhatReturnDoes) {
  browser->main_window().url_entry().call("insert", 0, server.url("/two"));
  browser->main_window().go_button().call("invoke");
  ASSERT_TRUE(pump_until([&] { return view_text() == "page two"; }));
  EXPECT_EQ(entry_text(), server.url("/two"));
}

TEST_F(NavigationTest, SearchLoadsTheEndpointWithTheFormEncodedQuery) {
  // Spaces become '+', while '+' and '/' are percent-encoded, and non-ASCII letters become
  // percent-encoded UTF-8 bytes. An empty query leaves the endpoint alone.
  const std::pair<std::string, std::string> cases[] = {
      {"cats and dogs", "cats+and+dogs"}, {"1+1 / 2", "1%2B1+%2F+2"}, {"", ""}, {" grüße ", "+gr%C3%BC%C3%9Fe+"}};
  for (const auto& [query, encoded] : cases) {
    SCOPED_TRACE(query);
    browser->navigation().perform_search(query);
    EXPECT_EQ(*browser->navigation().current_url(), browser->options().search_endpoint + encoded);
  }
}

TEST_F(NavigationTest, BackWithOneEntryShowsTheNoticeAndKeepsTheHistory) {
  browser->navigation().back();
  EXPECT_EQ(view_text(), "No previous page in history.");
  EXPECT_EQ(status_text(), "No previous page in history.");
  // With only the current page in history there is nothing to go back to, and the entry stays.
  EXPECT_EQ(browser->navigation().history().size(), 1u);
}

TEST_F(NavigationTest, BackTakesTwoEntriesOffAndTheLoadPutsOneBack) {
  load(server.url("/one"), "page one");
  load(server.url("/two"), "page two");
  ASSERT_EQ(browser->navigation().history().size(), 3u);
  browser->navigation().back();
  // back removes both the current and the previous entry at once (3 to 1). The load of /one adds
  // its entry back when it is shown, which gives 2.
  EXPECT_EQ(browser->navigation().history().size(), 1u);  // before the load is shown
  ASSERT_TRUE(pump_until([&] { return view_text() == "page one"; }));
  EXPECT_EQ(browser->navigation().history(), (std::vector<std::string>{server.url("/start"), server.url("/one")}));
  browser->navigation().back();
  ASSERT_TRUE(pump_until([&] { return view_text() == "start page"; }));
  EXPECT_EQ(browser->navigation().history(), std::vector<std::string>{server.url("/start")});
}

TEST_F(NavigationTest, BackToAPageThatNowFailsLeavesNoEntry) {
  load(server.url("/one"), "page one");
  // Re-registering /start makes it answer 500. back removes both entries, and the failed load adds
  // none, so the history ends empty.
  server.on("/start", HttpReply{500, {}, "gone"});
  browser->navigation().back();
  ASSERT_TRUE(pump_until([&] { return view_text().rfind("Could not get the webpage: ", 0) == 0; }));
  EXPECT_TRUE(browser->navigation().history().empty());
}

struct SlowCase {
  const char* name;
  HttpReply reply;
  std::string shown;  // "{url}" stands for the slow load's address
};

const SlowCase kSlowCases[] = {
    {"a page", HttpReply{200, {}, "<p>slow page</p>"}, "slow page"},
    {"a failure", HttpReply{500, {}, "broken"}, "Could not get the webpage: {url}. Did you type it correctly?"},
};

// Only the first "{url}" (5 characters) is replaced; text without it is returned unchanged.
std::string with_url(std::string text, const std::string& url) {
  if (const auto at = text.find("{url}"); at != std::string::npos) text.replace(at, 5, url);
  return text;
}

TEST_F(NavigationTest, AnOlderLoadEndingLaterChangesNothingTheNewerOneShowed) {
  // Each status shown is appended to status_history, which the loop below checks from a saved
  // position.
  record_status_history();
  int n = 0;
  for (const SlowCase& c : kSlowCases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/slow" + std::to_string(n++);
    const HeldReply slow = hold(path, c.reply);
    browser->display_page(server.url(path));
    // Waiting for the request makes sure the slow load is in flight before the newer load of /one
    // starts.
    ASSERT_TRUE(pump_until([&] { return requested(path); }));
    load(server.url("/one"), "page one");
    const std::vector<std::string> history = browser->navigation().history();
    const std::string status = status_text();
    // Statuses recorded after this index come from handling the older load.
    const std::size_t statuses = status_history.size();

    slow.release();
    // The slow load's message must reach the queue before the queue is drained, so the checks see
    // its effect.
    ASSERT_TRUE(hold_messages_until([&](const Message& m) { return is_content_of(m, server.url(path)) || is_error(m); }));
    ASSERT_TRUE(pump_until([&] { return browser->queue().empty(); }));
    // Lets callbacks scheduled while handling the slow message run before the checks.
    pump_pending();

    EXPECT_EQ(view_text(), "page one");
    EXPECT_EQ(status_text(), status);
    EXPECT_EQ(entry_text(), server.url("/one"));
    EXPECT_EQ(browser->navigation().history(), history);
    EXPECT_EQ(*browser->navigation().current_url(), server.url("/one"));
    // Nothing of the older load reached the status bar after the newer load's line.
    for (std::size_t i = statuses; i < status_history.size(); ++i) EXPECT_EQ(status_history[i], status);
  }
}

TEST_F(NavigationTest, WhatTheUserTypesDuringALoadStaysInTheBar) {
  int n = 0;
  for (const SlowCase& c : kSlowCases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/slow" + std::to_string(n++);
    const HeldReply slow = hold(path, c.reply);
    type_and_press_return(server.url(path));
    ASSERT_TRUE(pump_until([&] { return requested(path); }));
    // Typed while the slow reply is held, so the page or error arrives after the user has changed
    // the bar.
    type("typed meanwhile");
    slow.release();
    const std::string shown = with_url(c.shown, server.url(path));
    // For the failure case, the view shows the error text with the slow address filled in.
    ASSERT_TRUE(pump_until([&] { return view_text() == shown && browser->queue().empty(); })) << view_text();
    EXPECT_EQ(entry_text(), "typed meanwhile");
  }
  // Left alone, the bar shows the address again.
  load(server.url("/two"), "page two");
  EXPECT_EQ(entry_text(), server.url("/two"));
}

TEST_F(NavigationTest, FailedLoadShowsItsAddressInTheBar) {
  load(server.url("/missing"), "Could not get the webpage: " + server.url("/missing") + ". Did you type it correctly?");
  // A failed load puts its own address in the bar, and the status repeats the error shown in the
  // view.
  EXPECT_EQ(entry_text(), server.url("/missing"));
  EXPECT_EQ(status_text(), view_text());
}

}  // namespace
}  // namespace velmora::test
