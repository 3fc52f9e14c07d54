// The loopback test server: one accepting thread, one thread per connection, and a stop
// that wakes every blocked read, write and pause.
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace velmora::test {
namespace {

// A head that reaches this size without its blank line makes read_head give up, and the connection
// is closed.
constexpr std::size_t kMaxHead = 64 * 1024;

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Bytes go to tolower as unsigned char, so values above 127 are not passed as negative
           // numbers.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A trailing `\r` is cut as well, so lines split at `\n` from CRLF text lose it.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool has(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return iequals(header.first, name); });
}

// An unknown code still gets a reason phrase, "Status", so the status line keeps its three parts.
const char* reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// The request line and the headers of a head that ends in a blank line.
bool parse_head(std::string_view head, HttpRequest& request) {
  // Lines are split at `\n` and trimmed; a last line with no `\n` is taken whole.
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    lines.push_back(trim(head.substr(0, end)));
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
  }
  if (lines.empty()) return false;
  const std::string_view first = lines.front();
  const std::size_t a = first.find(' ');
  // The request line needs two spaces: "GET /a?b=1 HTTP/1.1" gives a=3 and b=10, so the target is
  // the 6 bytes "/a?b=1" and the version "HTTP/1.1".
  const std::size_t b = a == std::string_view::npos ? a : first.find(' ', a + 1);
  if (b == std::string_view::npos) return false;
  request.method = std::string(first.substr(0, a));
  request.target = std::string(first.substr(a + 1, b - a - 1));
  request.version = std::string(first.substr(b + 1));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(':');
    // Lines without a colon, the blank line that ends the head among them, are skipped.
    if (colon == std::string_view::npos) continue;
    // Duplicate names are all kept, in order; names and values are trimmed.
    request.headers.emplace_back(std::string(trim(lines[i].substr(0, colon))),
                                 std::string(trim(lines[i].substr(colon + 1))));
  }
  return true;
}

