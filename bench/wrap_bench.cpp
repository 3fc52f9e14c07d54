// Speed of wrapping a page-sized text: ordinary prose, one huge paragraph and
// one huge word.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/logic/wrap.h"

namespace velmora {
namespace {

constexpr std::size_t kPageBytes = 1 << 20;

// Prose-like text of about kPageBytes bytes: words of varied length, some
// hyphenated or accented, markers on lines of their own and short paragraphs.
std::string make_prose(bool paragraphs) {
  const char* words[] = {"the", "browser", "shows", "well-known", "pages", "as", "plain",
                         "text,", "caf\xC3\xA9", "--", "and", "[LINK:a link]", "wraps",
                         "\xE4\xB8\xAD\xE6\x96\x87", "every", "paragraph."};
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < kPageBytes) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % std::size(words)];
    text += ((state >> 8) % 23 == 0 && paragraphs) ? '\n' : ' ';
  }
  return text;
}

void format_prose(benchmark::State& state) {
  const std::string text = make_prose(true);
  for (auto _ : state) benchmark::DoNotOptimize(format_text(text, 80));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(format_prose)->Unit(benchmark::kMillisecond);

void format_one_paragraph(benchmark::State& state) {
  const std::string text = make_prose(false);
  for (auto _ : state) benchmark::DoNotOptimize(format_text(text, 80));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(format_one_paragraph)->Unit(benchmark::kMillisecond);

void format_one_word(benchmark::State& state) {
  const std::string text(kPageBytes, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(format_text(text, 80));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(format_one_word)->Unit(benchmark::kMillisecond);

// Unicode spaces are words to the wrap but blank to its line-end rule, which
// must not rescan the run once per line.
void format_spaces_in_word(benchmark::State& state) {
  std::string text = "start ";
  while (text.size() < kPageBytes) text += "\xC2\xA0";
  text += "x";
  for (auto _ : state) benchmark::DoNotOptimize(format_text(text, 80));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(format_spaces_in_word)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
