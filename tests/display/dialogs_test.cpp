// Tk's own dialogs behind the browser's dialog seam, each opened and answered for real.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// These are the window paths Tk's library gives its message box, colour chooser and file dialog.
// The tests reach the dialogs' children through these paths.
constexpr const char* kMessageBox = ".__tk__messagebox";
constexpr const char* kColorDialog = ".__tk__color";
constexpr const char* kFileDialog = ".__tk_filedialog";

// Each dialog call blocks in its own event loop until it is answered. The fixture therefore
// answers dialogs from a Tcl timer that is queued before the call is made.
class DialogsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
  }
  void TearDown() override {
    // poll returns at once when the queue is empty, so a timer still pending after this point does
    // nothing.
    m_answers.clear();
    DisplayTest::TearDown();
  }

  // Queues an answer for the next dialog that shows `window`. The dialogs run
  // their own event loop, so a timer set before one opens fires while it waits.
  // A dialog still open at the deadline is destroyed, which ends it as a
  // cancel, so that a failing test does not hang.
  // `ready`, when given, must also hold before `act` runs.
  void answer(const std::string& window, std::function<void()> act, std::function<bool()> ready = {}) {
    m_answers.push_back({window, std::move(act), std::move(ready)});
    // Only the first queued answer starts the polling timer and the deadline. Later answers join
    // the running loop, which keeps rescheduling itself while any remain.
    if (m_answers.size() == 1) {
      m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      interp->after(10, [this] { poll(); });
    }
  }
  bool all_answered() const { return m_answers.empty(); }

  // The window must both exist and be mapped, so a dialog that is built but not yet shown is not
  // answered early.
  bool shown(const std::string& window) {
    return interp->to_bool(interp->call("winfo", "exists", window)) &&
           interp->to_bool(interp->call("winfo", "ismapped", window));
  }
  std::string title(const std::string& window) { return interp->call_string("wm", "title", window); }

 private:
  struct Answer {
    std::string window;
    std::function<void()> act;
    std::function<bool()> ready;
  };

  // Runs every 10 ms. It answers the front entry once its window is shown and its `ready` check,
  // if any, holds; otherwise it gives up once the deadline has passed.
  void poll() {
    if (m_answers.empty()) return;
    const std::string window = m_answers.front().window;
    // Giving up reports the failure, drops every queued answer and destroys the window, which
    // makes the blocked dialog call return as if cancelled.
    auto give_up = [&](const std::string& why) {
      ADD_FAILURE() << window << ": " << why;
      m_answers.clear();
      if (interp->to_bool(interp->call("winfo", "exists", window))) interp->call("destroy", window);
    };
    if (shown(window) && (!m_answers.front().ready || m_answers.front().ready())) {
      // The answer is moved out and popped before act runs, so all_answered is already true once
      // the last act returns, and the next entry can match a dialog that opens later.
      std::function<void()> act = std::move(m_answers.front().act);
      m_answers.pop_front();
      // Each answer gets a fresh 10 seconds, counted from the moment the previous one was taken.
      m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      try {
        act();
      } catch (const std::exception& e) {
        // An exception from act becomes a test failure instead of escaping from the Tk timer
        // callback.
        return give_up(std::string("answering failed: ") + e.what());
      }
    } else if (std::chrono::steady_clock::now() > m_deadline) {
      return give_up("not answered in time");
    }
    // The loop re-arms only while answers remain; the clear done by give_up also stops it.
    if (!m_answers.empty()) interp->after(10, [this] { poll(); });
  }

  std::deque<Answer> m_answers;
  std::chrono::steady_clock::time_point m_deadline;
};

