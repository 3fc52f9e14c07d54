// Entry point of the display benchmarks; run them under a display (scripts/with-display).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tk/process_exit.h"

int main(int argc, char** argv) {
  // Loopback requests must not go through a proxy.
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(name);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ends like the browser does: a load worker may still be running.
  velmora::tk::exit_process(0);
}
