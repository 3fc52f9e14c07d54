// The help page's opener per system, and the wording of its start failure.
#include "core/logic/help_command.h"

#include "core/logic/error_text.h"

namespace velmora {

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