TEST_F(DialogsTest, MessageBoxesShowTheirTitleMessageAndIconWithOneOkButton) {
  struct Case {
    std::string name;
    // This is a pointer to a std::function member of Dialogs, so each case calls its own seam in
    // the same way.
    std::function<void(const std::string&, const std::string&)> Dialogs::*show;
    std::string icon;
  };
  const Case cases[] = {
      {"information", &Dialogs::show_info, "::tk::icons::information"},
      {"error", &Dialogs::show_error, "::tk::icons::error"},
  };
  // Titles and messages are data, whatever they hold.
  const std::string heading = "Title [exit 3] é";
  const std::string message = "Message $env(HOME) {unbalanced \\ %W 中";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen_title, seen_message, seen_icon;
    // has_cancel starts true, so the expectation fails if the answer never ran.
    bool has_cancel = true;
    // The answer is queued before the show call, which does not return until OK is pressed.
    answer(kMessageBox, [&] {
      const std::string w = kMessageBox;
      seen_title = title(w);
      seen_message = interp->call_string(w + ".msg", "cget", "-text");
      seen_icon = interp->call_string(w + ".bitmap", "cget", "-image");
      has_cancel = interp->to_bool(interp->call("winfo", "exists", w + ".cancel"));
      interp->call(w + ".ok", "invoke");
    });
    (browser->dialogs().*c.show)(heading, message);
    EXPECT_TRUE(all_answered());
    EXPECT_EQ(seen_title, heading);
    EXPECT_EQ(seen_message, message);
    EXPECT_EQ(seen_icon, c.icon);
    EXPECT_FALSE(has_cancel);
    EXPECT_EQ(interp->call_string("grab", "current"), "");
  }
}

TEST_F(DialogsTest, PrintEntryShowsTheNoticeInARealMessageBox) {
  std::string seen_title, seen_message;
  answer(kMessageBox, [&] {
    seen_title = title(kMessageBox);
    seen_message = interp->call_string(std::string(kMessageBox) + ".msg", "cget", "-text");
    interp->call(std::string(kMessageBox) + ".ok", "invoke");
  });
  // This is the menu of the first menubar entry. Every entry up to "end" is checked, and the last
  // command labelled Print is kept.
  const std::string menu = interp->call_string(".menubar", "entrycget", 0, "-menu");
  int print = -1;
  for (int i = 0, last = interp->to_int(interp->call(menu, "index", "end")); i <= last; ++i)
    if (interp->call_string(menu, "type", i) == "command" &&
        interp->call_string(menu, "entrycget", i, "-label") == "Print")
      print = i;
  ASSERT_GE(print, 0);
  // Invoking the entry blocks until the queued answer presses OK.
  interp->call(menu, "invoke", print);
  EXPECT_TRUE(all_answered());
  EXPECT_EQ(seen_title, "Print");
  EXPECT_EQ(seen_message, "Printing functionality not implemented yet.");
}

// The colour dialog's parts that a user works: the selection entry (Return
// there takes its text), and the OK and Cancel buttons.
void choose_colour(tk::Interp& interp, const std::string& colour) {
  const std::string entry = std::string(kColorDialog) + ".top.sel.ent";
  interp.call(entry, "delete", 0, "end");
  interp.call(entry, "insert", 0, colour);
  interp.call("tk::dialog::color::HandleSelEntry", kColorDialog);
  interp.call(std::string(kColorDialog) + ".bot.ok", "invoke");
}
void cancel_colour(tk::Interp& interp) { interp.call(std::string(kColorDialog) + ".bot.cancel", "invoke"); }
// The dialog takes typed colours once its colour bars are drawn.
bool colour_dialog_ready(tk::Interp& interp) {
  return interp.call_string("info", "exists", "::tk::dialog::color::__tk__color(blue,index)") == "1";
}
std::string colour_initial(tk::Interp& interp) {
  // The dialog keeps its -initialcolor option in its state array under the dialog's name.
  return tk::to_utf8(interp.get_var("::tk::dialog::color::__tk__color(-initialcolor)"));
}

