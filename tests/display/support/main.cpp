// Entry point of every display test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/display/support/harness.h"
#include "tk/process_exit.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as the build does) needs no display; running them does,
  // and without one the program stops here with one line instead of failing
  // every test on its own.
  if (!::testing::GTEST_FLAG(list_tests)) {
    const std::string problem = velmora::test::display_problem();
    if (!problem.empty()) {
      std::fprintf(stderr, "display tests need an X display: %s; run them under scripts/with-display\n",
                   problem.c_str());
      velmora::tk::exit_process(1);
    }
  }
  // Ends like the browser does: load workers that a test left running must not
  // see static destructors and library clean-up run under them.
  velmora::tk::exit_process(RUN_ALL_TESTS());
}
