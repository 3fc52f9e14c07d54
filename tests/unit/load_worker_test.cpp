// The load worker end to end against the loopback server, and the parse task's time limit.
#include "core/logic/load_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::TestHttpServer;

// Only the three durations are given here; every field after them, max_view included, keeps its
// default unless a test sets it. The values are wide enough that the loopback server never reaches
// them.
constexpr FetchLimits kTestLimits{10'000ms, 10'000ms, 30'000ms};
// The two status texts are compared verbatim, in this order. Downloading comes first and parsing
// second, and parsing is posted only once a download succeeds.
const std::string kDownloading = "1/3 Downloading Webpage Data...";
const std::string kParsing = "2/3 Parsing Webpage Data...";

// Takes messages without blocking until the queue is empty, keeping the order they were posted in.
// A second drain therefore sees only what was posted after the first.
std::vector<Message> drain(MessageQueue& queue) {
  std::vector<Message> messages;
  while (auto message = queue.try_get()) messages.push_back(std::move(*message));
  return messages;
}

// "status:TEXT", "error:TEXT" or "content", for comparing whole sequences at once.
std::vector<std::string> outline(const std::vector<Message>& messages) {
  std::vector<std::string> lines;
  for (const Message& message : messages) {
    if (const auto* status = std::get_if<StatusMessage>(&message)) {
      lines.push_back("status:" + status->text);
    } else if (const auto* error = std::get_if<ErrorMessage>(&message)) {
      lines.push_back("error:" + error->text);
    } else {
      // Anything that is neither a status nor an error is counted as content, so a test reading it
      // as PageContent must check its position first.
      lines.push_back("content");
    }
  }
  return lines;
}

// Records what the worker writes into the address bar, from whichever thread.
struct AddressBar {
  // One mutex guards both vectors, because overlapping workers call the bar from their own
  // threads.
  std::mutex mutex;
  std::vector<std::string> writes;
  // loads runs parallel to writes, one number per write. Single-thread tests read it without the
  // lock once fetch_and_parse has returned.
  std::vector<LoadNumber> loads;

  void attach(LoadContext& context) {
    // The callback captures this, so the AddressBar must outlive every load that uses the context.
    // It replaces any earlier callback, so tests that set their own must do so after prepare.
    context.write_address_bar = [this](LoadNumber load, const std::string& url) {
      std::lock_guard lock(mutex);
      writes.push_back(url);
      loads.push_back(load);
    };
  }
  // Returns a copy taken under the lock, so callers never read the vector while a worker appends.
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return writes;
  }
};

// Defaults to writing the bar; the start page's own load passes false.
LoadRequest request(LoadNumber number, bool writes_address_bar = true) {
  LoadRequest request;
  request.number = number;
  request.writes_address_bar = writes_address_bar;
  return request;
}

// Call this before any test-specific changes to the context, because it overwrites the limits and
// the address-bar callback.
void prepare(LoadContext& context, AddressBar& bar) {
  context.fetch_limits = kTestLimits;
  bar.attach(context);
}

struct PageCase {
  const char* name;
  std::string body;
  int width;
  std::string formatted;
};

