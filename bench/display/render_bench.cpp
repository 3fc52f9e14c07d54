// Rendering a page with many distinct links into the real content view: the
// longest time the interface thread is blocked, and the memory it takes.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

#include "bench/display/interface_thread.h"
#include "bench/link_heavy_page.h"

namespace velmora::bench {
namespace {

constexpr double kMb = 1e6;

bool page_shown(BrowserSession& session) {
  return session.browser->queue().empty() && session.status_text().rfind("Fetched in ", 0) == 0;
}

// Hands the page over as the load worker does, as a content message, and runs
// the event loop until it is shown and the view has settled.
Millis render(BrowserSession& session, const LinkHeavyPage& page) {
  PageContent content{page.formatted, page.links, "https://news.example.org/", 0.25};
  session.browser->queue().put(std::move(content));
  return pump_measuring_stall([&] { return page_shown(session); }, std::chrono::milliseconds(50));
}

// The reported time is the longest stall of the interface thread. The first
// iteration renders into a fresh view; the later ones replace the same page.
void render_stall(benchmark::State& state) {
  const LinkHeavyPage page = make_link_heavy_page(static_cast<std::size_t>(state.range(0)));
  BrowserSession session;
  double best = 1e300, worst = 0;
  for (auto _ : state) {
    const double stall = render(session, page).count();
    state.SetIterationTime(stall / 1000.0);
    best = std::min(best, stall);
    worst = std::max(worst, stall);
  }
  state.counters["best_ms"] = best;
  state.counters["worst_ms"] = worst;
  state.counters["page_MB"] = static_cast<double>(page.formatted.size()) / kMb;
  state.counters["links"] = static_cast<double>(page.links.size());
}
BENCHMARK(render_stall)->Arg(10000)->Arg(30000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Memory of a first render on a fresh browser, in multiples of the page's
// formatted text: the peak while rendering and what is still held after it,
// both above the browser's size just before. "held" counts the heap alone,
// since freed memory need not go back to the system. Tcl keeps the memory
// that an earlier browser freed for its own reuse, so run each case in a
// process of its own (--benchmark_filter=render_memory/10000) for figures.
void render_memory(benchmark::State& state) {
  const LinkHeavyPage page = make_link_heavy_page(static_cast<std::size_t>(state.range(0)));
  double peak = 0;
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BrowserSession session;
    malloc_trim(0);  // memory freed earlier must not hide this render's growth
    const std::size_t heap_before = mallinfo2().uordblks;
    const std::size_t resident_before = resident_bytes();
    reset_peak_resident();
    state.ResumeTiming();
    render(session, page);
    state.PauseTiming();
    peak = static_cast<double>(peak_resident_bytes() - resident_before);
    held = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heap_before);
    state.ResumeTiming();
  }
  const auto size = static_cast<double>(page.formatted.size());
  state.counters["page_MB"] = size / kMb;
  state.counters["peak_MB"] = peak / kMb;
  state.counters["peak_x_page"] = peak / size;
  state.counters["held_MB"] = held / kMb;
  state.counters["held_x_page"] = held / size;
}
BENCHMARK(render_memory)->Arg(10'000)->Arg(30'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
