// Rendering the largest pages that the view bound lets through, of each shape that
// costs the content view most (long lines, lines of one character, links): the
// longest time the interface thread is blocked. The bound in core/logic/fetch.h is
// chosen so that each of these stays under a second.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/display/interface_thread.h"
#include "core/logic/fetch.h"
#include "core/logic/prepared_page.h"
#include "core/logic/view_bound.h"
#include "tests/support/http_server.h"

namespace velmora::bench {
namespace {

constexpr double k_mb = 1e6;

enum Shape { long_lines, short_lines, links, media };

// A wrapped page of `lines` lines of `shape`.
PageContent page_of(Shape shape, std::size_t lines) {
  std::string text;
  LinkData link_data;
  for (std::size_t i = 0; i < lines; ++i) {
    if (i > 0) text += '\n';
    switch (shape) {
      case long_lines:
        text.append(79, 'x');
        break;
      case short_lines:
        text += 'a';
        break;
      case links: {
        std::string link_text = "l" + std::to_string(i);
        text += "[LINK:" + link_text + "]";
        link_data.push_back({link_text, "https://bound.example.org/" + link_text});
        break;
      }
      case media:
        text += "[IMG: No description]";
        break;
    }
  }
  return PageContent(std::move(text), std::move(link_data), "https://bound.example.org/", 0.25);
}

bool fits(Shape shape, std::size_t lines) {
  const PageContent content = page_of(shape, lines);
  try {
    prepare_page(content.formatted_text, content.link_data, kPageLoadLimits.max_view);
    return true;
  } catch (const ViewTooLarge&) {
    return false;
  }
}

// The page of `shape` with the most lines that the view bound lets through.
PageContent largest_page(Shape shape) {
  std::size_t fitting = 1, too_many = kPageLoadLimits.max_view / kLineWeight + 1;
  while (too_many - fitting > 1) {
    const std::size_t middle = fitting + (too_many - fitting) / 2;
    (fits(shape, middle) ? fitting : too_many) = middle;
  }
  PageContent content = page_of(shape, fitting);
  content.prepared = prepare_page(content.formatted_text, content.link_data, kPageLoadLimits.max_view);
  return content;
}

bool page_shown(BrowserSession& session) {
  return session.browser->queue().empty() && session.status_text().rfind("Fetched in ", 0) == 0;
}

// The time reported is the longest stall of the interface thread while the page is
// shown, from the content message to a settled view.
void view_bound_stall(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const PageContent page = largest_page(shape);
  BrowserSession session;
  double worst = 0;
  const std::size_t idle = resident_bytes();
  reset_peak_resident();
  for (auto _ : state) {
    session.browser->queue().put(PageContent(page));
    const double stall =
        pump_measuring_stall([&] { return page_shown(session); }, std::chrono::milliseconds(50)).count();
    state.SetIterationTime(stall / 1000.0);
    worst = std::max(worst, stall);
  }
  state.counters["worst_ms"] = worst;
  // Above the browser's size before the first render; the page's own copy is held throughout.
  state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes() - idle) / k_mb;
  state.counters["text_MB"] = static_cast<double>(page.prepared.view.text.size()) / k_mb;
  state.counters["links"] = static_cast<double>(page.prepared.view.links.size());
  state.counters["lines"] = static_cast<double>(std::count(page.prepared.view.text.begin(), page.prepared.view.text.end(), '\n') + 1);
}
BENCHMARK(view_bound_stall)
    ->DenseRange(long_lines, media)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The pages that grow most from body to view, each just under the body bound, loaded
// over loopback: the time until the browser's message shows, the longest stall of
// the interface thread meanwhile, and the peak memory above the idle browser.
std::string hostile_html(int page) {
  std::string html;
  switch (page) {
    case 0:  // 13.4 million pictures
      for (int i = 0; i < 13'400'000; ++i) html += "<img>";
      break;
    case 1:  // 16.7 million lines of a letter
      for (int i = 0; i < 16'700'000; ++i) html += "a<b>";
      break;
    default:  // a million links
      for (int i = 0; i < 1'000'000; ++i) html += "<a href=/" + std::to_string(i) + ">" + std::to_string(i) + "</a>";
      break;
  }
  return html;
}

void hostile_page_load(benchmark::State& state) {
  test::TestHttpServer server;
  server.on("/page", test::HttpReply{200, {{"Content-Type", "text/html"}}, hostile_html(static_cast<int>(state.range(0)))});
  const std::string url = server.url("/page");
  const std::string message = "Could not get the webpage: " + url + ". Did you type it correctly?";
  double stall = 0, peak = 0, ended = 0;
  for (auto _ : state) {
    BrowserSession session;
    malloc_trim(0);
    const std::size_t idle = resident_bytes();
    reset_peak_resident();
    const auto start = std::chrono::steady_clock::now();
    session.browser->display_page(url);
    stall = std::max(stall, pump_measuring_stall([&] { return session.view_text() == message; },
                                                 std::chrono::milliseconds(50)).count());
    ended = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, static_cast<double>(peak_resident_bytes() - idle));
    state.SetIterationTime(ended / 1000.0);
  }
  state.counters["stall_ms"] = stall;
  state.counters["peak_MB"] = peak / k_mb;
}
BENCHMARK(hostile_page_load)->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