// Reads up to the blank line that ends the head; false when the peer or the server gives up.
bool read_head(int fd, std::string& head) {
  char buffer[4096];
  while (head.size() < kMaxHead) {
    // EINTR is retried; a closed peer (0) or any other error ends the read with false.
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(got));
    for (std::string_view end : {std::string_view("\r\n\r\n"), std::string_view("\n\n")}) {
      const std::size_t at = head.find(end);
      if (at != std::string::npos) {
        // Bytes read past the blank line are dropped, so any body the client sent is never seen;
        // `\r\n\r\n` is looked for before `\n\n`.
        head.resize(at + end.size());
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Name matching ignores case and the first match wins; an absent header and an empty one both give
// "", which has_header tells apart.
std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return {};
}

bool HttpRequest::has_header(std::string_view name) const { return has(headers, name); }

// The target up to `?`, or the whole target without one; routes are looked up by this.
std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

HttpReply redirect(std::string location, int status) {
  // The empty body makes reply add "Content-Length: 0".
  return HttpReply{status, {{"Location", std::move(location)}}, ""};
}

bool HttpConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Checked before each chunk, so a stop or a reset ends a long send between writes.
    if (m_fd < 0 || stopping()) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  // With nothing left to send, success still needs the connection not to have been reset.
  return m_fd >= 0;
}

bool HttpConnection::send_head(int status, const HttpHeaders& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  // The server closes each connection after its handler, so every reply says Connection: close
  // unless the handler's headers say otherwise.
  if (!has(headers, "Connection")) head += "Connection: close\r\n";
  head += "\r\n";
  return send(head);
}

bool HttpConnection::reply(const HttpReply& reply) {
  HttpHeaders headers = reply.headers;
  // A Content-Length the handler gave is sent as it stands, even one that does not match the body.
  if (!has(headers, "Content-Length")) {
    headers.emplace_back("Content-Length", std::to_string(reply.body.size()));
  }
  return send_head(reply.status, headers) && send(reply.body);
}

bool HttpConnection::pause(std::chrono::milliseconds pause) {
  std::unique_lock lock(m_server.m_mutex);
  // Waits on the server's condition variable, so stop() cuts the pause short; a zero pause only
  // checks the flag once.
  const bool stopped =
      m_server.m_stopped.wait_for(lock, pause, [this] { return m_server.m_stopping; });
  // False when the server is stopping or the connection was reset, so callers send nothing more.
  return !stopped && m_fd >= 0;
}

void HttpConnection::wait_for_stop() {
  std::unique_lock lock(m_server.m_mutex);
  m_server.m_stopped.wait(lock, [this] { return m_server.m_stopping; });
}

// Does nothing on a connection already reset.
void HttpConnection::reset() {
  if (m_fd < 0) return;
  // Linger on with a zero timeout makes close() send RST instead of FIN; close_connection is told
  // to skip the SHUT_WR that would send FIN first.
  const linger abrupt{1, 0};
  ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
  m_server.close_connection(m_fd, true);
  // Marks the connection closed, so later sends and pauses fail and serve does not close the
  // descriptor a second time.
  m_fd = -1;
}

bool HttpConnection::stopping() const {
  std::lock_guard lock(m_server.m_mutex);
  return m_server.m_stopping;
}

HttpHandler respond(HttpReply reply, std::chrono::milliseconds delay) {
  // Shared, since every request takes a copy of its handler: a large page is then
  // not copied once per request, which would time the server rather than the client.
  return [reply = std::make_shared<const HttpReply>(std::move(reply)), delay](HttpConnection& connection) {
    // A stop during the delay sends nothing.
    if (connection.pause(delay)) connection.reply(*reply);
  };
}

HttpHandler never_answer() {
  // Keeps the connection open with no reply at all until stop() runs.
  return [](HttpConnection& connection) { connection.wait_for_stop(); };
}

HttpHandler hang_up() {
  // The head has been read; the client then sees the connection reset with no reply.
  return [](HttpConnection& connection) { connection.reset(); };
}

std::vector<HttpPiece> repeated(const HttpPiece& piece, std::size_t times) {
  return std::vector<HttpPiece>(times, piece);
}

namespace {

void send_pieces(HttpConnection& connection, const std::vector<HttpPiece>& pieces, bool hang_after) {
  for (const HttpPiece& piece : pieces) {
    // Each piece waits out its pause before its bytes are sent; the first stop or failed send ends
    // the rest.
    if (!connection.pause(piece.pause) || !connection.send(piece.bytes)) return;
  }
  // The connection stays open after the last piece, so a client reading to the end never sees it
  // close.
  if (hang_after) connection.wait_for_stop();
}

}  // namespace

HttpHandler paced_bytes(std::vector<HttpPiece> pieces, bool hang_after) {
  // No head is added: the pieces carry every byte, status line included.
  return [=](HttpConnection& connection) { send_pieces(connection, pieces, hang_after); };
}

HttpHandler paced_body(int status, HttpHeaders headers, std::vector<HttpPiece> pieces,
                       bool hang_after) {
  return [=](HttpConnection& connection) {
    if (connection.send_head(status, headers)) send_pieces(connection, pieces, hang_after);
  };
}

HttpHandler endless_body(int status, HttpHeaders headers, std::chrono::milliseconds interval) {
  return [=](HttpConnection& connection) {
    if (!connection.send_head(status, headers)) return;
    const std::string piece(8192, 'x');
    // 8192 bytes of `x` each interval, until the server stops or a send fails.
    while (connection.pause(interval) && connection.send(piece)) {
    }
  };
}

TestHttpServer::TestHttpServer() {
  m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen_fd < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the system pick a free port, which getsockname then reads back into `address`.
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listen_fd, 64) != 0 ||
      ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(m_wake_fds, O_CLOEXEC) != 0) {
    ::close(m_listen_fd);
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  m_port = ntohs(address.sin_port);
  // Started last, once m_port and the wake pipe are in place.
  m_acceptor = std::thread([this] { accept_loop(); });
}

TestHttpServer::~TestHttpServer() { stop(); }

void TestHttpServer::on(std::string path, HttpReply reply) {
  // Same as a handler built by respond with its default delay.
  on(std::move(path), respond(std::move(reply)));
}

void TestHttpServer::on(std::string path, HttpHandler handler) {
  std::lock_guard lock(m_mutex);
  // A later route for the same path replaces the earlier one; the lock is needed because serve
  // threads read m_routes.
  m_routes[std::move(path)] = std::move(handler);
}

