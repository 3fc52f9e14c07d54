// The system's text for an errno value, whichever strerror_r the C library declares.
#include "core/logic/error_text.h"

#include <cstring>

namespace velmora {
namespace {

// strerror_r comes in two forms (XSI returns a status, GNU a string); the
// overloads accept whichever the C library declares.
[[maybe_unused]] const char* strerror_result(int status, const char* buffer) {
  return status == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* strerror_result(const char* text, const char*) { return text; }

}  // namespace

std::string error_text(int error) {
  char buffer[256] = "";
  return strerror_result(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace velmora
