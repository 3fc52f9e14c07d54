// Downloads against the loopback test server: statuses, redirects, schemes, limits, headers.
#include "core/logic/fetch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gzip.h"
#include "tests/support/http_server.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Outcome = HttpResponse::Outcome;
using test::HttpConnection;
using test::HttpHandler;
using test::HttpReply;
using test::TestHttpServer;

// Maps each Outcome to a fixed string so that EXPECT_STREQ prints readable names when outcomes
// differ; a value outside the three enumerators falls out of the switch and gives "?".
const char* name(Outcome outcome) {
  switch (outcome) {
    case Outcome::ok:
      return "ok";
    case Outcome::request_error:
      return "request_error";
    case Outcome::time_limit:
      return "time_limit";
  }
  return "?";
}

// Generous, so that a busy machine only makes the tests slower; the cases about the
// limits themselves bring their own. A body that were read to its end instead of
// refused would run into the total limit and so show up as time_limit.
constexpr FetchLimits kTestLimits{10'000ms, 10'000ms, 30'000ms};

// "<p>Packed page</p>" three times, gzip-compressed.
const std::string kGzipBody(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\x29\xb0\x0b\x48\x4c\xce\x4e\x4d\x51\x28\x48"
    "\x4c\x4f\xb5\xd1\x2f\xb0\xb3\x21\x42\x04\x00\x1c\x72\x2d\xa0\x36\x00\x00\x00",
    41);

// One GET of /page from a server of its own that answers with `handler`.
HttpResponse get_page(const HttpHandler& handler, const FetchLimits& limits, bool fail_on_error_status) {
  // The server is local to this call, so each case gets its own port and handler, and the server
  // is destroyed only after http_get has returned.
  TestHttpServer server;
  server.on("/page", handler);
  return http_get(server.url("/page"), "Velmora/1.0", limits, fail_on_error_status);
}

// Sends a bare 100 Continue head first, then final_reply on the same connection; the && skips the
// final reply when the first send reports failure, and final_reply is captured by value so the
// handler outlives the argument.
HttpHandler interim_then(HttpReply final_reply) {
  return [final_reply](HttpConnection& connection) {
    connection.send("HTTP/1.1 100 Continue\r\n\r\n") && connection.reply(final_reply);
  };
}

// One row per scenario: status 0 with an empty body is what a connection reset before any status
// line yields, and content_type is compared only for rows whose outcome is ok.
struct ResponseCase {
  const char* name;
  HttpHandler handler;
  bool fail_on_error_status;
  Outcome outcome;
  long status;
  std::string body;
  std::string content_type = "";
};

// The error rows show that refusal depends on the status alone: 400 with an empty body is refused
// too, 599 is the highest status refused, 600 passes with its body, and with fail_on_error_status
// false a 404 body is kept; a body cut short of its Content-Length keeps status 200 but fails with
// an empty body.
TEST(HttpGet, AnswersOfTheServer) {
  const std::vector<ResponseCase> cases = {
      {"200 with a body", test::respond({200, {{"Content-Type", "text/html"}}, "<p>hi</p>"}), true,
       Outcome::ok, 200, "<p>hi</p>", "text/html"},
      {"200 with an empty body", test::respond({200, {}, ""}), true, Outcome::ok, 200, ""},
      {"204", test::respond({204, {}, ""}), true, Outcome::ok, 204, ""},
      {"404 is refused unread", test::endless_body(404), true, Outcome::request_error, 404, ""},
      {"500 is refused unread", test::endless_body(500), true, Outcome::request_error, 500, ""},
      {"599 is refused unread", test::endless_body(599), true, Outcome::request_error, 599, ""},
      {"400 with an empty body", test::respond({400, {}, ""}), true, Outcome::request_error, 400,
       ""},
      {"404 read when asked to", test::respond({404, {}, "missing"}), false, Outcome::ok, 404,
       "missing"},
      {"600 is no error status", test::respond({600, {}, "odd"}), true, Outcome::ok, 600, "odd"},
      {"interim 100, then 200", interim_then({200, {}, "after"}), true, Outcome::ok, 200, "after"},
      {"interim 100, then 404", interim_then({404, {}, "gone"}), true, Outcome::request_error, 404,
       ""},
      {"gzip is decoded", test::respond({200, {{"Content-Encoding", "gzip"}}, kGzipBody}), true,
       Outcome::ok, 200, "<p>Packed page</p><p>Packed page</p><p>Packed page</p>"},
      {"chunked transfer",
       test::paced_body(200, {{"Transfer-Encoding", "chunked"}},
                        {{0ms, "5\r\nhello\r\n"}, {0ms, "6\r\n world\r\n"}, {0ms, "0\r\n\r\n"}}),
       true, Outcome::ok, 200, "hello world"},
      // Only a head's first line is its status line; a header shaped like one is a header.
      {"404 with a header that looks like a 200 status line",
       test::endless_body(404, {{"HTTP/1.1 200 OK", "x"}}), true, Outcome::request_error, 404,
       ""},
      {"200 with a header that looks like a 404 status line",
       test::respond({200, {{"HTTP/1.1 404 Gone", "x"}}, "kept"}), true, Outcome::ok, 200, "kept"},
      {"200 with a header that looks like a status past any integer",
       test::respond({200, {{"HTTP/1.1 99999999999999999999999", "x"}}, "kept"}), true,
       Outcome::ok, 200, "kept"},
      {"interim 100 with a header that looks like a 404 status line, then 200",
       [](HttpConnection& connection) {
         // The interim head carries a line shaped like a 404 status line as a header; the result
         // must still be the 200 of the final head.
         connection.send("HTTP/1.1 100 Continue\r\nHTTP/1.1 404 Gone: x\r\n\r\n") &&
             connection.reply({200, {}, "after"});
       },
       true, Outcome::ok, 200, "after"},
      {"reset before any answer", test::hang_up(), true, Outcome::request_error, 0, ""},
      {"body shorter than its length",
       test::paced_body(200, {{"Content-Length", "100"}}, {{0ms, "short"}}), true,
       Outcome::request_error, 200, ""},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh server through get_page, so no state from one row reaches the next.
    const HttpResponse response = get_page(c.handler, kTestLimits, c.fail_on_error_status);
    // Outcomes are compared by name so that a mismatch prints both names, with the error text
    // streamed after.
    EXPECT_STREQ(name(response.outcome), name(c.outcome)) << response.error;
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    // content_type is checked only when the body was taken; error rows leave it unchecked.
    if (c.outcome == Outcome::ok) {
      EXPECT_EQ(response.content_type, c.content_type);
    }
  }
}

struct RedirectCase {
  const char* name;
  // Each row of these cases asks for /old first, then follows location; an empty paths_requested
  // disables the checks of paths and connection count.
  std::string location;  // "@" stands for the server's origin, "ftp@" for its ftp:// twin
  Outcome outcome;
  std::vector<std::string> paths_requested;
};

// Every row runs once per redirect status, 5 statuses × 6 rows = 30 runs, each with its own
// server.
TEST(HttpGet, FollowsRedirectsOnlyToHttpAndHttps) {
  const std::vector<RedirectCase> cases = {
      {"relative 302", "/new", Outcome::ok, {"/old", "/new"}},
      {"absolute 302", "@/new", Outcome::ok, {"/old", "/new"}},
      {"two steps", "/middle", Outcome::ok, {"/old", "/middle", "/new"}},
      {"loop", "/old", Outcome::request_error, {}},
      {"to ftp", "ftp@/x", Outcome::request_error, {"/old"}},
      {"to file", "file:///etc/hostname", Outcome::request_error, {"/old"}},
  };
  for (int status : {301, 302, 303, 307, 308}) {
    for (const RedirectCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(status));
      TestHttpServer server;
      std::string location = c.location;
      // "@/new" becomes server.url("/new"), an absolute address on the same server.
      if (location[0] == '@') location = server.url(location.substr(1));
      if (location.rfind("ftp@", 0) == 0) {
        location = "ftp://127.0.0.1:" + std::to_string(server.port()) + location.substr(4);
      }
      // /middle hops on to /new, so "two steps" gives three requests; "loop" points /old at
      // itself.
      server.on("/old", test::redirect(location, status));
      server.on("/middle", test::redirect("/new", status));
      server.on("/new", HttpReply{200, {}, "new page"});
      const HttpResponse response = http_get(server.url("/old"), "Velmora/1.0", kTestLimits, true);
      EXPECT_STREQ(name(response.outcome), name(c.outcome)) << response.error;
      if (c.outcome == Outcome::ok) {
        EXPECT_EQ(response.body, "new page");
      }
      // The loop row has no expected paths, so how many hops happen before the loop is refused is
      // left unchecked.
      if (!c.paths_requested.empty()) {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) paths.push_back(request.path());
        EXPECT_EQ(paths, c.paths_requested);
        // One connection per request: nothing went out for a refused redirect.
        EXPECT_EQ(server.connection_count(), c.paths_requested.size());
      }
    }
  }
}

