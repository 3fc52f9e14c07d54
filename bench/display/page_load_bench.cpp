// Time to the shown page, end to end over loopback: the browser (a fresh
// browser on a fresh interpreter, timed from display_page until the event loop
// shows the statistics line) and `lynx -dump URL` (from its start to its exit)
// on the same large pages in the same run, one after the other in every
// iteration; with the browser's peak memory above its idle size, idle being a
// browser that has shown its start page (so the HTTP client is set up).
//
// Tcl and malloc keep memory that an earlier page freed, which hides a later
// page's growth: scripts/bench-page-load runs each page in a process of its
// own and sums the three large pages.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <stdexcept>
#include <vector>

#include "bench/display/interface_thread.h"
#include "bench/link_heavy_page.h"
#include "core/logic/load_worker.h"
#include "tests/support/fixtures.h"
#include "tests/support/http_server.h"

extern char** environ;

namespace velmora::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMb = 1e6;

struct LargePage {
  std::string name;
  std::string html;
};

// The saved pages one after the other, over and over, until the page has at
// least `bytes`: 2.7 MB, 8.4 MB and 14 MB, the sizes of real large pages; and
// a page of 30,000 distinct links, which costs the view most per byte.
const std::vector<LargePage>& large_pages() {
  static const std::vector<LargePage> pages = [] {
    std::vector<std::string> saved;
    for (const std::string& name : test::fixture_names()) saved.push_back(test::load_fixture(name).html);
    std::vector<LargePage> out;
    const std::pair<const char*, std::size_t> sizes[] = {
        {"2.7MB", 2'700'000}, {"8.4MB", 8'400'000}, {"14MB", 14'000'000}};
    for (const auto& [name, bytes] : sizes) {
      LargePage page{name, {}};
      for (std::size_t i = 0; page.html.size() < bytes; ++i) page.html += saved[i % saved.size()];
      out.push_back(std::move(page));
    }
    out.push_back({"30k-links", make_link_heavy_html(30'000)});
    return out;
  }();
  return pages;
}

constexpr const char* kStartPage = "/start.html";

test::TestHttpServer& server() {
  static test::TestHttpServer* instance = [] {
    auto* s = new test::TestHttpServer;  // serves until the process ends
    for (const LargePage& page : large_pages())
      s->on("/" + page.name + ".html", test::HttpReply{200, {{"Content-Type", "text/html"}}, page.html});
    s->on(kStartPage, test::HttpReply{200, {{"Content-Type", "text/html"}}, "<h1>Start</h1><p>Welcome.</p>"});
    return s;
  }();
  return *instance;
}

// Runs `lynx -dump url` with its output thrown away; the time it took.
Millis run_lynx(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "lynx", dump = "-dump", address = url;
  std::array<char*, 4> argv = {program.data(), dump.data(), address.data(), nullptr};
  const auto start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "lynx", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run lynx (apt-get install lynx)");
  int status = 0;
  waitpid(child, &status, 0);
  const auto end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("lynx failed on " + url);
  return end - start;
}

// The load worker's part alone, on this thread: download, decoding,
// extraction, wrapping and the preparation of the view.
Millis run_worker_alone(const std::string& url) {
  LoadContext context;
  LoadRequest request;
  request.writes_address_bar = false;  // there is no address bar here
  const auto start = Clock::now();
  fetch_and_parse(context, url, request);
  const auto end = Clock::now();
  while (std::optional<Message> message = context.queue.try_get())
    if (const auto* error = std::get_if<ErrorMessage>(&*message)) throw std::runtime_error(error->text);
  return end - start;
}

void page_load(benchmark::State& state) {
  if (!test::fixtures_available()) {
    state.SkipWithError("the saved pages are not there");
    return;
  }
  const LargePage& page = large_pages().at(static_cast<std::size_t>(state.range(0)));
  const std::string url = server().url("/" + page.name + ".html");
  double browser_total = 0, browser_best = 1e300, lynx_total = 0, lynx_best = 1e300;
  double worker_total = 0, stall_longest = 0, peak = 0;
  for (auto _ : state) {
    try {
      Millis shown{0};
      {
        BrowserSession session(server().url(kStartPage));
        malloc_trim(0);  // what earlier iterations freed must not hide this one's growth
        const std::size_t idle = resident_bytes();
        reset_peak_resident();
        const auto start = Clock::now();
        session.browser->display_page(url);
        const Millis stall = pump_measuring_stall(
            [&] {
              if (!session.browser->queue().empty() || session.status_text().rfind("Fetched in ", 0) != 0)
                return false;
              shown = Clock::now() - start;
              return true;
            },
            std::chrono::milliseconds(50));
        peak = std::max(peak, static_cast<double>(peak_resident_bytes() - idle));
        stall_longest = std::max(stall_longest, stall.count());
        if (session.view_text().empty()) throw std::runtime_error("the page was not shown");
      }
      const Millis lynx = run_lynx(url);
      malloc_trim(0);
      const Millis worker = run_worker_alone(url);
      state.SetIterationTime(shown.count() / 1000.0);
      browser_total += shown.count();
      browser_best = std::min(browser_best, shown.count());
      lynx_total += lynx.count();
      lynx_best = std::min(lynx_best, lynx.count());
      worker_total += worker.count();
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      return;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  const auto size = static_cast<double>(page.html.size());
  state.SetLabel(page.name);
  state.counters["page_MB"] = size / kMb;
  state.counters["velmora_ms"] = browser_total / n;
  state.counters["velmora_best_ms"] = browser_best;
  state.counters["lynx_ms"] = lynx_total / n;
  state.counters["lynx_best_ms"] = lynx_best;
  state.counters["velmora_per_lynx"] = browser_total / lynx_total;
  state.counters["best_per_best"] = browser_best / lynx_best;
  // velmora_ms less this is what the interface thread adds: the wait for the
  // next 100 ms queue poll, and the render, which is the longest stall.
  state.counters["worker_alone_ms"] = worker_total / n;
  state.counters["longest_stall_ms"] = stall_longest;
  state.counters["peak_MB"] = peak / kMb;
  state.counters["peak_x_page"] = peak / size;
}
BENCHMARK(page_load)->DenseRange(0, 3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
