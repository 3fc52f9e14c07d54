// Saving the content view as text: the bytes written, replacing files, failures
// that leave everything as it was, and Tk's own save dialog.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/display/support/harness.h"
#include "tests/support/fixtures.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

struct Shown {
  std::string title, message;
};

class SavePageTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    dir = make_temp_dir("velmora-save");
    make_browser();
    wait_for_start_page();
    answer_dialogs();
  }
  // The save dialog answers `chosen`; errors are kept in `errors`.
  void answer_dialogs() {
    real_ask_save_filename = browser->dialogs().ask_save_filename;
    browser->dialogs().ask_save_filename = [this] {
      ++asked;
      return chosen;
    };
    browser->dialogs().show_error = [this](const std::string& title, const std::string& message) {
      errors.push_back({title, message});
    };
  }
  void TearDown() override {
    DisplayTest::TearDown();
    fs::remove_all(dir);
  }

  void show(const std::string& text) {
    browser->main_window().content_text().call("delete", "1.0", "end");
    browser->main_window().content_text().call("insert", "end", text);
  }

  std::vector<std::string> listing(const fs::path& where) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(where))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  fs::path dir;
  std::function<std::string()> real_ask_save_filename;
  std::string chosen;
  int asked = 0;
  std::vector<Shown> errors;
};

TEST_F(SavePageTest, WritesTheViewsTextAsUtf8WithItsFinalLineFeed) {
  struct Case {
    const char* name;
    std::string view;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"three letters", "abc", "abc\n"},
      {"e acute", "\xC3\xA9", "\xC3\xA9\n"},
      {"empty view", "", "\n"},
      {"two lines", "one\ntwo", "one\ntwo\n"},
      {"ends with a line feed", "one\n", "one\n\n"},
      {"outside the basic plane", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\n"},
      {"nul character", std::string("a\0b", 3), std::string("a\0b\n", 4)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chosen = (dir / ("page" + std::to_string(n++) + ".txt")).string();
    show(c.view);
    browser->save_page();
    EXPECT_EQ(read_file(chosen), c.bytes);
  }
  EXPECT_EQ(asked, static_cast<int>(cases.size()));
  EXPECT_TRUE(errors.empty());
  // Nothing but the saved files is left in the directory.
  EXPECT_EQ(listing(dir).size(), cases.size());
}

TEST_F(SavePageTest, LinksAndTheMessageOfAFailedLoadAreSavedAsShown) {
  // The start page failed: the view holds its message and current_url is set.
  const std::string message = view_text();
  ASSERT_FALSE(message.empty());
  chosen = (dir / "failed.txt").string();
  browser->save_page();
  EXPECT_EQ(read_file(chosen), message + "\n");

  browser->update_content(PageContent{"before [LINK:the link]after", {{"the link", "http://example.org/hidden"}},
                                      "http://example.org/", 0.1});
  browser->save_page();
  EXPECT_EQ(read_file(chosen), "before the link after\n");
}

TEST_F(SavePageTest, ReplacesAnExistingFileKeepingItsPermissions) {
  const fs::path existing = dir / "existing.txt";
  write(existing, "old contents, longer than the new ones\n");
  chmod(existing.c_str(), 0640);
  chosen = existing.string();
  show("new");
  browser->save_page();
  EXPECT_EQ(read_file(chosen), "new\n");
  EXPECT_EQ(mode_of(existing), 0640u);

  // Saving through a symbolic link writes the file it points to.
  const fs::path link = dir / "link.txt";
  fs::create_symlink(existing, link);
  chosen = link.string();
  show("through the link");
  browser->save_page();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(existing.string()), "through the link\n");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"existing.txt", "link.txt"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(SavePageTest, NewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(0);
  umask(mask);
  chosen = (dir / "new.txt").string();
  show("x");
  browser->save_page();
  EXPECT_EQ(mode_of(chosen), 0666u & ~static_cast<unsigned>(mask));
}

TEST_F(SavePageTest, DeviceIsWrittenToNotReplaced) {
  chosen = "/dev/null";
  show("into the void");
  browser->save_page();
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SavePageTest, FailureShowsTheReasonAndLeavesNothingBehind) {
  fs::create_directory(dir / "sub");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"directory that does not exist", (dir / "missing" / "page.txt").string(), "No such file or directory"},
      {"an existing directory", (dir / "sub").string(), "Is a directory"},
      {"a file system that takes no files", "/proc/velmora-save-test.txt", ""},
      {"a pipe nobody reads", (dir / "pipe").string(), "No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    chosen = c.path;
    show("text");
    testing::internal::CaptureStderr();
    browser->save_page();
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Error");
    EXPECT_EQ(errors[0].message.rfind("The page could not be saved to " + c.path + ": ", 0), 0u) << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.reason), std::string::npos) << errors[0].message;
    EXPECT_NE(report.find(errors[0].message), std::string::npos) << report;
  }
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"pipe", "sub"}));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(listing(dir / "sub").empty());
  EXPECT_FALSE(fs::exists("/proc/velmora-save-test.txt"));
}

