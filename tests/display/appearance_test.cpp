// Night mode, the three-step colour chooser, the font buttons and full screen.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

// The three colours a palette sets. == compares all three, and << lets gtest print both palettes
// when a comparison fails.
struct Palette {
  std::string bg, fg, link;
  bool operator==(const Palette&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Palette& p) {
  return out << "{" << p.bg << ", " << p.fg << ", " << p.link << "}";
}

// The default colours, which night mode swaps with kNight.
const Palette kDay{"white", "black", "blue"};
const Palette kNight{"black", "white", "lightblue"};

class AppearanceTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
  }

  // The colours the appearance stores. shown() instead reads what the content view actually
  // displays.
  Palette palette() { return {browser->appearance().bg_color(), browser->appearance().fg_color(), browser->appearance().link_color()}; }
  // Chooses the three colours through the colour dialog's seam.
  void set_palette(const Palette& p) {
    const std::string colours[] = {p.bg, p.fg, p.link};
    std::size_t step = 0;
    const AskColor chooser = browser->dialogs().ask_color;
    browser->dialogs().ask_color = [&](const std::string&, const std::string&) {
      return std::optional<std::string>(colours[step++]);
    };
    browser->appearance().customize_colors();
    browser->dialogs().ask_color = chooser;
  }
  // What the content view shows.
  Palette shown() {
    // The link colour is read as the foreground of the content view's link tag.
    return {browser->main_window().content_text().cget("-bg"), browser->main_window().content_text().cget("-fg"),
            tk::to_utf8(browser->main_window().content_text().call("tag", "cget", "link", "-foreground"))};
  }
  // Puts the view out of step with the attributes, so that a later restyle shows.
  void scramble_view() { browser->main_window().content_text().configure("-bg", "pink"); }

  // The submenu of the menubar's first entry.
  std::string master_menu() { return interp->call_string(".menubar", "entrycget", 0, "-menu"); }
  // Scans every index up to end, skipping tearoff entries, which carry no label. It invokes the
  // first entry whose label matches. A missing label records a failure but lets the test go on.
  void invoke_menu(const std::string& menu, const std::string& label) {
    const int last = interp->to_int(interp->call(menu, "index", "end"));
    for (int i = 0; i <= last; ++i) {
      if (interp->call_string(menu, "type", i) != "tearoff" &&
          interp->call_string(menu, "entrycget", i, "-label") == label) {
        interp->call(menu, "invoke", i);
        return;
      }
    }
    ADD_FAILURE() << "no entry " << label;
  }

  // The size set on the named font itself, checked next to the size the appearance stores.
  int font_size_set() { return interp->to_int(interp->call("font", "configure", browser->appearance().font(), "-size")); }
  int height(const tk::Widget& w) { return interp->to_int(interp->call("winfo", "reqheight", w.path())); }

  bool fullscreen() { return interp->to_bool(interp->call("wm", "attributes", ".", "-fullscreen")); }
  // A key press in `widget`, which first gets the keyboard focus: the keys are
  // bound on the main window and act wherever the focus is in it.
  void press_key(const tk::Widget& widget, const std::string& key) {
    // Forces the focus and waits until Tk reports it on the widget, since the focus only moves
    // through the event loop.
    interp->call("focus", "-force", widget.path());
    ASSERT_TRUE(pump_until([&] { return interp->call_string("focus") == widget.path(); }));
    interp->call("event", "generate", widget.path(), "<KeyPress-" + key + ">");
  }
};

TEST_F(AppearanceTest, NightModeIsDecidedByTheExactBackgroundName) {
  struct Case {
    std::string name;
    Palette start, expected;
  };
  // Only the exact name "white" counts as day and switches to night. "#ffffff", "White" and any
  // other background switch to the day palette, whatever the text and link colours are.
  const Case cases[] = {
      {"the defaults", kDay, kNight},
      {"the night palette", kNight, kDay},
      {"white in the dialog's notation", {"#ffffff", "black", "blue"}, kDay},
      {"White with a capital", {"White", "black", "blue"}, kDay},
      {"a chosen colour", {"#102030", "#405060", "#708090"}, kDay},
      {"white with other text and link colours", {"white", "red", "green"}, kNight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_palette(c.start);
    // Entry 0 of the master menu is a cascade, and its submenu holds the night-mode entry.
    invoke_menu(interp->call_string(master_menu(), "entrycget", 0, "-menu"), "Toggle Night Mode");
    EXPECT_EQ(palette(), c.expected);
    EXPECT_EQ(shown(), c.expected);
    // Link runs stay underlined.
    EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("tag", "cget", "link", "-underline")), "1");
  }
}

