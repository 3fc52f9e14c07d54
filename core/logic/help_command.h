// Which program opens the help page on which system, and how a failed start is told to the user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The command that hands an address to the system's URL opener.
struct HelpCommand {
  std::vector<std::string> argv;  // program, then the address
  bool through_shell = false;     // only the "start" of Windows' command interpreter needs one
};

// The opener for a system name as uname reports it, compared exactly: "Windows"
// gives "start" through the shell, "Darwin" gives "open", any other name
// "xdg-open"; the address is always the second word.
HelpCommand help_command(std::string_view system_name, std::string_view url);

// The message shown when the opener `program` could not be started because of
// `error` (an errno value), e.g. for ENOENT: "Velmora is very sorry! An error
// occurred while trying to open the help page: [Errno 2] No such file or
// directory: 'xdg-open'".
std::string help_failure_message(int error, std::string_view program);

}  // namespace velmora