TEST_F(SavePageTest, FailedWriteLeavesTheExistingFileIntact) {
  const fs::path existing = dir / "keep.txt";
  write(existing, "old contents\n");
  chosen = existing.string();
  show(std::string(1000, 'n'));
  // A file size limit makes the write fail the way a full disk would, for
  // every user alike.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = 16;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  testing::internal::CaptureStderr();
  browser->save_page();
  testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("File too large"), std::string::npos) << errors[0].message;
  EXPECT_EQ(read_file(existing.string()), "old contents\n");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(SavePageTest, NoAddressOrACancelledDialogDoesNothing) {
  for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
    make_browser_at(address);
    answer_dialogs();
    show("abc");
    browser->save_page();
  }
  EXPECT_EQ(asked, 0);
  load_page("unreachable:page");
  chosen = "";
  browser->save_page();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(listing(dir).empty());
  EXPECT_TRUE(errors.empty());
}

class SavePageWithTheRealDialogTest : public SavePageTest {
 protected:
  // Has a timer answer Tk's save dialog from inside its own event loop: type
  // `name` into its file-name entry and press Save.
  void answer_dialog_with(const std::string& name) {
    tries = 0;
    answer = [this, name] {
      const bool open = interp->to_bool(interp->call("winfo", "exists", kDialog)) &&
                        interp->to_bool(interp->call("winfo", "ismapped", kDialog));
      if (!open) {
        if (++tries < kPatience.count() / 10) interp->after(10, answer);
        return;
      }
      interp->call(kDialog + std::string(".contents.f2.ent"), "delete", 0, "end");
      interp->call(kDialog + std::string(".contents.f2.ent"), "insert", 0, name);
      interp->call(kDialog + std::string(".contents.f2.ok"), "invoke");
      // Should the dialog refuse the answer, cancel it rather than hang.
      interp->after(static_cast<int>(kPatience.count()), [this, round = saves_done] {
        if (saves_done == round && interp->to_bool(interp->call("winfo", "exists", kDialog)) &&
            interp->to_bool(interp->call("winfo", "ismapped", kDialog))) {
          ADD_FAILURE() << "the save dialog stayed open";
          interp->call(kDialog + std::string(".contents.f2.cancel"), "invoke");
        }
      });
    };
    interp->after(10, answer);
  }

  static constexpr const char* kDialog = ".__tk_filedialog";
  std::function<void()> answer;
  int tries = 0;
  int saves_done = 0;  // saves that have returned, so that a late check knows its dialog is gone
};

TEST_F(SavePageWithTheRealDialogTest, TypedNameGetsTxtOnlyWithoutAnExtension) {
  browser->dialogs().ask_save_filename = real_ask_save_filename;
  struct Case {
    std::string typed, saved;
  };
  const std::vector<Case> cases = {{"page", "page.txt"}, {"notes.md", "notes.md"}};
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    show("saved through the dialog");
    answer_dialog_with((dir / c.typed).string());
    browser->save_page();
    ++saves_done;
    EXPECT_EQ(read_file((dir / c.saved).string()), "saved through the dialog\n");
    expected.push_back(c.saved);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(dir), expected);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace velmora::test
