// Saving the content view as text: the bytes written, replacing files, failures
// that leave everything as it was, and Tk's own save dialog.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Title and message of one error box the save would have shown.
struct Shown {
  std::string title, message;
};

class SavePageTest : public DisplayTest {
 protected:
  // The browser must exist before answer_dialogs replaces its dialog hooks; the temporary folder
  // is made first so every test has a place to save into.
  void SetUp() override {
    DisplayTest::SetUp();
    dir = make_temp_dir("velmora-save");
    make_browser();
    wait_for_start_page();
    answer_dialogs();
  }
  // The save dialog answers `chosen`; errors are kept in `errors`.
  void answer_dialogs() {
    // Kept so that a derived fixture can put the real Tk save dialog back.
    real_ask_save_filename = browser->dialogs().ask_save_filename;
    // Each save's question is counted and answered with chosen; leaving chosen empty is how these
    // tests answer as a cancelled dialog.
    browser->dialogs().ask_save_filename = [this] {
      ++asked;
      return chosen;
    };
    // Errors are recorded instead of shown, so no modal box blocks the test.
    browser->dialogs().show_error = [this](const std::string& title, const std::string& message) {
      errors.push_back({title, message});
    };
  }
  // The base teardown runs first, then the folder and all saved files go.
  void TearDown() override {
    DisplayTest::TearDown();
    fs::remove_all(dir);
  }

  // Writes straight into the content widget, bypassing rendering, so no link tags, history or
  // status change.
  void show(const std::string& text) {
    browser->main_window().content_text().call("delete", "1.0", "end");
    browser->main_window().content_text().call("insert", "end", text);
  }

  // Names one level deep, sorted so that they compare with expected lists whatever order the
  // directory gives.
  std::vector<std::string> listing(const fs::path& where) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(where))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // Permission bits including setuid, setgid and sticky; stat's result is not checked, so a
  // missing file reads as mode 0.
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

// The save appends one line feed to the view's text, so "one\n" becomes "one\n\n" and an empty
// view becomes a lone "\n"; a NUL and a four-byte UTF-8 character must come through unchanged.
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
    // A fresh file per case, so no case can pass on another case's output.
    chosen = (dir / ("page" + std::to_string(n++) + ".txt")).string();
    show(c.view);
    browser->save_page();
    EXPECT_EQ(read_file(chosen), c.bytes);
  }
  // The dialog is asked once per save, and the final count of entries shows that no temporary
  // files are left.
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

  // After a real render the saved text is what the view shows: the link text followed by its
  // blank, never the link's address.
  browser->update_content(PageContent{"before [LINK:the link]after", {{"the link", "http://example.org/hidden"}},
                                      "http://example.org/", 0.1});
  browser->save_page();
  EXPECT_EQ(read_file(chosen), "before the link after\n");
}

// The old contents are longer, so any tail of them left behind would show in the read-back; the
// 0640 mode must survive the replacement.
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
  // The link itself must stay a link, its target gets the text, and no extra names appear beside
  // them.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(existing.string()), "through the link\n");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"existing.txt", "link.txt"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(SavePageTest, NewFileGetsTheUsualPermissions) {
  // umask can only be read by setting it, so it is set to 0 and at once put back; with a mask of
  // 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  chosen = (dir / "new.txt").string();
  show("x");
  browser->save_page();
  EXPECT_EQ(mode_of(chosen), 0666u & ~static_cast<unsigned>(mask));
}

