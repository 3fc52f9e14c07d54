// Speed of the rendering plan and the page counts on pages with many distinct
// links: both must grow linearly with the page.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/link_heavy_page.h"
#include "core/logic/page_runs.h"
#include "core/logic/page_stats.h"

namespace velmora {
namespace {

void set_page_counters(benchmark::State& state, const bench::LinkHeavyPage& page) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.formatted.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * page.links.size()));
}

// The split and the run list, the plan's form for tests and tools.
void plan_runs_links(benchmark::State& state) {
  const auto page = bench::make_link_heavy_page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(plan_runs(split_parts(page.formatted), page.links));
  set_page_counters(state, page);
}
BENCHMARK(plan_runs_links)->Arg(10'000)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The split and the view plan with its line.column places, what the
// interface thread computes for each page.
void plan_view_links(benchmark::State& state) {
  const auto page = bench::make_link_heavy_page(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(plan_view(split_parts(page.formatted), page.links));
  set_page_counters(state, page);
}
BENCHMARK(plan_view_links)->Arg(10'000)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void count_page_links(benchmark::State& state) {
  const auto page = bench::make_link_heavy_page(static_cast<std::size_t>(state.range(0)));
  const auto segments = split_parts(page.formatted);
  for (auto _ : state) benchmark::DoNotOptimize(count_page(page.formatted, segments, page.links.size()));
  set_page_counters(state, page);
}
BENCHMARK(count_page_links)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
