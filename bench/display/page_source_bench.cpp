// The page-source window on the largest texts it takes: the longest time the interface
// thread is blocked opening the window and switching Text Wrap and Dark Mode, for a
// body of ordinary lines and for one that is a single line. The decoding runs on the
// download's thread and is not counted here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "bench/display/interface_thread.h"
#include "ui/page_source_window.h"

namespace velmora::bench {
namespace {

constexpr double k_mb = 1e6;

// `bytes` of source in lines of `line_length` characters (the last one shorter).
std::string source_of(std::size_t bytes, std::size_t line_length) {
  std::string line(line_length - 1, 'x');
  line += '\n';
  std::string text;
  text.reserve(bytes);
  while (text.size() + line.size() <= bytes) text += line;
  text.append(bytes - text.size(), 'y');
  return text;
}

Millis settle() { return pump_measuring_stall([] { return true; }, std::chrono::milliseconds(50)); }

// Arguments: KiB of source, characters per line (0 for one line of all of it). A case
// whose events do not settle within a minute is reported as an error.
void page_source_stall(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 10;
  const auto line_length = static_cast<std::size_t>(state.range(1));
  const std::string text = source_of(bytes, line_length == 0 ? bytes + 1 : line_length);
  BrowserSession session;
  tk::Interp& interp = *session.interp;
  double open = 0, wrap_on = 0, wrap_off = 0, dark = 0, construct = 0, settled = 0;
  for (auto _ : state) try {
    Millis stall = settle();
    const auto start = std::chrono::steady_clock::now();
    PageSourceWindow window(interp, session.browser->main_window().root(), "http://source.example/", text);
    const Millis built = std::chrono::steady_clock::now() - start;
    const auto settle_start = std::chrono::steady_clock::now();
    stall = std::max(built, settle());
    open = std::max(open, stall.count());
    construct = std::max(construct, built.count());
    settled = std::max(settled, Millis(std::chrono::steady_clock::now() - settle_start).count());
    // As the menu entries do: the variable first, then the command.
    auto timed = [&](const auto& action) {
      const auto begin = std::chrono::steady_clock::now();
      action();
      const Millis acted = std::chrono::steady_clock::now() - begin;
      return std::max(acted, settle()).count();
    };
    wrap_on = std::max(wrap_on, timed([&] {
      interp.set_var(window.wrap_state().name(), tk::to_obj(true));
      window.toggle_wrap();
    }));
    dark = std::max(dark, timed([&] {
      interp.set_var(window.dark_mode_state().name(), tk::to_obj(true));
      window.toggle_dark_mode();
    }));
    wrap_off = std::max(wrap_off, timed([&] {
      interp.set_var(window.wrap_state().name(), tk::to_obj(false));
      window.toggle_wrap();
    }));
    state.SetIterationTime(open / 1000.0);
    interp.call("destroy", window.window().path());
    settle();
  } catch (const std::runtime_error& error) {
    state.SkipWithError(error.what());
    return;
  }
  state.counters["open_ms"] = open;
  // Of that, the window's making (the text inserted) and then the time until Tk's
  // deferred work on it has ended, in many short events.
  state.counters["made_ms"] = construct;
  state.counters["settled_after_ms"] = settled;
  state.counters["wrap_on_ms"] = wrap_on;
  state.counters["wrap_off_ms"] = wrap_off;
  state.counters["dark_ms"] = dark;
  state.counters["text_MB"] = static_cast<double>(text.size()) / k_mb;
}
BENCHMARK(page_source_stall)
    ->Args({64 << 10, 80})
    ->Args({8 << 10, 80})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({1 << 10, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