TEST_F(SavePageTest, DeviceIsWrittenToNotReplaced) {
  // A character device must be written into, not swapped for a regular file, and without an error.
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
  // Each case expects one error naming the path and the system's reason; the /proc case's reason
  // is empty, and find("") always matches, so only the prefix and the report are checked there.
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
    // The message must begin with the fixed text and the chosen path, followed by ": " and the
    // reason.
    EXPECT_EQ(errors[0].message.rfind("The page could not be saved to " + c.path + ": ", 0), 0u) << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.reason), std::string::npos) << errors[0].message;
    // The same message must also be written to stderr.
    EXPECT_NE(report.find(errors[0].message), std::string::npos) << report;
  }
  // After every failure only the two fixtures remain: no partial or temporary file in the folder
  // or the sub-folder, and the pipe is still a pipe.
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
  // The limit of 16 bytes is far below the 1000 bytes shown, and SIGXFSZ is ignored so the
  // oversized write fails with EFBIG instead of ending the test process.
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = 16;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  testing::internal::CaptureStderr();
  browser->save_page();
  testing::internal::GetCapturedStderr();
  // Limits and signal handling are restored before any ASSERT can return early and leave them
  // tight for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("File too large"), std::string::npos) << errors[0].message;
  // The failed write must leave the old file whole and no temporary file beside it.
  EXPECT_EQ(read_file(existing.string()), "old contents\n");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(SavePageTest, NoAddressOrACancelledDialogDoesNothing) {
  // A browser with no address or an empty one must save nothing and never open the dialog;
  // answer_dialogs runs again because each make_browser_at builds a new browser.
  for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
    make_browser_at(address);
    answer_dialogs();
    show("abc");
    browser->save_page();
  }
  EXPECT_EQ(asked, 0);
  // Loading an address that cannot be reached still sets one, so the dialog is asked, and its
  // empty answer writes nothing.
  load_page("unreachable:page");
  chosen = "";
  browser->save_page();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(listing(dir).empty());
  EXPECT_TRUE(errors.empty());
}

// Saving as an ordinary user, whom permissions bind: the save runs in a child
// process that has become "nobody", with the supplementary groups given.
class SavePageAsAnOrdinaryUserTest : public SavePageTest {
 protected:
  static constexpr uid_t kNobody = 65534;
  static constexpr gid_t kNogroup = 65534;
  static constexpr gid_t kOtherGroup = 100;

