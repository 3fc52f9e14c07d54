// The system's text for an errno value.
#pragma once

#include <string>

namespace velmora {

// strerror's text for `error` ("No such file or directory" for ENOENT), safe
// on any thread; "Unknown error" when the C library has none.
std::string error_text(int error);

}  // namespace velmora
