// The menu bar: its entries, what they run, the print notice and Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/display/support/harness.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"

namespace velmora::test {
namespace {

// The root window's menu bar path, which the first test checks is the -menu of ".".
constexpr const char* kMenuBar = ".menubar";

// The labels and kinds of a menu's entries, top to bottom.
std::vector<std::pair<std::string, std::string>> entries_of(tk::Interp& interp, const std::string& menu) {
  std::vector<std::pair<std::string, std::string>> entries;
  // Tk answers "none" for `index end` on a menu with no entries, which gives an empty list.
  const std::string last = interp.call_string(menu, "index", "end");
  if (last == "none") return entries;
  for (int i = 0, end = std::stoi(last); i <= end; ++i) {
    const std::string type = interp.call_string(menu, "type", i);
    // A tearoff entry has no -label option, so an empty label is stored for it.
    const std::string label = type == "tearoff" ? "" : interp.call_string(menu, "entrycget", i, "-label");
    entries.emplace_back(type, label);
  }
  return entries;
}

// The index of the entry labelled `label`; labels hold glob characters
// ("[F11]"), so Tk's own pattern lookup is not used.
int index_of(tk::Interp& interp, const std::string& menu, const std::string& label) {
  // Indexes follow Tk's numbering, because the search runs over the list entries_of builds from
  // index 0.
  const auto entries = entries_of(interp, menu);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].second == label) return static_cast<int>(i);
  // A non-fatal failure is recorded, and the test goes on with -1.
  ADD_FAILURE() << "no entry " << label << " in " << menu;
  return -1;
}

class MenuBarTest : public DisplayTest {
 protected:
  // An entry's -menu option gives the path of the submenu that the cascade opens.
  std::string cascade_menu(const std::string& menu, const std::string& label) {
    return interp->call_string(menu, "entrycget", index_of(*interp, menu, label), "-menu");
  }
  std::string master_menu() { return cascade_menu(kMenuBar, "Menu"); }
  // Two steps: from the menu bar's "Menu" cascade to its "Color Theme" cascade.
  std::string theme_menu() { return cascade_menu(master_menu(), "Color Theme"); }
  void invoke(const std::string& menu, const std::string& label) {
    // Tk's `invoke` runs the entry's command at once, as a click would.
    interp->call(menu, "invoke", index_of(*interp, menu, label));
  }
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_F(MenuBarTest, OneMenuWithTheEntriesInOrderAndNoTearOffLines) {
  make_browser();
  EXPECT_EQ(interp->call_string(".", "cget", "-menu"), kMenuBar);
  EXPECT_EQ(entries_of(*interp, kMenuBar), (Entries{{"cascade", "Menu"}}));
  EXPECT_EQ(entries_of(*interp, master_menu()),
            (Entries{{"cascade", "Color Theme"},
                     {"command", "Fullscreen [F11]"},
                     {"command", "View Page Source"},
                     {"command", "Device Change"},
                     {"command", "Save Page as Text"},
                     {"command", "Print"},
                     {"command", "Help"},
                     {"command", "About"},
                     {"command", "Exit"}}));
  EXPECT_EQ(entries_of(*interp, theme_menu()),
            (Entries{{"command", "Toggle Night Mode"}, {"command", "Custom Colors"}}));

  for (const std::string& menu : {std::string(kMenuBar), master_menu(), theme_menu()}) {
    SCOPED_TRACE(menu);
    // With -tearoff 0 there is no tear-off entry at index 0, so the first real entry is index 0.
    EXPECT_EQ(interp->call_string(menu, "cget", "-tearoff"), "0");
    const auto entries = entries_of(*interp, menu);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(entries[i].second);
      const int index = static_cast<int>(i);
      EXPECT_EQ(interp->call_string(menu, "entrycget", index, "-accelerator"), "");
      // Tk reports -underline as -1 when no character is underlined.
      EXPECT_EQ(interp->call_string(menu, "entrycget", index, "-underline"), "-1");
      if (entries[i].first != "command") continue;
      // Each entry runs a command that exists.
      const std::string command = interp->call_string(menu, "entrycget", index, "-command");
      // `info commands X` returns X only when a command of that name exists, so the check holds
      // only when each -command is a bare name of an existing command.
      EXPECT_EQ(interp->call_string("info", "commands", command), command);
    }
  }
}

