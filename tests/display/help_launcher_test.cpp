// The help launcher: the opener started with the help address, and the message
// when it cannot be started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/display/support/harness.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Holds what an error box would have shown, plus the status bar text at the moment it was shown.
struct Shown {
  std::string title, message, status_while_shown;
};

class HelpLauncherTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    dir = make_temp_dir("velmora-help");
    // PATH is saved so TearDown can restore it, or unset it when it was not set at the start.
    if (const char* path = std::getenv("PATH")) saved_path = path;
  }
  void TearDown() override {
    DisplayTest::TearDown();
    if (saved_path)
      setenv("PATH", saved_path->c_str(), 1);
    else
      unsetenv("PATH");
    fs::remove_all(dir);
  }

  void start(const std::string& help_page) {
    BrowserOptions options = test_options();
    options.help_page = help_page;
    make_browser(options);
    wait_for_start_page();
    // show_error is replaced once the browser has started, so no real box opens. Each call records
    // its title, message and the status text at that moment.
    browser->dialogs().show_error = [this](const std::string& title, const std::string& message) {
      shown.push_back({title, message, status_text()});
    };
  }

  // An "xdg-open" in its own directory, first on PATH, that records its
  // arguments and its process id and then exits with `status`.
  void install_opener(int status) {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    const fs::path script = bin / "xdg-open";
    // printf writes the argument count and then each argument on its own line. Both files are
    // written under .part names and then moved, and pid is moved last, so its presence means both
    // files are complete.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$#\" \"$@\" > '" << (dir / "args.part").string() << "'\n"
                          << "echo $$ > '" << (dir / "pid.part").string() << "'\n"
                          << "mv '" << (dir / "args.part").string() << "' '" << (dir / "args").string() << "'\n"
                          << "mv '" << (dir / "pid.part").string() << "' '" << (dir / "pid").string() << "'\n"
                          << "exit " << status << "\n";
    // owner_all makes the script executable by its owner.
    fs::permissions(script, fs::perms::owner_all);
    // The script's directory comes first on PATH, while /usr/bin and /bin still supply sh, printf
    // and mv.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }

  fs::path dir;
  std::optional<std::string> saved_path;
  std::vector<Shown> shown;
};

TEST_F(HelpLauncherTest, MissingOpenerIsShownInTheStatusBarAndAnErrorBox) {
  start("http://127.0.0.1:9/velmora/help/");
  fs::create_directory(dir / "empty");
  // PATH now holds only an empty directory, so no xdg-open can be found.
  setenv("PATH", (dir / "empty").c_str(), 1);
  browser->open_help();
  const std::string message =
      "Velmora is very sorry! An error occurred while trying to open the help page: "
      "[Errno 2] No such file or directory: 'xdg-open'";
  // Exactly one error box must be shown.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Error");
  EXPECT_EQ(shown[0].message, message);
  // The status bar says it before the box opens and still after it closed.
  EXPECT_EQ(shown[0].status_while_shown, message);
  EXPECT_EQ(status_text(), message);
  pump_pending();
  EXPECT_EQ(status_text(), message);
}

struct OpenerCase {
  const char* name;
  std::string address;
  int exit_status;
};

class HelpOpenerTest : public HelpLauncherTest, public testing::WithParamInterface<OpenerCase> {};

TEST_P(HelpOpenerTest, OpenerGetsExactlyTheHelpAddressAndIsReaped) {
  const OpenerCase& c = GetParam();
  start(c.address);
  install_opener(c.exit_status);
  const std::string status_before = status_text();
  browser->open_help();
  // The pid file is moved into place last, so waiting on it also covers the args file.
  ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "pid"); }));
  // The "1" line is the argument count: the address arrives as a single argument, unchanged even
  // when it holds shell characters.
  EXPECT_EQ(read_file((dir / "args").string()), "1\n" + c.address + "\n");
  EXPECT_TRUE(shown.empty());
  pump_pending();
  // Even an opener that exits with a failure shows no box and leaves the status text unchanged.
  EXPECT_EQ(status_text(), status_before);
  // Once the opener has ended, nothing of it is left: not even a zombie.
  const std::string pid = read_file((dir / "pid").string());
  // The pid is the first line of the file. Its /proc entry goes away only once the opener has
  // exited and been reaped.
  const fs::path process = "/proc/" + pid.substr(0, pid.find('\n'));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(process); })) << process;
}

INSTANTIATE_TEST_SUITE_P(
    Openers, HelpOpenerTest,
    testing::Values(OpenerCase{"help_page", "http://127.0.0.1:9/velmora/help/", 0},
                    OpenerCase{"shell_characters", "http://127.0.0.1:9/h?a=1&b=$(id) 'y' \"z\";w`id`", 0},
                    OpenerCase{"failing_opener", "http://127.0.0.1:9/velmora/help/", 1}),
    [](const testing::TestParamInfo<OpenerCase>& param) { return std::string(param.param.name); });

// Keeps the lines that mention "socket:", which is how both ls -l and read_symlink show socket
// descriptors.
std::vector<std::string> sockets_listed(const std::string& listing) {
  std::vector<std::string> sockets;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);)
    if (line.find("socket:") != std::string::npos) sockets.push_back(line);
  return sockets;
}

TEST_F(HelpLauncherTest, OpenerHoldsNoneOfTheBrowsersDescriptors) {
  start("http://127.0.0.1:9/velmora/help/");
  const fs::path bin = dir / "bin";
  fs::create_directory(bin);
  // This opener lists its own open descriptors and writes nothing else.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nls -l /proc/$$/fd > '" << (dir / "fds.part").string() << "'\nmv '"
                                  << (dir / "fds.part").string() << "' '" << (dir / "fds").string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  browser->open_help();
  ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "fds"); }));
  // The browser holds its display connection; the opener must not.
  std::string own;
  // The test process's own descriptors are read through their links; an error leaves an empty line
  // for that descriptor.
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    own += fs::read_symlink(fd.path(), error).string() + "\n";
  }
  // The browser process does hold a socket, so an empty listing from the opener shows that the
  // socket was not inherited.
  ASSERT_FALSE(sockets_listed(own).empty());
  EXPECT_TRUE(sockets_listed(read_file((dir / "fds").string())).empty()) << read_file((dir / "fds").string());
}

}  // namespace
}  // namespace velmora::test
