// Downloads over HTTP and HTTPS with libcurl, under the page-load time limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/logic/message_queue.h"

namespace velmora {

struct FetchLimits {
  std::chrono::milliseconds connect{10'000};  // to make the connection
  // For each wait for data once connected: from the request, then from the last byte received.
  std::chrono::milliseconds idle{10'000};
  // For the whole download from the start of the request, tested whenever bytes arrive
  // (header lines, interim responses, body bytes before or after content decoding).
  std::chrono::milliseconds total{30'000};
  // The body kept at most, counted after content decoding; a larger one fails the
  // download as soon as it is known to be larger.
  std::size_t max_body = std::size_t{64} << 20;
  // What the body may become: the weight of its text, wrapped lines, view and
  // links (view_bound.h), past which the load fails as a body over max_body
  // does. At this bound, each shape of page that costs the view most renders
  // with the interface thread blocked under a second (bench/display/view_bound_bench.cpp).
  std::size_t max_view = std::size_t{96} << 20;
};

// The limits of a page load; tests hand shorter ones to the same code.
inline constexpr FetchLimits kPageLoadLimits{};

// The outcome of one GET.
struct HttpResponse {
  enum class Outcome { ok, request_error, time_limit };
  Outcome outcome = Outcome::request_error;
  long status = 0;           // final HTTP status, when a response came
  std::string body;          // only for ok
  std::string content_type;  // the final response's Content-Type header
  std::string error;         // what went wrong, for request_error and time_limit
  // A request_error because the response was too large to take: a header line, or
  // the body past FetchLimits::max_body.
  bool too_large = false;
};

// One GET of `url` with `user_agent` as the "User-Agent" header. Only http and
// https go out (also across redirects, which are followed); content encodings
// are decoded and certificates verified. The address is requoted first. When
// `fail_on_error_status` is set, a final status from 400 to 599 is a request
// error and its body is not read. The transfer is given up at once when a limit
// is passed, so memory stays bounded whatever the server sends. Blocks the
// calling thread; any thread. Throws only when this machine cannot carry the
// request out (memory runs out, libcurl cannot start).
HttpResponse http_get(std::string_view url, const std::string& user_agent,
                      const FetchLimits& limits, bool fail_on_error_status);

// "64 MiB", "256 KiB" or "1000 bytes": the largest unit that divides the size, for
// the messages that name a bound.
std::string size_text(std::size_t bytes);

// The download result of a page load: the body, or none on failure, and the
// seconds it took (0 for a request error; for the time limit, the total limit in
// seconds, which is 30 with kPageLoadLimits).
struct FetchResult {
  std::optional<std::string> content;
  double seconds = 0;
};

// Posts "1/3 Downloading Webpage Data..." once, then downloads `url` with
// fail_on_error_status set and returns the download result. A response refused
// as too large also gets one line on standard error that says so.
FetchResult fetch_page(std::string_view url, const std::string& user_agent, MessageQueue& queue,
                       const FetchLimits& limits = kPageLoadLimits);

}  // namespace velmora