std::string TestHttpServer::url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(target);
}

std::vector<HttpRequest> TestHttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  // A copy of every request whose head was parsed, in the order serve threads recorded them.
  return m_requests;
}

std::size_t TestHttpServer::connection_count() const {
  std::lock_guard lock(m_mutex);
  // Counts every accepted connection, including those whose head could not be read.
  return m_connections;
}

void TestHttpServer::stop() {
  // A second call returns here, since the acceptor was joined the first time.
  if (!m_acceptor.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  // Wakes every pause and wait_for_stop; the pipe write below wakes the acceptor's poll.
  m_stopped.notify_all();
  const char wake = 'x';
  while (::write(m_wake_fds[1], &wake, 1) < 0 && errno == EINTR) {
  }
  // Joined before the workers are taken, so no new worker can be added after the swap.
  m_acceptor.join();

  std::list<Worker> workers;
  {
    // Under the lock, so that no descriptor is shut down after its connection closed it
    // and the number went to someone else.
    std::lock_guard lock(m_mutex);
    // Shutting down wakes workers blocked in recv or send.
    for (int fd : m_open_fds) ::shutdown(fd, SHUT_RDWR);
    workers.swap(m_workers);
  }
  // Joined outside the lock: serve and close_connection take m_mutex before they can finish.
  for (Worker& worker : workers) worker.thread.join();
  ::close(m_listen_fd);
  ::close(m_wake_fds[0]);
  ::close(m_wake_fds[1]);
}

void TestHttpServer::accept_loop() {
  for (;;) {
    pollfd waits[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_fds[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A readable wake pipe ends the loop even if a connection is waiting to be accepted.
    if (waits[1].revents != 0) return;
    const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Joins workers that have ended, so threads do not pile up over a long test.
    reap_finished();
    auto done = std::make_shared<bool>(false);
    std::lock_guard lock(m_mutex);
    ++m_connections;
    m_open_fds.insert(fd);
    // The descriptor is registered and its worker started under one lock, so the worker's
    // close_connection cannot erase it before it is inserted.
    m_workers.push_back({std::thread([this, fd, done] { serve(fd, done); }), done});
  }
}

void TestHttpServer::reap_finished() {
  std::list<Worker> finished;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
      // Taken before the splice, which moves `it` into `finished`.
      auto next = std::next(it);
      if (*it->done) finished.splice(finished.end(), m_workers, it);
      it = next;
    }
  }
  // Joined outside the lock; `done` is set as serve's last step, so these joins return at once.
  for (Worker& worker : finished) worker.thread.join();
}

void TestHttpServer::serve(int fd, std::shared_ptr<bool> done) {
  std::string head;
  HttpRequest request;
  // A head that cannot be read or parsed is neither recorded nor answered: the connection is
  // simply closed.
  if (read_head(fd, head) && parse_head(head, request)) {
    HttpHandler handler;
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
      const auto route = m_routes.find(request.path());
      // The handler is copied so it runs without the lock, and may block as long as it likes.
      if (route != m_routes.end()) handler = route->second;
    }
    HttpConnection connection(*this, fd, std::move(request));
    try {
      if (handler) {
        handler(connection);
      } else {
        // Paths without a route get a plain 404 "not found".
        connection.reply({404, {{"Content-Type", "text/plain"}}, "not found"});
      }
    } catch (...) {
      // A failing handler only loses its own connection.
    }
    // A handler that called reset has already closed the descriptor and set m_fd to -1.
    if (connection.m_fd >= 0) close_connection(fd, false);
  } else {
    close_connection(fd, false);
  }
  // Written under the lock that reap_finished reads it under.
  std::lock_guard lock(m_mutex);
  *done = true;
}

void TestHttpServer::close_connection(int fd, bool reset) {
  std::lock_guard lock(m_mutex);
  // Erased under the same lock stop() holds while shutting down open descriptors, so a number that
  // close() freed and the system handed out again is never shut down.
  m_open_fds.erase(fd);
  // A normal close shuts down the writing side first, so the client gets FIN after all data sent.
  if (!reset) ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace velmora::test
