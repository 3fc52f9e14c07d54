// Speed of each step from downloaded bytes to the run plan, over every page of a
// folder and over large pages, with libxml2's bare parse of the same bytes beside it.
//
// Every figure counts the bytes of the downloaded page, so the steps' speeds add
// up as shares of one page load.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "core/logic/extract.h"
#include "core/logic/load_worker.h"
#include "core/logic/page_runs.h"
#include "core/logic/unicode.h"
#include "core/logic/wrap.h"

namespace velmora::bench {
namespace {

// The page at each step of the pipeline, made once.
struct Stages {
  std::size_t raw_bytes = 0;
  std::string html;
  PageText page;
  std::string formatted;
};

const std::vector<Stages>& folder_stages() {
  static const std::vector<Stages> stages = [] {
    std::vector<Stages> out;
    for (const RawPage& raw : folder_pages()) {
      Stages s;
      s.raw_bytes = raw.bytes.size();
      s.html = decode_utf8_replace(raw.bytes);
      s.page = extract_text(s.html, kBaseUrl);
      s.formatted = format_text(s.page.text, 80);
      out.push_back(std::move(s));
    }
    return out;
  }();
  return stages;
}

// Runs `step` over every page of the folder once per iteration.
template <typename Step>
void over_folder(benchmark::State& state, Step step) {
  const auto& pages = folder_stages();
  if (pages.empty()) {
    state.SkipWithError("no pages: set VELMORA_BENCH_PAGES to a folder of .html files");
    return;
  }
  std::size_t bytes = 0;
  for (const Stages& page : pages) bytes += page.raw_bytes;
  for (auto _ : state)
    for (const Stages& page : pages) step(page);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["pages"] = static_cast<double>(pages.size());
}

// libxml2 building and freeing its tree of the same decoded bytes, with the
// options extraction reads with: the floor extraction is measured against.
void bare_parse(const std::string& html) {
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                      XML_PARSE_HUGE | HTML_PARSE_IGNORE_ENC;
  xmlFreeDoc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, options));
}

void folder_decode(benchmark::State& state) {
  const auto& raw = folder_pages();
  over_folder(state, [&raw, i = std::size_t{0}](const Stages&) mutable {
    benchmark::DoNotOptimize(decode_utf8_replace(raw[i++ % raw.size()].bytes));
  });
}
BENCHMARK(folder_decode)->Unit(benchmark::kMillisecond);

void folder_bare_parse(benchmark::State& state) {
  over_folder(state, [](const Stages& page) { bare_parse(page.html); });
}
BENCHMARK(folder_bare_parse)->Unit(benchmark::kMillisecond);

void folder_extract(benchmark::State& state) {
  over_folder(state, [](const Stages& page) { benchmark::DoNotOptimize(extract_text(page.html, kBaseUrl)); });
}
BENCHMARK(folder_extract)->Unit(benchmark::kMillisecond);

void folder_wrap(benchmark::State& state) {
  over_folder(state, [](const Stages& page) { benchmark::DoNotOptimize(format_text(page.page.text, 80)); });
}
BENCHMARK(folder_wrap)->Unit(benchmark::kMillisecond);

void folder_run_plan(benchmark::State& state) {
  over_folder(state, [](const Stages& page) {
    benchmark::DoNotOptimize(plan_runs(split_parts(page.formatted), page.page.links));
  });
}
BENCHMARK(folder_run_plan)->Unit(benchmark::kMillisecond);

// All pages of the folder concatenated and repeated to the argument in MB.
const std::string& large_page(std::int64_t megabytes) {
  static std::vector<std::pair<std::int64_t, std::string>> made;
  for (const auto& [size, html] : made)
    if (size == megabytes) return html;
  made.emplace_back(megabytes, decode_utf8_replace(concatenated_pages(static_cast<std::size_t>(megabytes) << 20)));
  return made.back().second;
}

