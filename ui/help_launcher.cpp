// The help launcher: the help page handed to the system's URL opener, which runs on its own.
#include "ui/help_launcher.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/help_command.h"

extern char** environ;

namespace velmora {
namespace {

std::string system_name() {
  utsname info{};
  return uname(&info) == 0 ? std::string(info.sysname) : std::string();
}

// Starts `argv` (found on PATH) without a shell and without waiting for it.
// The child gets the standard streams and the environment, but none of the
// browser's other descriptors and no signal set-up of its own. Returns the
// errno of a failed start.
int spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int error = posix_spawnp(&pid, words[0], &actions, &attributes, words.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  // Nobody waits for the opener, but its exit must still be collected so that
  // it does not stay behind as a zombie.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace

void open_help(const std::string& help_page, const std::function<void(const std::string&)>& show_status,
               const Dialogs& dialogs) {
  const HelpCommand opener = help_command(system_name(), help_page);
  // The command interpreter gets the address as an argument of its own, never
  // inside the script it runs.
  const std::vector<std::string> argv =
      opener.through_shell ? std::vector<std::string>{"/bin/sh", "-c", opener.argv[0] + " \"$1\"", "sh", opener.argv[1]}
                           : opener.argv;
  if (const int error = spawn_detached(argv); error != 0) {
    const std::string message = help_failure_message(error, argv[0]);
    show_status(message);
    dialogs.show_error("Error", message);
  }
}

}  // namespace velmora
