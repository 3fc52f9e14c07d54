// Entry point of every display test program.
#include <gtest/gtest.h>

#include "tk/process_exit.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Ends like the browser does: load workers that a test left running must not
  // see static destructors and library clean-up run under them.
  velmora::tk::exit_process(RUN_ALL_TESTS());
}