TEST_F(AppearanceTest, InsertionCursorTakesTheTextColour) {
  const tk::Widget& view = browser->main_window().content_text();
  // The insertion cursor starts black, matching the day text colour.
  EXPECT_EQ(view.cget("-insertbackground"), "black");
  struct Case {
    std::string name;
    std::function<void()> change;
    std::string cursor;
  };
  // After the custom colours, the background is not "white", so toggling sets the day palette and
  // the cursor goes back to black.
  const Case cases[] = {
      {"night", [&] { browser->appearance().toggle_night_mode(); }, "white"},
      {"day again", [&] { browser->appearance().toggle_night_mode(); }, "black"},
      {"custom", [&] { set_palette({"#102030", "#c0d0e0", "#708090"}); }, "#c0d0e0"},
      {"night after custom colours", [&] { browser->appearance().toggle_night_mode(); }, "black"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(view.cget("-insertbackground"), c.cursor);
    EXPECT_EQ(view.cget("-insertbackground"), view.cget("-fg"));
  }
}

TEST_F(AppearanceTest, NightModeTwiceReturnsToTheDayPalette) {
  browser->appearance().toggle_night_mode();
  EXPECT_EQ(palette(), kNight);
  browser->appearance().toggle_night_mode();
  EXPECT_EQ(palette(), kDay);
  EXPECT_EQ(shown(), kDay);
}

TEST_F(AppearanceTest, ColourChooserAsksThreeTimesAndShowsTheResultOnce) {
  using Answer = std::optional<std::string>;
  struct Case {
    std::string name;
    Palette start;
    std::vector<Answer> answers;
    Palette expected;
  };
  // A cancelled answer (nullopt) or an empty one keeps that attribute's stored colour. A chosen
  // colour replaces it.
  const Case cases[] = {
      {"all three chosen", kDay, {"#102030", "#405060", "#708090"}, {"#102030", "#405060", "#708090"}},
      {"all three cancelled", kDay, {std::nullopt, std::nullopt, std::nullopt}, kDay},
      {"the text colour cancelled", kDay, {"#111111", std::nullopt, "#333333"}, {"#111111", "black", "#333333"}},
      {"empty answers keep their colour", kDay, {"", "#222222", ""}, {"white", "#222222", "blue"}},
      {"after night mode", kNight, {std::nullopt, std::nullopt, "yellow"}, {"black", "white", "yellow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_palette(c.start);
    // Makes the view pink first, so any restyle during or after the dialogs can be seen in its
    // background.
    scramble_view();
    struct Call {
      std::string title, initial, view_bg;
    };
    std::vector<Call> calls;
    // Records every call together with the view's background at that moment. Calls beyond the
    // listed answers are cancelled.
    browser->dialogs().ask_color = [&](const std::string& title, const std::string& initial) {
      calls.push_back({title, initial, browser->main_window().content_text().cget("-bg")});
      return calls.size() <= c.answers.size() ? c.answers[calls.size() - 1] : std::nullopt;
    };

    browser->appearance().customize_colors();

    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, "Background color (Step 1 of 3)");
    EXPECT_EQ(calls[1].title, "Text color (Step 2 of 3)");
    EXPECT_EQ(calls[2].title, "Link color (Step 3 of 3)");
    // Each dialog opens on the colour stored for its attribute.
    EXPECT_EQ(calls[0].initial, c.start.bg);
    EXPECT_EQ(calls[1].initial, c.start.fg);
    EXPECT_EQ(calls[2].initial, c.start.link);
    // Nothing is restyled between the steps...
    for (const Call& call : calls) EXPECT_EQ(call.view_bg, "pink") << call.title;
    // ...and everything once at the end, even when nothing changed.
    EXPECT_EQ(palette(), c.expected);
    EXPECT_EQ(shown(), c.expected);
  }
}

// "#ffffff" is white, but it is not the name "white", so toggling night mode sets the day palette,
// not the night one.
TEST_F(AppearanceTest, NightModeAfterAChosenWhiteSetsTheDayPalette) {
  browser->dialogs().ask_color = [](const std::string& title, const std::string&) -> std::optional<std::string> {
    if (title.rfind("Background", 0) == 0) return "#ffffff";
    return std::nullopt;
  };
  browser->appearance().customize_colors();
  ASSERT_EQ(browser->appearance().bg_color(), "#ffffff");
  browser->appearance().toggle_night_mode();
  EXPECT_EQ(palette(), kDay);
}

TEST_F(AppearanceTest, FontButtonsResizeTheSharedFont) {
  // Heights before any change, to compare against after one step.
  const int entry_height = height(browser->main_window().url_entry());
  const int status_height = height(browser->main_window().status_bar());
  const int button_height = height(browser->main_window().back_button());

  browser->main_window().font_increase_button().call("invoke");
  // The size starts at 10, so one step up gives 11.
  EXPECT_EQ(browser->appearance().font_size(), 11);
  EXPECT_EQ(font_size_set(), 11);
  // Lets the pending layout work run before the heights are read again.
  pump_pending();
  // The address bar grows with the view; the buttons and the status bar do not.
  EXPECT_GT(height(browser->main_window().url_entry()), entry_height);
  EXPECT_EQ(height(browser->main_window().status_bar()), status_height);
  EXPECT_EQ(height(browser->main_window().back_button()), button_height);
  EXPECT_EQ(browser->main_window().url_entry().cget("-font"), browser->appearance().font());
  EXPECT_EQ(browser->main_window().content_text().cget("-font"), browser->appearance().font());
  EXPECT_EQ(tk::to_utf8(browser->main_window().content_text().call("tag", "cget", "link", "-font")), browser->appearance().font());

  // No upper limit.
  for (int i = 0; i < 40; ++i) browser->main_window().font_increase_button().call("invoke");
  // Forty more steps from 11 give 51.
  EXPECT_EQ(browser->appearance().font_size(), 51);
  EXPECT_EQ(font_size_set(), 51);
}

TEST_F(AppearanceTest, MinusStopsAtOneAndDoesNothingThere) {
  // Nine steps down from 10 reach 1.
  for (int i = 0; i < 9; ++i) browser->main_window().font_decrease_button().call("invoke");
  ASSERT_EQ(browser->appearance().font_size(), 1);
  ASSERT_EQ(font_size_set(), 1);

  // At size 1 the button changes nothing and does not restyle, so the pink background stays.
  scramble_view();
  browser->main_window().font_decrease_button().call("invoke");
  EXPECT_EQ(browser->appearance().font_size(), 1);
  EXPECT_EQ(font_size_set(), 1);
  // Not even a restyle.
  EXPECT_EQ(browser->main_window().content_text().cget("-bg"), "pink");

  browser->main_window().font_increase_button().call("invoke");
  EXPECT_EQ(browser->appearance().font_size(), 2);
  EXPECT_EQ(font_size_set(), 2);
  // A real change restyles the view, which brings the day background back.
  EXPECT_EQ(browser->main_window().content_text().cget("-bg"), "white");
}

TEST_F(AppearanceTest, FullScreenFollowsF11EscapeAndTheMenuEntry) {
  enum class Action { f11_in_address_bar, f11_in_view, escape_in_address_bar, escape_in_view, menu_entry };
  struct Step {
    Action action;
    bool expected;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"Escape out of full screen", {{Action::escape_in_address_bar, false}}},
      {"F11 twice", {{Action::f11_in_address_bar, true}, {Action::f11_in_view, false}}},
      {"F11 then Escape", {{Action::f11_in_view, true}, {Action::escape_in_view, false}}},
      {"F11 then the menu entry", {{Action::f11_in_address_bar, true}, {Action::menu_entry, false}}},
      {"the menu entry then F11", {{Action::menu_entry, true}, {Action::f11_in_view, false}}},
      {"Escape twice",
       {{Action::menu_entry, true}, {Action::escape_in_address_bar, false}, {Action::escape_in_view, false}}},
  };
  // Full screen also counts as reached only when the root is as wide as the screen, not just when
  // the attribute reads true.
  const int screen_width = interp->to_int(interp->call("winfo", "screenwidth", "."));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts out of full screen.
    browser->appearance().exit_fullscreen();
    ASSERT_TRUE(pump_until([&] { return !fullscreen(); }));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      // As the cases show, F11 and the menu entry toggle full screen, while Escape only leaves it
      // and does nothing when already out.
      switch (c.steps[i].action) {
        case Action::f11_in_address_bar: press_key(browser->main_window().url_entry(), "F11"); break;
        case Action::f11_in_view: press_key(browser->main_window().content_text(), "F11"); break;
        case Action::escape_in_address_bar: press_key(browser->main_window().url_entry(), "Escape"); break;
        case Action::escape_in_view: press_key(browser->main_window().content_text(), "Escape"); break;
        case Action::menu_entry: invoke_menu(master_menu(), "Fullscreen [F11]"); break;
      }
      // The window manager carries the change out; the attribute follows it.
      const bool expected = c.steps[i].expected;
      // Waits for the attribute, and in full screen also for the width, because the window manager
      // applies the change later.
      EXPECT_TRUE(pump_until([&] {
        return fullscreen() == expected &&
               (!expected || interp->to_int(interp->call("winfo", "width", ".")) == screen_width);
      })) << "full screen reads " << fullscreen();
    }
  }
}

}  // namespace
}  // namespace velmora::test