// Every address lacks an http or https scheme: bare host, ftp, gopher, file, empty,
// scheme-relative and the look-alike "httpx"; each must fail with an empty body.
TEST(HttpGet, SendsNothingForOtherSchemes) {
  TestHttpServer server;
  server.on("/page", HttpReply{200, {}, "page"});
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  for (const std::string& address :
       {host + "/page", "ftp://" + host + "/page", "gopher://" + host + "/page",
        std::string("file:///etc/hostname"), std::string(""), "//" + host + "/page",
        "httpx://" + host + "/page"}) {
    SCOPED_TRACE(address);
    const HttpResponse response = http_get(address, "Velmora/1.0", kTestLimits, true);
    EXPECT_STREQ(name(response.outcome), "request_error");
    EXPECT_TRUE(response.body.empty());
  }
  // Checked once after all seven addresses, so a single connection attempt by any of them fails
  // the test.
  EXPECT_EQ(server.connection_count(), 0u);

  // The scheme is matched in any letter case.
  const HttpResponse upper = http_get("HTTP://" + host + "/page", "Velmora/1.0", kTestLimits, true);
  // An uppercase HTTP scheme reaches the same server and gets its body.
  EXPECT_EQ(upper.body, "page") << upper.error;
}

TEST(HttpGet, RefusedConnectionIsARequestError) {
  std::string address;
  {
    // The server is destroyed at the end of this block, so address names a port where nothing
    // listens any more.
    TestHttpServer server;
    address = server.url("/page");
  }
  const HttpResponse response = http_get(address, "Velmora/1.0", kTestLimits, true);
  EXPECT_STREQ(name(response.outcome), "request_error");
}

