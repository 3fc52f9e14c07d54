// A small HTTP/1.1 server on 127.0.0.1 for tests: routes by path, logs every request, and
// can answer slowly, never, or by breaking the connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::test {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A request as the server received it.
struct HttpRequest {
  std::string method;
  std::string target;  // as sent, e.g. "/a%20b?q=1"
  std::string version;
  HttpHeaders headers;

  // The first value of a header, names compared without regard to case; "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  // The target without its query.
  std::string path() const;
};

// A whole response. Content-Length is added unless the headers hold one, and every
// response carries "Connection: close".
struct HttpReply {
  int status = 200;
  HttpHeaders headers;
  std::string body;
};

// A redirect to `location`.
HttpReply redirect(std::string location, int status = 302);

class TestHttpServer;

// The server's side of one connection, handed to a handler. Every call returns false once
// the peer is gone or the server stops, and the handler should then return.
class HttpConnection {
 public:
  const HttpRequest& request() const { return m_request; }

  // Raw bytes, exactly as given.
  bool send(std::string_view bytes);
  // Status line, the headers and "Connection: close", then the blank line.
  bool send_head(int status, const HttpHeaders& headers = {});
  bool reply(const HttpReply& reply);
  // Waits for `pause`, or less when the server stops.
  bool pause(std::chrono::milliseconds pause);
  // Waits until the server stops.
  void wait_for_stop();
  // Drops the connection with a reset instead of an orderly close.
  void reset();
  bool stopping() const;

 private:
  friend class TestHttpServer;
  HttpConnection(TestHttpServer& server, int fd, HttpRequest request)
      : m_server(server), m_fd(fd), m_request(std::move(request)) {}

  TestHttpServer& m_server;
  int m_fd;
  HttpRequest m_request;
};

using HttpHandler = std::function<void(HttpConnection&)>;

// Waits for `delay` (less when the server stops), then sends the whole reply.
HttpHandler respond(HttpReply reply,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0));
// Reads the request, then waits until the server stops, sending nothing.
HttpHandler never_answer();
// Reads the request, then resets the connection without a byte of response.
HttpHandler hang_up();

// A piece of a response sent after a pause.
struct HttpPiece {
  std::chrono::milliseconds pause{0};
  std::string bytes;
};
// `times` copies of `piece`, to append to a list of pieces.
std::vector<HttpPiece> repeated(const HttpPiece& piece, std::size_t times);
// Sends each piece exactly as given after its pause, then closes; with `hang_after` it
// waits for the server to stop instead. For what no other helper writes: a head sent line
// by line, interim responses, malformed or oversized heads.
HttpHandler paced_bytes(std::vector<HttpPiece> pieces, bool hang_after = false);
// Sends the head (headers as given, Content-Length only if listed), then the pieces as
// paced_bytes does.
HttpHandler paced_body(int status, HttpHeaders headers, std::vector<HttpPiece> pieces,
                       bool hang_after = false);
// Sends the head, then 8192-byte pieces, one every `interval`, for as long as the peer reads.
HttpHandler endless_body(int status, HttpHeaders headers = {},
                         std::chrono::milliseconds interval = std::chrono::milliseconds(0));

// Starts listening on an ephemeral port of 127.0.0.1 at construction; stops, promptly and
// with every thread joined, at destruction or stop(). Handlers run on a thread per
// connection; one request per connection. Unrouted paths get 404.
class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Routes a path (the target without its query, exactly as sent) to a fixed reply or a
  // handler; a later route for the same path replaces the earlier one.
  void on(std::string path, HttpReply reply);
  void on(std::string path, HttpHandler handler);

  // "http://127.0.0.1:PORT" followed by `target`.
  std::string url(std::string_view target = "/") const;
  std::uint16_t port() const { return m_port; }

  // Every request read so far, in order of arrival; logged before its handler runs.
  std::vector<HttpRequest> requests() const;
  // Connections accepted so far, whether or not a request came on them.
  std::size_t connection_count() const;

  void stop();

 private:
  friend class HttpConnection;
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> done;  // guarded by m_mutex
  };

  void accept_loop();
  void serve(int fd, std::shared_ptr<bool> done);
  void close_connection(int fd, bool reset);
  void reap_finished();

  int m_listen_fd = -1;
  int m_wake_fds[2] = {-1, -1};
  std::uint16_t m_port = 0;
  std::thread m_acceptor;

  mutable std::mutex m_mutex;
  std::condition_variable m_stopped;
  bool m_stopping = false;
  std::map<std::string, HttpHandler> m_routes;
  std::vector<HttpRequest> m_requests;
  std::size_t m_connections = 0;
  std::set<int> m_open_fds;
  std::list<Worker> m_workers;
};

}  // namespace velmora::test
