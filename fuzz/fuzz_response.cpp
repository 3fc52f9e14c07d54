// Raw bytes as a server's whole response, sent from a loopback server of the target's own
// to the load worker: every input ends in one of the browser's outcomes (a page within
// the view bound, or one of its messages), within the time limits, whatever the status
// line, headers, encodings and body hold.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "core/logic/load_worker.h"
#include "fuzz/fuzz_support.h"

using namespace velmora;
using namespace velmora::fuzz;
using namespace std::chrono_literals;

namespace {

constexpr FetchLimits kLimits{1'000ms, 500ms, 1'000ms, std::size_t{1} << 20, std::size_t{4} << 20};
constexpr std::chrono::milliseconds kParseLimit{2'000};

// Waits up to `ms` for `fd` to be readable.
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Listens on 127.0.0.1 for as long as the run lasts; while an input is being tried,
// answers every connection (a redirect makes more) with the input's bytes, after the
// request's head, and then closes it.
class RawServer {
 public:
  RawServer() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    require(m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(m_fd, 64) == 0 &&
                getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0,
            "the loopback server listens");
    m_port = ntohs(address.sin_port);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/page"; }

  // Serves `response` on a thread of its own until the returned guard goes.
  struct Serving {
    RawServer& server;
    std::atomic<bool> stop{false};
    std::thread thread;
    Serving(RawServer& s, std::string_view response) : server(s), thread([this, response] { server.serve(response, stop); }) {}
    ~Serving() {
      stop = true;
      thread.join();
    }
  };

 private:
  void serve(std::string_view response, const std::atomic<bool>& stop) {
    while (!stop) {
      if (!readable(m_fd, 10)) continue;
      const int connection = accept(m_fd, nullptr, nullptr);
      if (connection < 0) continue;
      // The request's head, or what comes of it in a short while.
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos && readable(connection, 200)) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      for (std::size_t sent = 0; sent < response.size();) {
        const ssize_t n = send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      shutdown(connection, SHUT_WR);
      close(connection);
    }
  }

  int m_fd = -1;
  std::uint16_t m_port = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RawServer server;
  const std::string_view response = as_text(data, size);
  LoadContext context;
  context.fetch_limits = kLimits;
  context.parse_limit = kParseLimit;
  const std::string url = server.url();
  const auto start = std::chrono::steady_clock::now();
  {
    RawServer::Serving serving(server, response);
    LoadRequest request;
    request.writes_address_bar = false;  // there is no address bar to write to
    fetch_and_parse(context, url, request);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // The download's limits and the parse limit, with room for a busy machine.
  require(took < kLimits.total + kLimits.connect + kParseLimit + 3s, "the load ends within its limits");

  int outcomes = 0;
  while (std::optional<Message> message = context.queue.try_get()) {
    if (std::holds_alternative<StatusMessage>(*message)) {
      require(outcomes == 0, "no status follows the outcome");
      continue;
    }
    ++outcomes;
    if (const auto* error = std::get_if<ErrorMessage>(&*message)) {
      require(error->text == "Could not get the webpage: " + url + ". Did you type it correctly?" ||
                  error->text == "Process timed out: Could not get website text.",
              "a failed load ends in one of the browser's messages");
    } else {
      const auto& content = std::get<PageContent>(*message);
      require(content.formatted_text.size() <= kLimits.max_view, "the wrapped text is within the view bound");
      require(content.prepared.view.text.size() <= kLimits.max_view, "the view is within the view bound");
      require(is_utf8(content.prepared.view.text), "the view is UTF-8");
    }
  }
  require(outcomes == 1, "every load ends in exactly one outcome");
  return 0;
}
