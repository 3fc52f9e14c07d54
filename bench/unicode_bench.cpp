// Speed of decoding a page body: mostly ASCII, mostly multi-byte, and full of errors.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/logic/unicode.h"

namespace velmora {
namespace {

constexpr std::size_t k_page_bytes = 1 << 20;

std::string repeat_to_page(const std::string& piece) {
  std::string text;
  while (text.size() < k_page_bytes) text += piece;
  return text;
}

void decode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) benchmark::DoNotOptimize(decode_utf8_replace(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void decode_ascii(benchmark::State& state) {
  decode(state, repeat_to_page("<p>Plain markup with <a href=\"/x\">links</a> and text.</p>\n"));
}
BENCHMARK(decode_ascii);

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