TEST_F(DialogsTest, ColourDialogReturnsTheChosenColourOrNothingWhenCancelled) {
  struct Case {
    std::string name;
    std::optional<std::string> choose;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"chosen", "#123456", "#123456"},
      {"chosen by name", "red", "#ff0000"},
      {"cancelled", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen_title, seen_initial;
    answer(kColorDialog, [&] {
      seen_title = title(kColorDialog);
      seen_initial = colour_initial(*interp);
      if (c.choose)
        choose_colour(*interp, *c.choose);
      else
        cancel_colour(*interp);
    }, [&] { return colour_dialog_ready(*interp); });
    // The title carries Tcl special characters, and "lightblue" must reach the dialog as its
    // initial colour.
    std::optional<std::string> result = browser->dialogs().ask_color("Pick [one] $x", "lightblue");
    EXPECT_TRUE(all_answered());
    EXPECT_EQ(seen_title, "Pick [one] $x");
    EXPECT_EQ(seen_initial, "lightblue");
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(DialogsTest, ThreeStepColourChooserWithTheRealDialogs) {
  std::vector<std::string> titles, initials;
  auto ready = [&] { return colour_dialog_ready(*interp); };
  auto record = [&] {
    titles.push_back(title(kColorDialog));
    initials.push_back(colour_initial(*interp));
  };
  // Three answers are queued in order, one for each dialog that customize_colors opens in turn;
  // the second one cancels.
  answer(kColorDialog, [&] {
    record();
    choose_colour(*interp, "#102030");
  }, ready);
  answer(kColorDialog, [&] {
    record();
    cancel_colour(*interp);
  }, ready);
  answer(kColorDialog, [&] {
    record();
    choose_colour(*interp, "#405060");
  }, ready);

  browser->appearance().customize_colors();

  EXPECT_TRUE(all_answered());
  EXPECT_EQ(titles, (std::vector<std::string>{"Background color (Step 1 of 3)", "Text color (Step 2 of 3)",
                                               "Link color (Step 3 of 3)"}));
  EXPECT_EQ(initials, (std::vector<std::string>{"white", "black", "blue"}));
  EXPECT_EQ(browser->appearance().bg_color(), "#102030");
  // The cancelled second step leaves the text colour at its initial value, black.
  EXPECT_EQ(browser->appearance().fg_color(), "black");
  EXPECT_EQ(browser->appearance().link_color(), "#405060");
  // The chosen background is applied to the content text widget.
  EXPECT_EQ(browser->main_window().content_text().cget("-bg"), "#102030");
}

class SaveDialogTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // The process id in the directory name keeps test processes that run at once from sharing a
    // directory.
    dir = fs::temp_directory_path() / ("velmora-dialogs-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The base TearDown runs before the directory is removed.
    DialogsTest::TearDown();
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(SaveDialogTest, SaveDialogOffersTextFilesAndAddsTheExtension) {
  struct Case {
    std::string name;
    std::optional<std::string> typed;  // nullopt: Cancel
    std::string expected;
  };
  const Case cases[] = {
      {"a name without extension", "notes", (dir / "notes.txt").string()},
      {"a name with one", "page.txt", (dir / "page.txt").string()},
      {"cancelled", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen_type;
    answer(kFileDialog, [&] {
      const std::string f2 = std::string(kFileDialog) + ".contents.f2";
      // The first entry of the file-type menu holds the filter's label.
      seen_type = interp->call_string(f2 + ".menu.m", "entrycget", 0, "-label");
      if (!c.typed) {
        interp->call(f2 + ".cancel", "invoke");
        return;
      }
      interp->call(f2 + ".ent", "delete", 0, "end");
      // A full path is typed, so the dialog's current directory does not matter.
      interp->call(f2 + ".ent", "insert", 0, (dir / *c.typed).string());
      interp->call(f2 + ".ok", "invoke");
    });
    const std::string result = browser->dialogs().ask_save_filename();
    EXPECT_TRUE(all_answered());
    EXPECT_EQ(seen_type, "Text files (*.txt)");
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(interp->call_string("grab", "current"), "");
  }
}

}  // namespace
}  // namespace velmora::test
