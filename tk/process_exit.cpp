// Ending the process without running destructors under live worker threads.
#include "tk/process_exit.h"

#include <unistd.h>

#include <cstdio>

namespace velmora::tk {

void exit_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace velmora::tk
