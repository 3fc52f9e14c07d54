// One HTTP or HTTPS GET per call on a libcurl handle of its own, with the silence and the
// duration of the download bounded by our own clock.
#include "core/logic/fetch.h"

#include <curl/curl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/logic/ascii.h"
#include "core/logic/url.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init is not thread-safe, so it runs exactly once, before any handle exists.
void ensure_curl_initialized() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii::to_lower(x) == ascii::to_lower(y);
         });
}

std::string_view trim(std::string_view text) { return ascii::trim(text, ascii::is_space); }

// A decimal number of digits alone, or none when it is empty, holds anything else or
// does not fit.
std::optional<std::size_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::size_t>(c - '0');
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A header value that would split the request into more lines than we meant to send.
bool breaks_header(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What the callbacks of one transfer see and decide; all of them run on the calling thread,
// inside curl_multi_perform.
struct Transfer {
  Transfer(CURL* handle, const FetchLimits& fetch_limits, bool fail_on_error)
      : easy(handle), limits(fetch_limits), fail_on_error_status(fail_on_error) {}

  CURL* easy;
  const FetchLimits& limits;
  bool fail_on_error_status;
  Clock::time_point start = Clock::now();
  Clock::time_point last_data = start;
  bool waiting_for_data = false;  // a request is on its way; until then the connect limit rules
  bool head_done = false;  // the current response's header block has ended
  bool head_start = true;  // the next header line is the first of a head: its status line
  bool body_started = false;  // body bytes came: header lines from now on are trailers
  long status = 0;
  std::string content_type;
  // The current response's Content-Length, when it gave one that can be read.
  std::optional<std::size_t> content_length;
  std::string body;
  bool error_status = false;
  bool time_limit = false;
  bool body_too_large = false;
  std::exception_ptr failure;  // an exception may not cross libcurl's C frames

  // The status of the latest response, as libcurl read it from its status line
  // (three digits, or 0 before any).
  long response_code() const {
    long code = 0;
    return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK ? code : 0;
  }

  // A wait for the server starts: the idle limit counts from here.
  void start_wait() {
    waiting_for_data = true;
    last_data = Clock::now();
  }

  // Bytes came in, of whatever kind: the silence ends, and the total limit is tested
  // here and only here, so it never cuts a wait short. False once it has run out.
  bool arrived() {
    last_data = Clock::now();
    if (last_data - start > limits.total) time_limit = true;
    return !time_limit;
  }
};

// Called once a connection is ready, right before each request (also after a redirect).
int on_request(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->start_wait();
  return CURL_PREREQFUNC_OK;
}

// Every header line of every response, redirects and interim 1xx responses included,
// and the trailers of a chunked body.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (!transfer.arrived()) return 0;
  try {
    const std::string_view line(data, bytes);
    const bool first_line = std::exchange(transfer.head_start, false);
    if (first_line && !transfer.body_started && line.substr(0, 5) == "HTTP/") {
      // A new response starts; whatever an earlier one left behind is not ours. Only
      // the first line of a head is its status line: later lines of the same shape are
      // headers a server may send as it likes, and the status is libcurl's own reading.
      transfer.head_done = false;
      transfer.content_type.clear();
      transfer.content_length.reset();
      transfer.body.clear();
    } else if (trim(line).empty()) {
      transfer.head_done = true;
      transfer.head_start = true;
      transfer.status = transfer.response_code();
      // Only a final response gets here with 400..599: 1xx and followed 3xx do not.
      if (transfer.fail_on_error_status && transfer.status >= 400 && transfer.status <= 599) {
        transfer.error_status = true;
        return 0;
      }
    } else if (!transfer.head_done) {
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        const std::string_view name = trim(line.substr(0, colon));
        if (iequals(name, "Content-Type")) transfer.content_type = std::string(trim(line.substr(colon + 1)));
        if (iequals(name, "Content-Length")) transfer.content_length = decimal(trim(line.substr(colon + 1)));
      }
    }
  } catch (...) {
    transfer.failure = std::current_exception();
    return 0;
  }
  return bytes;
}

// Asks the system to back a large buffer that is about to be filled with huge
// pages where it can: taking memory from it page by page is, for a page of
// megabytes, a good part of the download's time. Only a hint; nothing changes
// where it is not taken.
void prefer_huge_pages(char* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// One piece of the (decoded) body.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // A piece that completes the body past the time limit still loses the whole body.
  if (!transfer.arrived()) return 0;
  // Refused before it is kept, so a body that inflates without end costs no more
  // than the bound.
  if (bytes > transfer.limits.max_body - transfer.body.size()) {
    transfer.body_too_large = true;
    return 0;
  }
  transfer.body_started = true;
  try {
    // The announced size is taken at once, so that growing the body never holds it
    // twice; never more than the bound, whatever the server announces. A body that
    // content decoding makes larger grows past it as usual.
    if (transfer.body.empty() && transfer.content_length) {
      transfer.body.reserve(std::min(*transfer.content_length, transfer.limits.max_body));
      prefer_huge_pages(transfer.body.data(), transfer.body.capacity());
    }
    transfer.body.append(data, bytes);
  } catch (...) {
    transfer.failure = std::current_exception();
    return 0;
  }
  return bytes;
}

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The multi handle only exists to let us wake up on our own deadline: the easy interface
// checks on a silent connection about once a second, too coarse for the idle limit.
struct Attached {
  CURLM* multi;
  CURL* easy;
  Attached(CURLM* m, CURL* e) : multi(m), easy(e) { curl_multi_add_handle(multi, easy); }
  ~Attached() { curl_multi_remove_handle(multi, easy); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;
};

HttpResponse request_error(std::string error, long status = 0) {
  HttpResponse response;
  response.outcome = HttpResponse::Outcome::request_error;
  response.status = status;
  response.error = std::move(error);
  return response;
}

HttpResponse too_large(std::string error, long status) {
  HttpResponse response = request_error(std::move(error), status);
  response.too_large = true;
  return response;
}

// libcurl refuses a header line longer than it can hold with its code for running out of
// memory (a code of its own from 8.6 on); before the head has ended nothing else of ours
// allocates in it.
bool header_line_too_large(CURLcode result, const Transfer& transfer) {
#if CURL_AT_LEAST_VERSION(8, 6, 0)
  if (result == CURLE_TOO_LARGE) return true;
#endif
  return result == CURLE_OUT_OF_MEMORY && !transfer.head_done;
}

int poll_wait_ms(const Transfer& transfer) {
  constexpr int kLongest = 1000;
  if (!transfer.waiting_for_data) return kLongest;
  const auto left = transfer.last_data + transfer.limits.idle - Clock::now();
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count() + 1;
  return static_cast<int>(std::clamp<long long>(ms, 1, kLongest));
}

}  // namespace