template <typename Step>
void over_large_page(benchmark::State& state, Step step) {
  const std::string& html = large_page(state.range(0));
  if (html.empty()) {
    state.SkipWithError("no pages: set VELMORA_BENCH_PAGES to a folder of .html files");
    return;
  }
  for (auto _ : state) step(html);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

void large_bare_parse(benchmark::State& state) { over_large_page(state, bare_parse); }
BENCHMARK(large_bare_parse)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void large_extract(benchmark::State& state) {
  over_large_page(state, [](const std::string& html) { benchmark::DoNotOptimize(extract_text(html, kBaseUrl)); });
}
BENCHMARK(large_extract)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void large_pipeline(benchmark::State& state) {
  over_large_page(state, [](const std::string& html) {
    const PageText page = extract_text(decode_utf8_replace(html), kBaseUrl);
    const std::string formatted = format_text(page.text, 80);
    benchmark::DoNotOptimize(plan_runs(split_parts(formatted), page.links));
  });
}
BENCHMARK(large_pipeline)->Arg(10)->Unit(benchmark::kMillisecond);

// The page made of nothing but links, beside the bare parse of it.
const std::string& links_50mb() {
  static const std::string html = link_page(50u << 20);
  return html;
}

void link_page_bare_parse(benchmark::State& state) {
  for (auto _ : state) bare_parse(links_50mb());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * links_50mb().size()));
}
BENCHMARK(link_page_bare_parse)->Unit(benchmark::kMillisecond)->Iterations(3);

void link_page_extract(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(extract_text(links_50mb(), kBaseUrl));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * links_50mb().size()));
}
BENCHMARK(link_page_extract)->Unit(benchmark::kMillisecond)->Iterations(3);

// How long past the parse limit the extraction, run as the load worker runs it,
// takes to report the time-out, on
// pages that take far longer than the limit to extract; a page that `may_finish`
// in time counts 0.
void stop_after_limit(benchmark::State& state, const std::string& html, bool may_finish = false) {
  constexpr std::chrono::milliseconds limit{200};
  double late_ms = 0;
  for (auto _ : state) {
    MessageQueue queue;
    const auto start = std::chrono::steady_clock::now();
    try {
      run_parse_task(
          queue, [&html](std::stop_token stop) { return extract_text(std::string_view(html), kBaseUrl, stop); },
          limit);
      if (!may_finish) state.SkipWithError("the page was extracted within the limit");
    } catch (const ParseTimeout&) {
    }
    late_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start - limit).count();
  }
  state.counters["ms_after_limit"] = std::max(late_ms, 0.0);
}

void stop_links(benchmark::State& state) { stop_after_limit(state, links_50mb()); }
BENCHMARK(stop_links)->Iterations(3)->Unit(benchmark::kMillisecond);

void stop_one_link_around_everything(benchmark::State& state) {
  static const std::string html = "<a href=x>" + repeat_to("<b>bold</b> <img alt=pic> text ", 50u << 20);
  stop_after_limit(state, html);
}
BENCHMARK(stop_one_link_around_everything)->Iterations(3)->Unit(benchmark::kMillisecond);

void stop_broken_markup(benchmark::State& state) {
  static const std::string html = repeat_to("</x></y><!x>", 50u << 20);
  stop_after_limit(state, html);
}
BENCHMARK(stop_broken_markup)->Iterations(3)->Unit(benchmark::kMillisecond);

// A page that is one start tag of distinct attributes, up to the largest body
// a download keeps (64 MiB): libxml2 alone would compare every attribute's
// name with all before it.
const std::string& giant_tag(std::int64_t megabytes) {
  static std::vector<std::pair<std::int64_t, std::string>> made;
  for (const auto& [size, html] : made)
    if (size == megabytes) return html;
  std::string html = "<a";
  const auto bytes = static_cast<std::size_t>(megabytes) << 20;
  html.reserve(bytes + 32);
  for (std::size_t i = 0; html.size() < bytes; ++i) html += " a" + std::to_string(i) + "=1";
  html += " href=x>link</a>";
  made.emplace_back(megabytes, std::move(html));
  return made.back().second;
}

void giant_tag_extract(benchmark::State& state) {
  const std::string& html = giant_tag(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(extract_text(html, kBaseUrl));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(giant_tag_extract)->Arg(2)->Arg(64)->Unit(benchmark::kMillisecond);

void stop_one_giant_tag(benchmark::State& state) { stop_after_limit(state, giant_tag(64), true); }
BENCHMARK(stop_one_giant_tag)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
