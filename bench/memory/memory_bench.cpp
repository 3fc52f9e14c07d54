// Peak memory of extraction and wrapping per byte of page, counted in every
// allocation of the benchmark program and of libxml2.
//
// The global operator new and delete of this program, and libxml2's allocator
// (through xmlMemSetup, before libxml2 allocates anything), count the bytes
// that malloc really hands out (malloc_usable_size), so the figure is what the
// heap holds at its highest, above what it held before the page was read.
#include <benchmark/benchmark.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "bench/bench_pages.h"
#include "core/logic/extract.h"
#include "core/logic/unicode.h"
#include "core/logic/wrap.h"

namespace velmora::bench {
namespace {

std::atomic<std::int64_t> g_current{0};
std::atomic<std::int64_t> g_peak{0};

void count_up(void* p) {
  if (p == nullptr) return;
  const auto bytes = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t now = g_current.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void count_down(void* p) {
  if (p != nullptr) g_current.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* counted_malloc(std::size_t size) {
  void* p = std::malloc(size);
  count_up(p);
  return p;
}

void counted_free(void* p) {
  count_down(p);
  std::free(p);
}

void* counted_realloc(void* p, std::size_t size) {
  count_down(p);
  void* q = std::realloc(p, size);
  count_up(q != nullptr ? q : p);  // a failed realloc keeps the old block
  return q;
}

char* counted_strdup(const char* s) {
  const std::size_t size = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(counted_malloc(size));
  if (copy != nullptr) std::memcpy(copy, s, size);
  return copy;
}

const bool g_libxml_counted = [] {
  xmlMemSetup(counted_free, counted_malloc, counted_realloc, counted_strdup);
  return true;
}();

// Peak heap bytes above the level before, per byte of the page, for
// extraction and wrapping as the load worker does them: the page, already
// held before, is handed over to the extraction, which frees it once read,
// and the page text and pairs are still held while the text is wrapped.
void peak_per_page_byte(benchmark::State& state, const std::string& html, std::string_view base_url = kBaseUrl) {
  if (html.empty()) {
    state.SkipWithError("no pages: set VELMORA_BENCH_PAGES to a folder of .html files");
    return;
  }
  double ratio = 0;
  for (auto _ : state) {
    std::string handed_over = html;
    const std::int64_t before = g_current.load();
    g_peak.store(before);
    {
      PageText page = extract_text(std::move(handed_over), base_url);
      std::string formatted = format_text(page.text, 80);
      benchmark::DoNotOptimize(formatted);
    }
    ratio = static_cast<double>(g_peak.load() - before) / static_cast<double>(html.size());
  }
  state.counters["peak_per_page_byte"] = ratio;
  state.counters["page_MB"] = static_cast<double>(html.size()) / (1 << 20);
}

// The second argument picks the base address: 0 the short one, whose joined
// addresses ("http://host/dir/x") nearly fit a string's own buffer, 1 the
// address of a page on a local server, whose joined addresses do not.
void memory_links(benchmark::State& state) {
  const char* base = state.range(1) == 0 ? kBaseUrl : "http://127.0.0.1:54321/pages/link-heavy.html";
  peak_per_page_byte(state, link_page(static_cast<std::size_t>(state.range(0)) << 20), base);
}
BENCHMARK(memory_links)->Args({1, 0})->Args({50, 0})->Args({1, 1})->Args({50, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

void memory_mixed(benchmark::State& state) {
  peak_per_page_byte(state, decode_utf8_replace(mixed_page(static_cast<std::size_t>(state.range(0)) << 20)));
}
BENCHMARK(memory_mixed)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

void memory_saved_pages(benchmark::State& state) {
  peak_per_page_byte(state, decode_utf8_replace(concatenated_pages(static_cast<std::size_t>(state.range(0)) << 20)));
}
BENCHMARK(memory_saved_pages)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// Markers are longer than the markup they stand for.
void memory_pictures(benchmark::State& state) {
  peak_per_page_byte(state, repeat_to("<img>", static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(memory_pictures)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void memory_plain_text(benchmark::State& state) {
  peak_per_page_byte(state, repeat_to("Plain text, one long paragraph of words. ", static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(memory_plain_text)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// Links nested inside one another through other elements: each would hold the
// text of every link inside it.
void memory_nested_links(benchmark::State& state) {
  peak_per_page_byte(state, repeat_to("<a href=x>word<b>", static_cast<std::size_t>(state.range(0)) << 20));
}
BENCHMARK(memory_nested_links)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The wrap alone, on one paragraph as large as a page: its output and little more.
void memory_wrap_one_paragraph(benchmark::State& state) {
  const std::string text =
      repeat_to("Plain text, one long paragraph of words. ", static_cast<std::size_t>(state.range(0)) << 20);
  double ratio = 0;
  for (auto _ : state) {
    const std::int64_t before = g_current.load();
    g_peak.store(before);
    {
      std::string formatted = format_text(text, 80);
      benchmark::DoNotOptimize(formatted);
    }
    ratio = static_cast<double>(g_peak.load() - before) / static_cast<double>(text.size());
  }
  state.counters["peak_per_text_byte"] = ratio;
}
BENCHMARK(memory_wrap_one_paragraph)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void memory_deep_nesting(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  peak_per_page_byte(state, repeat_to("<div>", 5 * depth) + "deep");
}
BENCHMARK(memory_deep_nesting)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

// Counted for the whole program; the sized and aligned forms fall back on these.
void* operator new(std::size_t size) {
  void* p = velmora::bench::counted_malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { velmora::bench::counted_free(p); }
void operator delete[](void* p) noexcept { velmora::bench::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { velmora::bench::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { velmora::bench::counted_free(p); }