HttpResponse http_get(std::string_view url, const std::string& user_agent,
                      const FetchLimits& limits, bool fail_on_error_status) {
  // libcurl would guess "http://" for an address without a scheme; we send nothing instead.
  if (!has_http_scheme(url)) return request_error("only http and https addresses can be loaded");
  if (breaks_header(user_agent)) return request_error("the User-Agent holds a line break or NUL");
  ensure_curl_initialized();

  const std::string address = requote_address(url);
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  if (!easy || !multi) return request_error("libcurl could not make a handle");

  // "User-Agent:" with nothing after it would remove the header; ";" sends it empty.
  const std::string agent_line =
      user_agent.empty() ? std::string("User-Agent;") : "User-Agent: " + user_agent;
  std::unique_ptr<curl_slist, ListCleanup> headers(curl_slist_append(nullptr, agent_line.c_str()));
  if (!headers) return request_error("libcurl could not build the request");

  Transfer transfer(easy.get(), limits, fail_on_error_status);
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 30L);
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // signals and threads do not mix
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 8192L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &on_request);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  CURLcode result = CURLE_OK;
  bool idle_expired = false;
  {
    Attached attached(multi.get(), handle);
    curl_off_t raw_bytes = 0;  // body bytes off the wire, before any content decoding
    for (;;) {
      int running = 0;
      CURLMcode code = curl_multi_perform(multi.get(), &running);
      if (code != CURLM_OK) return request_error(curl_multi_strerror(code));

      // Compressed bytes that decode to nothing yet still end a silence, and count
      // against the total limit like any other bytes, the last ones of a body included.
      curl_off_t now_bytes = 0;
      if (curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &now_bytes) == CURLE_OK &&
          now_bytes != raw_bytes) {
        raw_bytes = now_bytes;
        transfer.arrived();
      }
      if (running == 0 || transfer.time_limit) break;
      if (transfer.waiting_for_data && Clock::now() - transfer.last_data > limits.idle) {
        idle_expired = true;
        break;
      }
      code = curl_multi_poll(multi.get(), nullptr, 0, poll_wait_ms(transfer), nullptr);
      if (code != CURLM_OK) return request_error(curl_multi_strerror(code));
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
  }

  if (transfer.failure) std::rethrow_exception(transfer.failure);
  transfer.status = transfer.response_code();
  if (transfer.time_limit) {
    HttpResponse response;
    response.outcome = HttpResponse::Outcome::time_limit;
    response.status = transfer.status;
    response.content_type = std::move(transfer.content_type);
    response.error = "download took too long";
    return response;
  }
  if (transfer.error_status) {
    return request_error("HTTP status " + std::to_string(transfer.status), transfer.status);
  }
  if (transfer.body_too_large) {
    return too_large("the page is larger than " + size_text(limits.max_body), transfer.status);
  }
  if (idle_expired) {
    return request_error("no data for " + std::to_string(limits.idle.count()) + " ms",
                         transfer.status);
  }
  if (result != CURLE_OK && header_line_too_large(result, transfer)) {
    return too_large("a header line of the response is too large", transfer.status);
  }
  if (result != CURLE_OK) {
    return request_error(error_text[0] != '\0' ? error_text : curl_easy_strerror(result),
                         transfer.status);
  }

  HttpResponse response;
  response.outcome = HttpResponse::Outcome::ok;
  response.status = transfer.status;
  response.body = std::move(transfer.body);
  response.content_type = std::move(transfer.content_type);
  return response;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

FetchResult fetch_page(std::string_view url, const std::string& user_agent, MessageQueue& queue,
                       const FetchLimits& limits) {
  queue.post_status("1/3 Downloading Webpage Data...");
  // A steady clock, so that a change of the system clock cannot make a download take
  // negative time.
  const auto start = Clock::now();
  HttpResponse response = http_get(url, user_agent, limits, true);
  const auto end = Clock::now();
  if (response.too_large) {
    // The view only says that the page could not be got; this says why.
    std::fprintf(stderr, "velmora: %.*s: %s\n", static_cast<int>(url.size()), url.data(),
                 response.error.c_str());
    std::fflush(stderr);
  }
  switch (response.outcome) {
    case HttpResponse::Outcome::ok:
      return {std::move(response.body), std::chrono::duration<double>(end - start).count()};
    case HttpResponse::Outcome::time_limit:
      // The limit itself rather than the time taken: 30 with the page-load limits.
      return {std::nullopt, std::chrono::duration<double>(limits.total).count()};
    case HttpResponse::Outcome::request_error:
      break;
  }
  return {std::nullopt, 0};
}

}  // namespace velmora