  // Changing users needs root; the folder is opened to 0755 so the ordinary user can enter it, and
  // the test is skipped where that user still cannot reach it.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    SavePageTest::SetUp();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // A root folder no one else may enter (a bare chroot's, say) keeps the user out of everything.
    if (!reachable_by_nobody(dir)) GTEST_SKIP() << "an ordinary user cannot reach " << dir << " here: skipped";
  }

  static bool reachable_by_nobody(const fs::path& folder) {
    // The child drops its group before its user, since after setuid it could no longer change
    // group; it exits 0 only if the folder can be searched, 1 if not and 2 if dropping failed.
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(2);
      _exit(access(folder.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Saves the view to `chosen` as nobody; returns the error boxes the save showed.
  std::vector<std::string> save_as_nobody(const std::vector<gid_t>& groups) {
    // The child's errors vector is its own copy after fork, so the error lines travel back to the
    // parent through this pipe.
    int channel[2];
    if (pipe(channel) != 0) {
      ADD_FAILURE() << "no pipe";
      return {};
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      // The child's stderr goes to /dev/null so the save's own report does not mix into the test
      // output.
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDERR_FILENO);
      // Supplementary groups must be set while still root, before setuid gives that up; any
      // failure exits with 2, which the parent's status check reports.
      if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(2);
      browser->save_page();
      for (const Shown& shown : errors) {
        const std::string line = shown.title + ": " + shown.message + "\n";
        if (::write(channel[1], line.data(), line.size()) < 0) _exit(3);
      }
      _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child exits instead of
    // blocking for ever.
    close(channel[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saving child failed: " << status;
    std::vector<std::string> lines;
    // Splits the replies at line feeds; a trailing piece with no line feed is dropped.
    for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(said.substr(at, end - at));
    return lines;
  }

  static struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
  }
};

TEST_F(SavePageAsAnOrdinaryUserTest, PermissionsOwnersAndLinksAreKept) {
  // refused means an error and the old contents kept; written_in_place means new contents in the
  // same inode; replaced means a new inode. In every outcome the mode, owner, group and folder
  // listing stay as they were.
  enum class Outcome { refused, written_in_place, replaced };
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool second_link;
    std::vector<gid_t> groups;  // nobody's supplementary groups
    Outcome outcome;
  };
  // Expected: a read-only file is refused even in a writable folder; a read-only folder, a second
  // hard link or an owner or group the user could not give a new file all force writing in place;
  // the user's own file, or one of a group the user is in, may be replaced.
  const std::vector<Case> cases = {
      {"a read-only file in a writable folder", 0755, kNobody, kOtherGroup, 0444, false, {kNogroup},
       Outcome::refused},
      {"a writable file in a read-only folder", 0555, kNobody, kNogroup, 0644, false, {kNogroup},
       Outcome::written_in_place},
      {"a file with a second hard link", 0755, kNobody, kNogroup, 0644, true, {kNogroup}, Outcome::written_in_place},
      {"a file of a group the user is not in", 0755, kNobody, kOtherGroup, 0664, false, {kNogroup},
       Outcome::written_in_place},
      {"another user's file the user may write", 0755, 0, 0, 0666, false, {kNogroup}, Outcome::written_in_place},
      {"a file of another group the user is in", 0755, kNobody, kOtherGroup, 0640, false, {kNogroup, kOtherGroup},
       Outcome::replaced},
      {"the user's own file", 0755, kNobody, kNogroup, 0600, false, {kNogroup}, Outcome::replaced},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / ("case" + std::to_string(n++));
    fs::create_directory(folder);
    const fs::path file = folder / "page.txt";
    write(file, "old contents\n");
    ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    if (c.second_link) fs::create_hard_link(file, folder / "other name.txt");
    // The folder is given to the user last, after the file's owner and mode are set, so its mode
    // decides whether the user may create names there.
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    // Listing and inode are taken before the save, to show afterwards that no name was added or
    // lost and whether the file was replaced.
    const std::vector<std::string> before = listing(folder);
    const ino_t inode = status_of(file).st_ino;

    chosen = file.string();
    show("new contents");
    const std::vector<std::string> shown = save_as_nobody(c.groups);

    const struct stat after = status_of(file);
    if (c.outcome == Outcome::refused) {
      EXPECT_EQ(shown, std::vector<std::string>{"Error: The page could not be saved to " + chosen +
                                                ": Permission denied"});
      EXPECT_EQ(read_file(chosen), "old contents\n");
    } else {
      EXPECT_TRUE(shown.empty()) << shown.front();
      EXPECT_EQ(read_file(chosen), "new contents\n");
      EXPECT_EQ(after.st_ino == inode, c.outcome == Outcome::written_in_place);
    }
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(listing(folder), before);
    if (c.second_link) {
      // With a second hard link, the other name must see the new contents too, which only writing
      // in place gives.
      EXPECT_EQ(read_file((folder / "other name.txt").string()), "new contents\n");
    }
    // The folder is made writable again before the next case.
    chmod(folder.c_str(), 0755);
  }
}

TEST_F(SavePageAsAnOrdinaryUserTest, NewFileInAFolderTheUserMayNotWriteIsAnError) {
  const fs::path folder = dir / "closed";
  fs::create_directory(folder);
  // The folder stays root's, so the ordinary user may not create a file there: the save must fail
  // with "Permission denied" and leave the folder empty.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);  // root's, and closed to others
  chosen = (folder / "page.txt").string();
  show("text");
  EXPECT_EQ(save_as_nobody({kNogroup}),
            std::vector<std::string>{"Error: The page could not be saved to " + chosen + ": Permission denied"});
  EXPECT_TRUE(listing(folder).empty());
}

class SavePageWithTheRealDialogTest : public SavePageTest {
 protected:
  // Has a timer answer Tk's save dialog from inside its own event loop: type
  // `name` into its file-name entry and press Save.
  void answer_dialog_with(const std::string& name) {
    tries = 0;
    // Polls every 10 ms until the dialog exists and is mapped, giving up after kPatience.count() /
    // 10 tries; the lambda reschedules itself through the member so it can be called again.
    answer = [this, name] {
      const bool open = interp->to_bool(interp->call("winfo", "exists", kDialog)) &&
                        interp->to_bool(interp->call("winfo", "ismapped", kDialog));
      if (!open) {
        if (++tries < kPatience.count() / 10) interp->after(10, answer);
        return;
      }
      // These paths are the entry and buttons inside Tk's own file dialog.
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
  // Raised by the test after each save_page returns.
  int saves_done = 0;  // saves that have returned, so that a late check knows its dialog is gone
};

TEST_F(SavePageWithTheRealDialogTest, TypedNameGetsTxtOnlyWithoutAnExtension) {
  // Puts back the real Tk dialog: a typed name without an extension gets ".txt", while one with an
  // extension is kept as typed.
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
  // Only the files that were saved are in the folder.
  EXPECT_EQ(listing(dir), expected);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace velmora::test