TEST_F(MenuBarTest, EntriesRunTheirCommands) {
  TextBrowser& b = make_browser();
  // The dialog hooks are replaced by counting lambdas, so no real dialog opens and each case can
  // see that its dialog was reached.
  int colour_dialogs = 0, notices = 0, save_dialogs = 0;
  b.dialogs().ask_color = [&](const std::string&, const std::string&) {
    ++colour_dialogs;
    return std::optional<std::string>();
  };
  b.dialogs().show_info = [&](const std::string&, const std::string&) { ++notices; };
  b.dialogs().ask_save_filename = [&] {
    ++save_dialogs;
    return std::string();
  };
  // An address for Save Page as Text to act on; nothing answers there.
  b.display_page("http://127.0.0.1:9/page");

  struct Case {
    std::string menu, label;
    std::function<bool()> done;
  };
  // Custom Colors must ask for three colours; each request here returns nullopt. Toggle Night Mode
  // must turn the background black.
  const Case cases[] = {
      {theme_menu(), "Toggle Night Mode", [&] { return b.appearance().bg_color() == "black"; }},
      {theme_menu(), "Custom Colors", [&] { return colour_dialogs == 3; }},
      {master_menu(), "Save Page as Text", [&] { return save_dialogs == 1; }},
      {master_menu(), "Print", [&] { return notices == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    invoke(c.menu, c.label);
    // No events are pumped between invoke and the check, so each command must have acted by the
    // time invoke returns.
    EXPECT_TRUE(c.done());
  }
}

TEST_F(MenuBarTest, PrintOnlyShowsTheNotice) {
  TextBrowser& b = make_browser();
  wait_for_start_page();
  // Text and a status set before Print give values that Print must leave as they are.
  b.main_window().content_text().call("insert", "end", "\nkept");
  b.update_status_bar("status kept");
  const std::string view = view_text();
  std::vector<std::pair<std::string, std::string>> shown;
  auto record = [&](const std::string& title, const std::string& message) { shown.emplace_back(title, message); };
  // Info and error dialogs feed the same list, so any error would show up as an extra entry.
  b.dialogs().show_info = record;
  b.dialogs().show_error = record;

  invoke(master_menu(), "Print");
  // Any work Print scheduled runs before the checks.
  pump_pending();

  EXPECT_EQ(shown, (Entries{{"Print", "Printing functionality not implemented yet."}}));
  EXPECT_EQ(view_text(), view);
  EXPECT_EQ(status_text(), "status kept");
}

// Exit ends the whole process, so it runs in a child process; an alarm ends a
// child that does not exit, which then fails the expectation.
class MenuExitDeathTest : public MenuBarTest, public testing::WithParamInterface<bool> {};

TEST_P(MenuExitDeathTest, ExitEndsTheProgramWithStatusZero) {
  // The "threadsafe" style re-runs the test binary to reach the death test, rather than forking a
  // process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool while_loading = GetParam();
  // The child exits with 3 if the server never receives the slow request, and an alarm signal ends
  // a child that hangs. Either way, the test's expectation of exit code 0 is not met.
  EXPECT_EXIT(
      {
        alarm(20);
        TestHttpServer server;
        server.on("/slow", never_answer());
        make_browser();
        if (while_loading) {
          // The load goes to a route that never answers, so Exit is tested while the load is still
          // in progress.
          browser->display_page(server.url("/slow"));
          // The load worker is now waiting for an answer that never comes.
          if (!wait_until([&] { return server.requests().size() == 1; })) _exit(3);
        }
        invoke(master_menu(), "Exit");
      },
      testing::ExitedWithCode(0), "");
}

// The bool parameter names the two cases "Idle" and "WhileLoading".
INSTANTIATE_TEST_SUITE_P(IdleAndLoading, MenuExitDeathTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param_info) {
                           return std::string(param_info.param ? "WhileLoading" : "Idle");
                         });

}  // namespace
}  // namespace velmora::test
