// Speed of text extraction over the saved real pages and over deeply nested markup.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/logic/extract.h"
#include "core/logic/unicode.h"
#include "tests/support/fixtures.h"

namespace velmora {
namespace {

struct Page {
  std::string html;
  std::string base_url;
};

const std::vector<Page>& fixture_pages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> out;
    for (const auto& name : test::fixture_names()) {
      const test::PageFixture fixture = test::load_fixture(name);
      out.push_back({decode_utf8_replace(fixture.html), fixture.base_url});
    }
    return out;
  }();
  return pages;
}

// All eleven pages once per iteration, each on its own as the browser gets them.
void extract_fixture_pages(benchmark::State& state) {
  const auto& pages = fixture_pages();
  std::size_t bytes = 0;
  for (const auto& page : pages) bytes += page.html.size();
  for (auto _ : state)
    for (const auto& page : pages) benchmark::DoNotOptimize(extract_text(page.html, page.base_url));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(extract_fixture_pages)->Unit(benchmark::kMillisecond);

// One page of about 1 MB made of all the pages one after the other.
void extract_concatenated_pages(benchmark::State& state) {
  std::string html;
  for (const auto& page : fixture_pages()) html += page.html;
  const std::string base = fixture_pages().front().base_url;
  for (auto _ : state) benchmark::DoNotOptimize(extract_text(html, base));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(extract_concatenated_pages)->Unit(benchmark::kMillisecond);

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Nesting as deep as the argument, with a link at every other level.
void extract_deep_nesting(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  const std::string html = repeat("<a href=x><div>", depth / 2) + "deep";
  for (auto _ : state) benchmark::DoNotOptimize(extract_text(html, "http://host/dir/page.html"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(extract_deep_nesting)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
