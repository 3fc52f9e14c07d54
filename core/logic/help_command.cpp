// The help page's opener per system, and the wording of its start failure.
#include "core/logic/help_command.h"

#include <cstring>

namespace velmora {
namespace {

// strerror_r comes in two forms (XSI returns a status, GNU a string); the
// overloads accept whichever the C library declares.
[[maybe_unused]] const char* strerror_result(int status, const char* buffer) {
  return status == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* strerror_result(const char* text, const char*) { return text; }

std::string error_text(int error) {
  char buffer[256] = "";
  return strerror_result(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace

HelpCommand help_command(std::string_view system_name, std::string_view url) {
  if (system_name == "Windows") return {{"start", std::string(url)}, true};
  if (system_name == "Darwin") return {{"open", std::string(url)}, false};
  return {{"xdg-open", std::string(url)}, false};
}

std::string help_failure_message(int error, std::string_view program) {
  return "Velmora is very sorry! An error occurred while trying to open the help page: [Errno " +
         std::to_string(error) + "] " + error_text(error) + ": '" + std::string(program) + "'";
}

}  // namespace velmora
