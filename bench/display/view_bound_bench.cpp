// Rendering the largest pages that the view bound lets through, of each shape that
// costs the content view most (long lines, lines of one character, links): the
// longest time the interface thread is blocked. The bound in core/logic/fetch.h is
// chosen so that each of these stays under a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/display/interface_thread.h"
#include "core/logic/fetch.h"
#include "core/logic/prepared_page.h"
#include "core/logic/view_bound.h"

namespace velmora::bench {
namespace {

constexpr double k_mb = 1e6;

enum Shape { long_lines, short_lines, links, media };

// A wrapped page of `lines` lines of `shape`.
PageContent page_of(Shape shape, std::size_t lines) {
  PageContent content;
  content.url = "https://bound.example.org/";
  content.fetch_time = 0.25;
  std::string& text = content.formatted_text;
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
        content.link_data.push_back({link_text, "https://bound.example.org/" + link_text});
        break;
      }
      case media:
        text += "[IMG: No description]";
        break;
    }
  }
  return content;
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
  state.counters["text_MB"] = static_cast<double>(page.prepared->view.text.size()) / k_mb;
  state.counters["links"] = static_cast<double>(page.prepared->view.links.size());
  state.counters["lines"] = static_cast<double>(std::count(page.prepared->view.text.begin(), page.prepared->view.text.end(), '\n') + 1);
}
BENCHMARK(view_bound_stall)
    ->DenseRange(long_lines, media)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
