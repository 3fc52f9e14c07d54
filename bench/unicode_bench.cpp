// Speed of decoding a page body: the saved real pages, mostly ASCII, mostly multi-byte,
// and full of errors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/logic/unicode.h"

namespace velmora {
namespace {

constexpr std::size_t kPageBytes = 1 << 20;

std::string repeat_to(const std::string& piece, std::size_t size) {
  std::string text;
  if (piece.empty()) return text;
  while (text.size() < size) text += piece;
  return text;
}

std::string repeat_to_page(const std::string& piece) { return repeat_to(piece, kPageBytes); }

// The folder of pages: VELMORA_BENCH_PAGES, or the saved real pages beside the checkout.
std::string pages_dir() {
  if (const char* dir = std::getenv("VELMORA_BENCH_PAGES")) return dir;
  return std::string(VELMORA_FIXTURES) + "/pages";
}

// Every .html file of the folder, in name order; none when it is absent.
const std::vector<std::string>& saved_pages() {
  static const std::vector<std::string> pages = [] {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pages_dir(), error)) {
      if (entry.path().extension() == ".html") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> out;
    for (const auto& path : paths) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out.push_back(bytes.str());
    }
    return out;
  }();
  return pages;
}

void decode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) benchmark::DoNotOptimize(decode_utf8_replace(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Each saved page on its own, as a page load decodes it.
void decode_saved_pages(benchmark::State& state) {
  const auto& pages = saved_pages();
  if (pages.empty()) {
    state.SkipWithError(("no saved pages in " + pages_dir()).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (const auto& page : pages) bytes += page.size();
  for (auto _ : state) {
    for (const auto& page : pages) benchmark::DoNotOptimize(decode_utf8_replace(page));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(decode_saved_pages);

// A large real page: the saved pages one after the other, repeated to 14 MB.
void decode_large_page(benchmark::State& state) {
  std::string all;
  for (const auto& page : saved_pages()) all += page;
  if (all.empty()) {
    state.SkipWithError(("no saved pages in " + pages_dir()).c_str());
    return;
  }
  decode(state, repeat_to(all, 14u << 20));
}
BENCHMARK(decode_large_page)->Unit(benchmark::kMillisecond);

void decode_ascii(benchmark::State& state) {
  decode(state, repeat_to_page("<p>Plain markup with <a href=\"/x\">links</a> and text.</p>\n"));
}
BENCHMARK(decode_ascii);

// French-like text: an accented letter every few characters.
void decode_accented(benchmark::State& state) {
  decode(state, repeat_to_page("<p>Les \xC3\xA9l\xC3\xA8ves ont r\xC3\xA9ussi l'\xC3\xA9preuve.</p>\n"));
}
BENCHMARK(decode_accented);

void decode_multibyte(benchmark::State& state) {
  decode(state, repeat_to_page("caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 "));
}
BENCHMARK(decode_multibyte);

void decode_invalid(benchmark::State& state) {
  decode(state, repeat_to_page("ok\xFF\xE0\x80\xF0\x9F\x98" "a"));
}
BENCHMARK(decode_invalid);

}  // namespace
}  // namespace velmora
