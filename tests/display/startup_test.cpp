// The program as a whole: how start-up fails, and how the window's close ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/logic/site.h"
#include "tests/support/fixtures.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string stderr_text;
};

// Starts the program in `dir`, with DISPLAY unset when `display` is false, and
// runs `while_running` (if any) before waiting for the end, at most 20 s.
// `proxy` receives the program's requests, so none leaves the machine.
ProgramRun run_program(const fs::path& dir, bool display, const std::function<void(pid_t)>& while_running = {},
                       const std::string& proxy = "http://127.0.0.1:9") {
  fs::path err = dir / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!display) unsetenv("DISPLAY");
    setenv("http_proxy", proxy.c_str(), 1);
    setenv("https_proxy", proxy.c_str(), 1);
    FILE* f = freopen(err.c_str(), "w", stderr);
    (void)f;
    execl(VELMORA_BINARY, VELMORA_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (while_running) while_running(pid);
  ProgramRun run;
  int status = 0;
  bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kPatience);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the program did not end";
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.stderr_text = read_file(err.string());
  return run;
}

class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("velmora-startup");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(StartupTest, FailsWithStatusOneWithoutAReadablePicture) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}},
      {"not a picture", [](const fs::path& d) { std::ofstream(d / "velmora.png") << "plain text"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "velmora.png");
    c.prepare(dir);
    ProgramRun run = run_program(dir, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.stderr_text.find("velmora: start-up failed"), std::string::npos) << run.stderr_text;
  }
}

TEST_F(StartupTest, PictureBesideTheProgramDoesNotCount) {
  // The program's own folder has none either way; the repository's copy lies
  // beside the sources, not in the working directory.
  ASSERT_TRUE(fs::exists(fs::path(VELMORA_SOURCE_DIR) / "velmora.png"));
  ProgramRun run = run_program(dir, true);
  EXPECT_EQ(run.status, 1);
}

TEST_F(StartupTest, FailsWithStatusOneWithoutADisplay) {
  fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "velmora.png", dir / "velmora.png");
  ProgramRun run = run_program(dir, false);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stderr_text.find("velmora: start-up failed"), std::string::npos) << run.stderr_text;
}

TEST_F(StartupTest, ClosingTheWindowEndsWithStatusZeroAlsoWhileAPageLoads) {
  fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "velmora.png", dir / "velmora.png");
  // The start page's request reaches this proxy, which never answers it.
  TestHttpServer proxy;
  proxy.on(kStartPageUrl, never_answer());
  ProgramRun run = run_program(
      dir, true,
      [&](pid_t) {
        ASSERT_TRUE(wait_until([&] { return !proxy.requests().empty(); }, kPatience));
        // The window manager's close button: wmctrl asks it to close the window.
        int rc = std::system("timeout 60 sh -c 'until wmctrl -c \"Velmora Browser\" 2>/dev/null; do sleep 0.1; done'");
        EXPECT_EQ(rc, 0);
      },
      proxy.url(""));
  EXPECT_EQ(run.status, 0) << run.stderr_text;
}

}  // namespace
}  // namespace velmora::test
