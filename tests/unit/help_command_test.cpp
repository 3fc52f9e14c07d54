// Tests of the help page opener chosen per system name and of the start-failure message.
#include "core/logic/help_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The match is exact and case-sensitive. Only "Windows" runs "start" through the shell and only
// "Darwin" runs "open". Every other name falls back to "xdg-open" without a shell, including
// another case, a trailing space, another system or the empty string.
TEST(HelpCommand, ChoosesTheOpenerBySystemNameExactly) {
  const std::string url = "http://www.velmora.org/velmora/help/";
  struct Case {
    const char* system;
    const char* program;
    bool through_shell;
  };
  const std::vector<Case> cases = {
      {"Windows", "start", true},     {"Darwin", "open", false},    {"Linux", "xdg-open", false},
      {"windows", "xdg-open", false}, {"WINDOWS", "xdg-open", false}, {"darwin", "xdg-open", false},
      {"Darwin ", "xdg-open", false}, {"FreeBSD", "xdg-open", false}, {"", "xdg-open", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    const HelpCommand command = help_command(c.system, url);
    // Whatever the system, argv holds exactly two words: the opener, then the address unchanged.
    EXPECT_EQ(command.argv, (std::vector<std::string>{c.program, url}));
    EXPECT_EQ(command.through_shell, c.through_shell);
  }
}

// A space, a semicolon, quotes and a $(...) in the address stay inside the one argv element. This
// holds even for the Windows opener, which goes through the shell.
TEST(HelpCommand, AddressIsOneWordWhateverItHolds) {
  const std::string url = "http://h/a b;rm -rf ~/'$(x)'";
  EXPECT_EQ(help_command("Linux", url).argv, (std::vector<std::string>{"xdg-open", url}));
  EXPECT_EQ(help_command("Windows", url).argv, (std::vector<std::string>{"start", url}));
}

// The expected text is the fixed apology prefix, then "[Errno N] description: 'program'". N is the
// number passed in, and the description is the system's wording for that number.
TEST(HelpFailureMessage, NamesTheErrnoItsTextAndTheProgram) {
  const std::string prefix = "Velmora is very sorry! An error occurred while trying to open the help page: ";
  struct Case {
    int error;
    const char* program;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ENOENT, "xdg-open", prefix + "[Errno 2] No such file or directory: 'xdg-open'"},
      {EACCES, "open", prefix + "[Errno 13] Permission denied: 'open'"},
      {ENOEXEC, "xdg-open", prefix + "[Errno 8] Exec format error: 'xdg-open'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(help_failure_message(c.error, c.program), c.message);
  }
}

}  // namespace
}  // namespace velmora
