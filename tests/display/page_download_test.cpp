// Hostile servers through the real main window: every load ends by itself with the
// browser's own message, however the response misbehaves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/display/support/harness.h"
#include "tests/support/gzip.h"
#include "tests/support/http_server.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBodyBound = 256 * 1024;
constexpr std::size_t kViewBound = 4 << 20;

struct HostileCase {
  const char* name;
  HttpHandler handler;
  std::string report;  // what standard error gets, "@" standing for the address
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

std::vector<HttpPiece> then(std::vector<HttpPiece> pieces, HttpPiece last) {
  pieces.push_back(std::move(last));
  return pieces;
}

std::vector<HttpPiece> after(HttpPiece first, const std::vector<HttpPiece>& pieces) {
  std::vector<HttpPiece> all{std::move(first)};
  all.insert(all.end(), pieces.begin(), pieces.end());
  return all;
}

std::string repeated_text(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string many_links(std::size_t count) {
  std::string html;
  for (std::size_t i = 0; i < count; ++i) html += "<a href=/" + std::to_string(i) + ">" + std::to_string(i) + "</a>";
  return html;
}

// Each of these would go on for 6 s or more, against a total limit of 1 s, or take
// many times the body or view bound.
std::vector<HostileCase> hostile_cases() {
  const std::string big_line(1 << 20, 'a');
  return {
      {"gzip_bomb",
       respond({200, {{"Content-Encoding", "gzip"}}, gzip_repeated('0', 16 * kBodyBound)}),
       "velmora: @: the page is larger than 256 KiB\n"},
      {"endless_body", endless_body(200), "velmora: @: the page is larger than 256 KiB\n"},
      {"header_line_every_100ms",
       paced_bytes(after({0ms, "HTTP/1.1 200 OK\r\n"},
                         then(repeated({100ms, "X-Pad: 1\r\n"}, 60), {0ms, "Content-Length: 0\r\n\r\n"}))),
       ""},
      {"interim_response_every_100ms",
       paced_bytes(then(repeated({100ms, "HTTP/1.1 100 Continue\r\n\r\n"}, 60),
                        {0ms, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"})),
       ""},
      {"empty_gzip_blocks_every_100ms",
       paced_body(200, {{"Content-Encoding", "gzip"}},
                  after({0ms, gzip_header()}, repeated({100ms, gzip_empty_block()}, 60))),
       ""},
      // Small bodies that become a view many times their size: a line per byte or
      // two, a marker per tag, a link run per link.
      {"short_lines", respond({200, {}, repeated_text("a<b>", 60'000)}),
       "velmora: @: the page's text is too large to show (more than 4 MiB of view)\n"},
      {"images", respond({200, {}, repeated_text("<img>", 50'000)}),
       "velmora: @: the page's text is too large to show (more than 4 MiB of view)\n"},
      {"many_links", respond({200, {}, many_links(8'000)}),
       "velmora: @: the page's text is too large to show (more than 4 MiB of view)\n"},
      {"header_line_of_1MB",
       paced_bytes({{0ms, "HTTP/1.1 200 OK\r\nX-Big: " + big_line + "\r\nContent-Length: 2\r\n\r\nok"}}),
       "velmora: @: a header line of the response is too large\n"},
  };
}

class HostileServerTest : public DisplayTest, public testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    BrowserOptions options = test_options();
    options.fetch_limits = FetchLimits{2'000ms, 1'000ms, 1'000ms, kBodyBound, kViewBound};
    make_browser(options);
    wait_for_start_page();
  }

  TestHttpServer server;
};

TEST_P(HostileServerTest, LoadEndsWithTheBrowsersMessage) {
  const HostileCase& c = GetParam();
  server.on("/page", c.handler);
  const std::string url = server.url("/page");
  testing::internal::CaptureStderr();
  browser->display_page(url);
  const std::string message = "Could not get the webpage: " + url + ". Did you type it correctly?";
  // The limits end it long before the server would stop.
  EXPECT_TRUE(pump_until([&] { return view_text() == message && browser->queue().empty(); }, 5s))
      << view_text();
  std::string report = c.report;
  if (const std::size_t at = report.find('@'); at != std::string::npos) report.replace(at, 1, url);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), report);
  EXPECT_EQ(server.requests().size(), 1u);

  // The browser goes on as before.
  server.on("/next", HttpReply{200, {}, "<p>next page</p>"});
  browser->display_page(server.url("/next"));
  EXPECT_TRUE(pump_until([&] { return view_text() == "next page"; })) << view_text();
}

INSTANTIATE_TEST_SUITE_P(Responses, HostileServerTest, testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmora::test
