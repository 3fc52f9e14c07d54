// The one way the program ends once Tcl is running.
#pragma once

namespace velmora::tk {

// Flushes the standard streams and ends the process at once with `status`.
// Library clean-up and static destructors are skipped on purpose: load workers
// may still be writing, and tearing Tcl or libcurl down under them crashes.
[[noreturn]] void exit_process(int status);

}  // namespace velmora::tk