// A 200 head sent line by line: the status line, each of `lines`, then the end of the
// head and no body, so that no body byte ever tests a limit.
HttpHandler paced_head(std::vector<test::HttpPiece> lines) {
  // The status line goes in front and "Content-Length: 0" plus the blank line go last, both with
  // no delay, while each of `lines` keeps its own delay.
  lines.insert(lines.begin(), {0ms, "HTTP/1.1 200 OK\r\n"});
  lines.push_back({0ms, "Content-Length: 0\r\n\r\n"});
  return test::paced_bytes(lines);
}

std::vector<test::HttpPiece> with_final_reply(std::vector<test::HttpPiece> pieces) {
  // A complete 200 head with an empty body after all pieces, so a run of interim heads does end;
  // only a limit can stop it earlier.
  pieces.push_back({0ms, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
  return pieces;
}

// A gzip header, then `count` empty blocks 100 ms apart; the stream is never finished.
std::vector<test::HttpPiece> empty_gzip_blocks(std::size_t count) {
  // The header goes first with no delay, then `count` empty blocks each 100 ms after the last;
  // with count 40 they span 40 × 100 ms = 4 s.
  std::vector<test::HttpPiece> pieces{{0ms, test::gzip_header()}};
  const auto blocks = test::repeated({100ms, test::gzip_empty_block()}, count);
  pieces.insert(pieces.end(), blocks.begin(), blocks.end());
  return pieces;
}

// In these rows, as their names show, the second limit bounds a silence and the third bounds the
// whole download; a silence ends in request_error, the total limit in time_limit.
struct LimitCase {
  const char* name;
  HttpHandler handler;
  FetchLimits limits;
  Outcome outcome;
  std::string body;
};

TEST(HttpGet, IdleAndTotalLimits) {
  const std::vector<LimitCase> cases = {
      {"never answers",
       test::never_answer(),
       {2'000ms, 300ms, 60'000ms},
       Outcome::request_error,
       ""},
      {"silent in the middle of the body",
       test::paced_body(200, {{"Content-Length", "10"}}, {{0ms, "12345"}}, true),
       {2'000ms, 300ms, 60'000ms},
       Outcome::request_error,
       ""},
      {"short pauses keep it going",
       test::paced_body(200, {{"Content-Length", "3"}}, {{50ms, "a"}, {50ms, "b"}, {50ms, "c"}}),
       {10'000ms, 10'000ms, 60'000ms},
       Outcome::ok,
       "abc"},
      {"body still arriving after the total limit",
       test::endless_body(200, {}, 20ms),
       {2'000ms, 2'000ms, 300ms},
       Outcome::time_limit,
       ""},
      {"last piece completes the body after the total limit",
       test::paced_body(200, {{"Content-Length", "6"}}, {{0ms, "abc"}, {500ms, "def"}}),
       {2'000ms, 2'000ms, 300ms},
       Outcome::time_limit,
       ""},
      {"slow head counts towards the total limit",
       test::respond({200, {}, "late"}, 500ms),
       {2'000ms, 2'000ms, 300ms},
       Outcome::time_limit,
       ""},
      {"a head that comes after the total limit, with an empty body",
       test::respond({200, {}, ""}, 500ms),
       {2'000ms, 2'000ms, 300ms},
       Outcome::time_limit,
       ""},
      // Whatever keeps arriving, the total limit ends it; the server would go on for 4 s.
      {"a header line every 100 ms",
       paced_head(test::repeated({100ms, "X-Pad: 1\r\n"}, 40)),
       {2'000ms, 1'000ms, 500ms},
       Outcome::time_limit,
       ""},
      {"an interim response every 100 ms",
       test::paced_bytes(with_final_reply(
           test::repeated({100ms, "HTTP/1.1 100 Continue\r\n\r\n"}, 40))),
       {2'000ms, 1'000ms, 500ms},
       Outcome::time_limit,
       ""},
      {"gzip blocks that inflate to nothing, every 100 ms",
       test::paced_body(200, {{"Content-Encoding", "gzip"}}, empty_gzip_blocks(40)),
       {2'000ms, 1'000ms, 500ms},
       Outcome::time_limit,
       ""},
      // 4 s of them in all, against a silence of 2 s, each 100 ms after the last.
      {"gzip blocks that inflate to nothing keep a silence from ending it",
       test::paced_body(200, {{"Content-Encoding", "gzip"}}, empty_gzip_blocks(40)),
       {10'000ms, 2'000ms, 60'000ms},
       Outcome::ok,
       ""},
  };
  // Each row gets its own server so its single request can be counted.
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.on("/page", c.handler);
    const HttpResponse response = http_get(server.url("/page"), "Velmora/1.0", c.limits, true);
    EXPECT_STREQ(name(response.outcome), name(c.outcome)) << response.error;
    EXPECT_EQ(response.body, c.body);
    // Exactly one request per row: a limit ends the call without any retry.
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

struct SizeCase {
  const char* name;
  HttpHandler handler;
  bool fail_on_error_status;
  Outcome outcome;
  std::string body;
  // Rows that leave error empty check the outcome, body and too_large only.
  std::string error = "";  // "": no check
};

// The body is bounded after content decoding, and a head line as libcurl bounds it; both
// are refused at once, whatever the server would still send.
TEST(HttpGet, RefusesResponsesTooLargeToTake) {
  // 64 * 1024 = 65536 bytes, the 64 KiB named in the expected error texts.
  constexpr std::size_t kBound = 64 * 1024;
  FetchLimits limits = kTestLimits;
  limits.max_body = kBound;
  // Inflates to 16 × 65536 = 1,048,576 bytes of '0'.
  const std::string gzip_bomb = test::gzip_repeated('0', 16 * kBound);
  // Must be under 65536 / 8 = 8192 bytes on the wire, so its refusal can only come from the
  // inflated size; ASSERT stops the test if the helper does not compress that far.
  ASSERT_LT(gzip_bomb.size(), kBound / 8);  // small on the wire, 16 times the bound inflated
  const std::vector<SizeCase> cases = {
      {"body of exactly the bound", test::respond({200, {}, std::string(kBound, 'x')}), true,
       Outcome::ok, std::string(kBound, 'x')},
      {"one byte more", test::respond({200, {}, std::string(kBound + 1, 'x')}), true,
       Outcome::request_error, "", "the page is larger than 64 KiB"},
      {"endless body", test::endless_body(200), true, Outcome::request_error, "",
       "the page is larger than 64 KiB"},
      {"endless error page read for its source", test::endless_body(404), false,
       Outcome::request_error, ""},
      {"gzip under the bound once inflated",
       test::respond({200, {{"Content-Encoding", "gzip"}}, test::gzip_repeated('0', kBound)}), true,
       Outcome::ok, std::string(kBound, '0')},
      {"gzip over the bound once inflated",
       test::respond({200, {{"Content-Encoding", "gzip"}}, gzip_bomb}), true,
       Outcome::request_error, ""},
      {"a 1 MB header line",
       test::paced_bytes({{0ms, "HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') +
                                    "\r\nContent-Length: 2\r\n\r\nok"}}),
       true, Outcome::request_error, "", "a header line of the response is too large"},
      {"a 1 MB status line",
       test::paced_bytes({{0ms, "HTTP/1.1 200 " + std::string(1 << 20, 'a') + "\r\n\r\n"}}), true,
       Outcome::request_error, "", "a header line of the response is too large"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse response = get_page(c.handler, limits, c.fail_on_error_status);
    EXPECT_STREQ(name(response.outcome), name(c.outcome)) << response.error;
    EXPECT_EQ(response.body, c.body);
    // too_large must be set on every refused row here, the endless 404 and the gzip bomb included,
    // and clear on each row that succeeds.
    EXPECT_EQ(response.too_large, c.outcome != Outcome::ok);
    if (!c.error.empty()) {
      EXPECT_EQ(response.error, c.error);
    }
  }
}

TEST(HttpGet, SendsTheUserAgentExactly) {
  // Blanks, a semicolon, a colon and the empty string must each arrive unchanged as exactly one
  // User-Agent header.
  const std::vector<std::string> agents_sent = {
      "Velmora/1.0", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15",
      "two  blanks;and: a colon", ""};
  for (const std::string& agent : agents_sent) {
    SCOPED_TRACE(agent);
    TestHttpServer server;
    server.on("/page", HttpReply{200, {}, "page"});
    const HttpResponse response = http_get(server.url("/page"), agent, kTestLimits, true);
    EXPECT_STREQ(name(response.outcome), "ok") << response.error;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> agents;
    // Collecting every header of that name makes a missing or repeated User-Agent fail the
    // comparison; the name is matched with this exact spelling.
    for (const auto& [header, value] : requests[0].headers) {
      if (header == "User-Agent") agents.push_back(value);
    }
    EXPECT_EQ(agents, std::vector<std::string>{agent});
    EXPECT_EQ(requests[0].method, "GET");
  }
}

TEST(HttpGet, UserAgentWithALineBreakSendsNothing) {
  TestHttpServer server;
  server.on("/page", HttpReply{200, {}, "page"});
  // The explicit length 3 keeps the NUL, which a plain literal would end at.
  const std::vector<std::string> agents = {"Velmora\r\nX-Injected: 1", "a\nb",
                                           std::string("a\0b", 3)};
  // CR LF, a bare LF and a NUL must each be refused before anything is sent.
  for (const std::string& agent : agents) {
    const HttpResponse response = http_get(server.url("/page"), agent, kTestLimits, true);
    EXPECT_STREQ(name(response.outcome), "request_error");
  }
  // One server serves all three agents, so zero counts connections over all of them.
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST(HttpGet, RequotesTheAddress) {
  // Each pair maps the path as typed to the target expected on the wire: spaces and non-ASCII
  // bytes become percent-encoded, %7E becomes ~, and the query is encoded too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a b", "/a%20b"},
      {"/\xC3\xBC", "/%C3%BC"},
      {"/%7Euser", "/~user"},
      {"/x?q=a b", "/x?q=a%20b"},
  };
  for (const auto& [typed, sent] : cases) {
    SCOPED_TRACE(typed);
    TestHttpServer server;
    // No handler is registered and the result is ignored; only the target of the one request is
    // checked.
    http_get(server.url(typed), "Velmora/1.0", kTestLimits, false);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, sent);
  }
}

// Eight threads fetch eight paths at once; each body must match its own index, so a response
// reaching the wrong call would show.
TEST(HttpGet, ConcurrentCallsShareNothing) {
  TestHttpServer server;
  constexpr int kCalls = 8;
  for (int i = 0; i < kCalls; ++i) {
    server.on("/p" + std::to_string(i), HttpReply{200, {}, "body " + std::to_string(i)});
  }
  // Sized before any thread starts, so each thread writes only its own element and the vector
  // never reallocates.
  std::vector<std::string> bodies(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    // i is captured by value so each thread keeps its own index while the loop goes on.
    threads.emplace_back([&, i] {
      bodies[i] =
          http_get(server.url("/p" + std::to_string(i)), "Velmora/1.0", kTestLimits, true).body;
    });
  }
  // All threads are joined before bodies are read.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(bodies[i], "body " + std::to_string(i));
}

struct PageCase {
  const char* name;
  std::string path;  // "" for an address without a scheme
  HttpHandler handler;
  FetchLimits limits;
  // nullopt content means the fetch failed; the optional fourth limit, set to 100'000 below,
  // bounds the body.
  std::optional<std::string> content;
  std::optional<double> seconds;  // none: more than 0
  std::string report = "";        // on standard error, "@" standing for the address
};

// Failures report 0 seconds, except the time limit, which reports the total limit, 250 ms as 0.25;
// every row queues exactly the one status message.
TEST(FetchPage, ResultsAndTheOneStatusMessage) {
  const std::vector<PageCase> cases = {
      {"success", "/page", test::respond({200, {}, "<p>x</p>"}), kTestLimits, "<p>x</p>",
       std::nullopt},
      {"empty body is a success", "/page", test::respond({200, {}, ""}), kTestLimits, "",
       std::nullopt},
      {"error status", "/page", test::endless_body(404), kTestLimits, std::nullopt, 0.0},
      {"no scheme", "", test::never_answer(), kTestLimits, std::nullopt, 0.0},
      {"time limit gives the limit in seconds",
       "/page",
       test::endless_body(200, {}, 20ms),
       {2'000ms, 2'000ms, 250ms},
       std::nullopt,
       0.25},
      {"too large a body fails as a request error does, with one line that says why",
       "/page",
       test::endless_body(200),
       {2'000ms, 2'000ms, 3'000ms, 100'000},
       std::nullopt,
       0.0,
       "velmora: @: the page is larger than 100000 bytes\n"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Captured before the call so that the report line lands in the capture that GetCapturedStderr
    // reads and ends below.
    testing::internal::CaptureStderr();
    TestHttpServer server;
    server.on("/page", c.handler);
    MessageQueue queue;
    const std::string address = c.path.empty()
                                    ? "127.0.0.1:" + std::to_string(server.port()) + "/page"
                                    : server.url(c.path);
    const FetchResult result = fetch_page(address, "Velmora/1.0", queue, c.limits);
    EXPECT_EQ(result.content, c.content);
    if (c.seconds) {
      // Compared exactly; 0.25 and 0.0 are exact doubles.
      EXPECT_EQ(result.seconds, *c.seconds);
    } else {
      EXPECT_GT(result.seconds, 0.0);
    }
    std::vector<std::string> statuses;
    // Drains the queue; any message that is not a StatusMessage fails the row.
    while (auto message = queue.try_get()) {
      ASSERT_TRUE(std::holds_alternative<StatusMessage>(*message));
      statuses.push_back(std::get<StatusMessage>(*message).text);
    }
    EXPECT_EQ(statuses, std::vector<std::string>{"1/3 Downloading Webpage Data..."});
    std::string report = c.report;
    // The first '@' is replaced by the address actually fetched.
    if (const std::size_t at = report.find('@'); at != std::string::npos) {
      report.replace(at, 1, address);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), report);
  }
}

}  // namespace
}  // namespace velmora