// Each case gets its own server and context, so the queue starts empty and must hold exactly
// downloading, parsing and content. Width 10 breaks "one two three four" after "two": adding "
// three" to the 7 characters of "one two" would make 13. Each invalid byte run becomes one U+FFFD,
// the lone \xE9 and the cut-off \xF0\x9F alike.
TEST(FetchAndParse, PostsTheFormattedPage) {
  const std::vector<PageCase> cases = {
      {"plain paragraph", "<p>Hello</p>", 80, "Hello"},
      {"empty body", "", 80, ""},
      {"invalid UTF-8 becomes U+FFFD", "<p>caf\xE9 au lait \xF0\x9F</p>", 80,
       "caf\xEF\xBF\xBD au lait \xEF\xBF\xBD"},
      {"wrapped to the width", "<p>one two three four</p>", 10, "one two\nthree four"},
      {"an address urljoin rejects leaves its link plain", "<a href=\"http://[::1/x\">x</a>", 80, "x"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.on("/page", HttpReply{200, {{"Content-Type", "text/html"}}, c.body});
    LoadContext context;
    AddressBar bar;
    prepare(context, bar);
    context.width = c.width;
    const std::string url = server.url("/page");
    fetch_and_parse(context, url);
    const auto messages = drain(context.queue);
    ASSERT_EQ(outline(messages), (std::vector<std::string>{"status:" + kDownloading,
                                                           "status:" + kParsing, "content"}));
    const auto& content = std::get<PageContent>(messages[2]);
    EXPECT_EQ(content.formatted_text, c.formatted);
    // None of these pages yields a link. The unparseable IPv6 address leaves its anchor as plain
    // text with no entry.
    EXPECT_TRUE(content.link_data.empty());
    EXPECT_EQ(content.url, url);
    EXPECT_GT(content.fetch_time, 0.0);
  }
}

// Relative links resolve against the requested /dir/start, not the redirect target, so "next.html"
// becomes /dir/next.html. The content's address and the one bar write also keep the requested
// address.
TEST(FetchAndParse, KeepsTheRequestedAddressAcrossARedirect) {
  TestHttpServer server;
  server.on("/dir/start", test::redirect("/elsewhere/deep/page"));
  server.on("/elsewhere/deep/page",
            HttpReply{200, {}, "<p>Moved</p><a href=\"next.html\">Next</a>"});
  LoadContext context;
  AddressBar bar;
  prepare(context, bar);
  const std::string url = server.url("/dir/start");
  fetch_and_parse(context, url);
  const auto messages = drain(context.queue);
  ASSERT_EQ(messages.size(), 3u);
  const auto& content = std::get<PageContent>(messages[2]);
  // In the formatted text a link is a [LINK:label] marker on its own line.
  EXPECT_EQ(content.formatted_text, "Moved\n[LINK:Next]");
  EXPECT_EQ(content.link_data, (LinkData{{"Next", server.url("/dir/next.html")}}));
  EXPECT_EQ(content.url, url);
  EXPECT_EQ(bar.seen(), std::vector<std::string>{url});
  // The view is planned and the page counted before it reaches the interface thread.
  EXPECT_EQ(content.prepared.view.text, "Moved\nNext ");
  // The span covers row 2, columns 0 to 4: the four letters of "Next" on the second line.
  EXPECT_EQ(content.prepared.view.links, (std::vector<LinkSpan>{{{2, 0}, {2, 4}, 0}}));
  // The stats must equal a fresh count_page over the same text and its parts, so they are computed
  // on the worker's side.
  EXPECT_EQ(content.prepared.stats, count_page(content.formatted_text, split_parts(content.formatted_text), 1));
}

// The agent set on the context just before the load is the one sent. The server must see exactly
// one request carrying it.
TEST(FetchAndParse, UsesTheUserAgentOfTheMoment) {
  TestHttpServer server;
  server.on("/page", HttpReply{200, {}, "<p>x</p>"});
  LoadContext context;
  AddressBar bar;
  prepare(context, bar);
  context.set_user_agent("Switched/2.0");
  fetch_and_parse(context, server.url("/page"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("User-Agent"), "Switched/2.0");
}

// Both a 200 and a 404 are tried. With writing allowed the bar is written once with the requested
// address and load number 7 even when the status fails; with writing refused it is never called.
TEST(FetchAndParse, WritesTheAddressBarUnlessTheRequestSaysNot) {
  for (bool writes : {false, true}) {
    for (int status : {200, 404}) {
      SCOPED_TRACE((writes ? "writes the bar, status " : "leaves the bar, status ") +
                   std::to_string(status));
      TestHttpServer server;
      server.on("/page", HttpReply{status, {}, "<p>x</p>"});
      LoadContext context;
      AddressBar bar;
      prepare(context, bar);
      const std::string url = server.url("/page");
      fetch_and_parse(context, url, request(7, writes));
      EXPECT_EQ(bar.seen(), writes ? std::vector<std::string>{url} : std::vector<std::string>{});
      EXPECT_EQ(bar.loads, writes ? std::vector<LoadNumber>{7} : std::vector<LoadNumber>{});
    }
  }
}

// A 200 yields downloading, parsing and content; a 404 yields downloading and the error.
// std::visit reads the load field from whichever alternative each message holds.
TEST(FetchAndParse, EveryMessageCarriesTheLoadsNumber) {
  for (int status : {200, 404}) {
    SCOPED_TRACE(status);
    TestHttpServer server;
    server.on("/page", HttpReply{status, {}, "<p>x</p>"});
    LoadContext context;
    AddressBar bar;
    prepare(context, bar);
    fetch_and_parse(context, server.url("/page"), request(42));
    const std::vector<Message> messages = drain(context.queue);
    ASSERT_EQ(messages.size(), status == 200 ? 3u : 2u);
    for (const Message& message : messages)
      EXPECT_EQ(std::visit([](const auto& item) { return item.load; }, message), 42u);
  }
}

// The handover runs the work at once on the calling thread and counts it. after_download must run
// exactly once through it, after only the downloading status, on success and on failure alike.
TEST(FetchAndParse, RunsTheAfterDownloadWorkOnceWhereTheDownloadEnds) {
  for (int status : {200, 404}) {
    SCOPED_TRACE(status);
    TestHttpServer server;
    server.on("/page", HttpReply{status, {}, "<p>x</p>"});
    LoadContext context;
    AddressBar bar;
    prepare(context, bar);
    int handed_over = 0;
    context.run_on_interface_thread = [&](const std::function<void()>& work) {
      ++handed_over;
      work();
    };
    std::vector<std::string> posted_before;
    LoadRequest with_work;
    // Draining inside the work removes the downloading status from the queue. The later count
    // therefore sees only parsing and content (2) or the error (1).
    with_work.after_download = [&] { posted_before = outline(drain(context.queue)); };
    fetch_and_parse(context, server.url("/page"), with_work);
    EXPECT_EQ(handed_over, 1);
    EXPECT_EQ(posted_before, std::vector<std::string>{"status:" + kDownloading});
    EXPECT_EQ(drain(context.queue).size(), status == 200 ? 2u : 1u);
  }
}

// A megabyte of markup: the extraction cannot be over before a wait of 0 ms is.
std::string large_page() {
  // 50,000 paragraphs of about 23 bytes each come to roughly a megabyte.
  std::string html;
  for (int i = 0; i < 50'000; ++i) html += "<p>word number " + std::to_string(i) + "</p>";
  return html;
}

struct ErrorCase {
  const char* name;
  std::string path;  // "" for an address the worker cannot fetch
  std::string body;
  bool start_page;  // the start page's own load, which leaves the address bar alone
  std::function<void(LoadNumber, const std::string&)> address_bar;  // empty: a recording one
  // 0 ms in the time-out case, so extraction of the large page is over the limit at once.
  std::chrono::milliseconds parse_limit;
  std::vector<std::string> statuses;
  std::string error;  // "{url}" stands for the loaded address
};

// Each case posts its statuses and then exactly one error. A failing status and an address without
// a scheme share the message that names the address. A standard exception from the bar supplies
// its what() text; any other thrown type leaves the text after the colon empty.
TEST(FetchAndParse, PostsOneErrorMessage) {
  const auto throws_std = [](LoadNumber, const std::string&) {
    throw std::runtime_error("address bar is gone");
  };
  const auto throws_other = [](LoadNumber, const std::string&) { throw 42; };
  const std::vector<ErrorCase> cases = {
      {"error status",
       "/missing",
       "",
       false,
       {},
       30'000ms,
       {kDownloading},
       "Could not get the webpage: {url}. Did you type it correctly?"},
      {"error status of the start page",
       "/missing",
       "",
       true,
       {},
       30'000ms,
       {kDownloading},
       "Could not get the webpage: {url}. Did you type it correctly?"},
      {"no scheme",
       "",
       "",
       false,
       {},
       30'000ms,
       {kDownloading},
       "Could not get the webpage: {url}. Did you type it correctly?"},
      {"address bar fails",
       "/page",
       "<p>x</p>",
       false,
       throws_std,
       30'000ms,
       {kDownloading},
       "Something unexpected happened: address bar is gone"},
      {"address bar throws a non-standard error",
       "/page",
       "<p>x</p>",
       false,
       throws_other,
       30'000ms,
       {kDownloading},
       "Something unexpected happened: "},
      {"extraction times out",
       "/page",
       large_page(),
       true,
       {},
       0ms,
       {kDownloading, kParsing},
       "Process timed out: Could not get website text."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.on("/page", HttpReply{200, {}, c.body});
    LoadContext context;
    AddressBar bar;
    prepare(context, bar);
    if (c.address_bar) context.write_address_bar = c.address_bar;
    context.parse_limit = c.parse_limit;
    const std::string url = c.path.empty() ? "127.0.0.1:" + std::to_string(server.port()) + "/page"
                                           : server.url(c.path);
    // The bar is written before the parsing status, so a throwing bar ends the load after only the
    // downloading status. The time-out case is a start-page load, so its bar is never written.
    fetch_and_parse(context, url, request(0, !c.start_page));

    std::vector<std::string> expected;
    for (const std::string& status : c.statuses) expected.push_back("status:" + status);
    std::string error = c.error;
    // Only the first "{url}" is replaced; 5 is its length.
    if (const auto at = error.find("{url}"); at != std::string::npos) error.replace(at, 5, url);
    expected.push_back("error:" + error);
    EXPECT_EQ(outline(drain(context.queue)), expected);
  }
}

// Pages that grow past the view bound in extraction, or only once wrapped, end as a
// body past the size bound does; within the bound they are shown.
TEST(FetchAndParse, PagePastTheViewBoundFailsLikeAnOversizedBody) {
  // One body is a thousand short lines; the other is a single 60,000-byte paragraph that grows
  // only when wrapped.
  std::string many_lines, one_long_paragraph = "<p>";
  for (int i = 0; i < 1000; ++i) many_lines += "<p>x</p>";
  for (int i = 0; i < 30'000; ++i) one_long_paragraph += "a ";
  // 64 << 10 is 65,536 bytes, which the report prints as 64 KiB.
  constexpr std::size_t kBound = 64 << 10;
  for (const std::string* body : {&many_lines, &one_long_paragraph}) {
    for (const std::size_t max_view : {kBound, std::size_t{1} << 20}) {
      SCOPED_TRACE(body->substr(0, 10) + " " + std::to_string(max_view));
      TestHttpServer server;
      server.on("/page", HttpReply{200, {}, *body});
      LoadContext context;
      AddressBar bar;
      prepare(context, bar);
      context.fetch_limits.max_view = max_view;
      const std::string url = server.url("/page");
      // Stderr is captured around the load alone. Past the bound, the report must be the only
      // thing written there; within the bound, nothing may be written.
      testing::internal::CaptureStderr();
      fetch_and_parse(context, url);
      const std::string report = testing::internal::GetCapturedStderr();
      const std::vector<std::string> shown = outline(drain(context.queue));
      // Past the bound the user sees the same error as an oversized body, after both statuses.
      if (max_view == kBound) {
        EXPECT_EQ(shown, (std::vector<std::string>{"status:" + kDownloading, "status:" + kParsing,
                                                   "error:Could not get the webpage: " + url +
                                                       ". Did you type it correctly?"}));
        EXPECT_EQ(report, "velmora: " + url + ": the page's text is too large to show (more than 64 KiB of view)\n");
      } else {
        EXPECT_EQ(shown, (std::vector<std::string>{"status:" + kDownloading, "status:" + kParsing, "content"}));
        EXPECT_EQ(report, "");
      }
    }
  }
}

// One context, and so one queue and one bar, is shared by four threads. Each copy of the
// shared_ptr keeps it alive while its thread runs, and all threads are joined before the queue is
// read.
TEST(FetchAndParse, OverlappingWorkersEachPostTheirOwnPage) {
  TestHttpServer server;
  constexpr int kWorkers = 4;
  auto context = std::make_shared<LoadContext>();
  AddressBar bar;
  prepare(*context, bar);
  std::vector<std::string> urls;
  for (int i = 0; i < kWorkers; ++i) {
    const std::string path = "/p" + std::to_string(i);
    server.on(path, HttpReply{200, {}, "<p>page " + std::to_string(i) + "</p>"});
    urls.push_back(server.url(path));
  }
  std::vector<std::thread> workers;
  for (const std::string& url : urls)
    workers.emplace_back([context, url] { fetch_and_parse(*context, url); });
  for (auto& worker : workers) worker.join();

  // Pages are keyed by address, so each worker's text must land under its own address, never
  // another's.
  std::map<std::string, std::string> pages;
  int statuses = 0;
  for (const Message& message : drain(context->queue)) {
    if (std::holds_alternative<StatusMessage>(message)) ++statuses;
    if (const auto* content = std::get_if<PageContent>(&message)) {
      pages[content->url] = content->formatted_text;
    }
  }
  // Each worker posts two statuses, eight in all; the bar is written once per worker.
  EXPECT_EQ(statuses, 2 * kWorkers);
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kWorkers));
  for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(pages[urls[i]], "page " + std::to_string(i));
  EXPECT_EQ(bar.seen().size(), static_cast<std::size_t>(kWorkers));
}

// run_parse_task posts the parsing status itself, exactly once, and then returns the task's result
// as given.
TEST(RunParseTask, ReturnsTheResultAndPostsOnce) {
  MessageQueue queue;
  const PageText page = run_parse_task(
      queue,
      [](std::stop_token) {
        return PageText{"text", {{"a", "http://host/a"}}};
      },
      30'000ms);
  EXPECT_EQ(page.text, "text");
  EXPECT_EQ(page.links, (LinkData{{"a", "http://host/a"}}));
  EXPECT_EQ(outline(drain(queue)), std::vector<std::string>{"status:" + kParsing});
}

struct Unusual {};

// The task's exception passes through with its type and message unchanged, even a type not derived
// from std::exception.
TEST(RunParseTask, RethrowsTheTasksErrorUnchanged) {
  MessageQueue queue;
  try {
    run_parse_task(
        queue, [](std::stop_token) -> PageText { throw std::invalid_argument("Invalid IPv6 URL"); }, 30'000ms);
    // Reached only if nothing was thrown.
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Invalid IPv6 URL");
  }
  EXPECT_THROW(run_parse_task(
                   queue, [](std::stop_token) -> PageText { throw Unusual{}; }, 30'000ms),
               Unusual);
}

// A task held until the test lets it go, and a caller on a thread of its own.
TEST(RunParseTask, TimeOutIsReportedOnlyAfterTheTaskEnded) {
  // Whether the late task returns or throws, the caller gets ParseTimeout. The task's own result
  // or error is dropped.
  for (bool task_fails : {false, true}) {
    SCOPED_TRACE(task_fails ? "task ends with an error" : "task ends with a result");
    MessageQueue queue;
    std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> caller_done{false};
    bool timed_out = false;
    bool finished_when_reported = false;
    std::string what;

    // It does not look at its stop token: past the limit it is still waited for.
    auto task = [&](std::stop_token) -> PageText {
      started = true;
      std::unique_lock lock(mutex);
      released_cv.wait(lock, [&] { return released; });
      finished = true;
      if (task_fails) throw std::runtime_error("late failure");
      return PageText{"late result", {}};
    };
    std::thread caller([&] {
      try {
        run_parse_task(queue, task, 20ms);
      } catch (const ParseTimeout& timeout) {
        timed_out = true;
        finished_when_reported = finished;
        what = timeout.what();
      } catch (...) {
      }
      caller_done = true;
    });

    // Waiting for the start makes the 300 ms window below begin while the task is already running.
    ASSERT_TRUE(test::wait_until([&] { return started.load(); }));
    // Far past the limit, and still nothing reaches the caller while the task runs.
    EXPECT_FALSE(test::wait_until([&] { return caller_done.load(); }, 300ms));
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    released_cv.notify_all();
    // The caller must finish once the task is released; join blocks until it does.
    caller.join();
    EXPECT_TRUE(timed_out);
    // finished was read in the catch block, so this proves the time-out came only after the task
    // had ended.
    EXPECT_TRUE(finished_when_reported);
    EXPECT_EQ(what, "Could not get website text.");
  }
}

// A task that works until it is told to stop: at the limit it is told, and the
// time-out comes once it has ended.
TEST(RunParseTask, AsksTheTaskToStopAtTheLimit) {
  MessageQueue queue;
  std::atomic<bool> saw_stop{false};
  // The wait has a predicate that is never true, so it returns only when a stop is requested. The
  // task then throws ExtractionStopped, which run_parse_task reports as ParseTimeout.
  auto task = [&](std::stop_token stop) -> PageText {
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait(lock, stop, [] { return false; });
    saw_stop = stop.stop_requested();
    throw ExtractionStopped();
  };
  try {
    run_parse_task(queue, task, 20ms);
    ADD_FAILURE() << "no time-out";
  } catch (const ParseTimeout& timeout) {
    EXPECT_STREQ(timeout.what(), "Could not get website text.");
  }
  EXPECT_TRUE(saw_stop.load());
  // The time-out reaches the caller as an exception; the queue holds only the parsing status.
  EXPECT_EQ(outline(drain(queue)), std::vector<std::string>{"status:" + kParsing});
}

// The extraction of `html` against the page's address, run as the load worker
// runs it: under run_parse_task's limit.
PageText parse_page(MessageQueue& queue, const std::string& html, std::chrono::milliseconds limit) {
  return run_parse_task(
      queue, [&html](std::stop_token stop) { return extract_text(std::string_view(html), "http://host/dir/page.html", stop); },
      limit);
}

// Far more page than the limit allows: the extraction gives up at the limit
// instead of reading on.
TEST(ParsePage, GivesUpOnAPageTooLargeForTheLimit) {
  MessageQueue queue;
  std::string html;
  // A million 15-byte links make about 15 MB. At 1 ms the extraction must notice the stop, not
  // read to the end.
  for (int i = 0; i < 1'000'000; ++i) html += "<a href=x>y</a>";
  EXPECT_THROW(parse_page(queue, html, 1ms), ParseTimeout);
}

// libxml2 alone compares each attribute of a tag with all before it and notices
// no stop meanwhile: 200,000 would take it about a minute past any limit.
TEST(ParsePage, ReadsATagOfVeryManyAttributesWithinTheLimit) {
  MessageQueue queue;
  std::string html = "<p>before</p><a";
  for (int i = 0; i < 200'000; ++i) html += " a" + std::to_string(i) + "=\"v\"";
  html += " href=/x>link</a>";
  const PageText page = parse_page(queue, html, 10'000ms);
  EXPECT_EQ(page.text, "before\n[LINK:link]");
  EXPECT_EQ(page.links, (LinkData{{"link", "http://host/x"}}));
}

TEST(ParsePage, ExtractsAgainstTheBaseAddress) {
  MessageQueue queue;
  const PageText page = parse_page(queue, "<h1>Title</h1><a href=\"../up.html\">Up</a>", 30'000ms);
  EXPECT_EQ(page.text, "Title\n[LINK:Up]");
  EXPECT_EQ(page.links, (LinkData{{"Up", "http://host/up.html"}}));
  EXPECT_EQ(outline(drain(queue)), std::vector<std::string>{"status:" + kParsing});
}

}  // namespace
}  // namespace velmora
