// The search window: its layout, its focus, and the searches it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/display/support/harness.h"

namespace velmora::test {
namespace {

// Tk path names of one search window and the entry and button found inside it.
struct SearchWindow {
  std::string window, entry, button;
};

class SearchWindowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
  }

  // Path names of a window's direct children, as winfo children lists them.
  std::vector<std::string> children(const std::string& parent) {
    std::vector<std::string> names;
    for (const tk::Obj& child : interp->list_elements(interp->call("winfo", "children", parent)))
      names.push_back(tk::to_utf8(child));
    return names;
  }
  std::string winfo(const std::string& what, const std::string& window) {
    return interp->call_string("winfo", what, window);
  }

  // Presses the navigation frame's search button and finds the window it opened.
  SearchWindow open() {
    // The search window is whichever Toplevel child of "." did not exist before the button was
    // pressed; zero or several new ones fail the test.
    std::vector<std::string> before = children(".");
    browser->main_window().search_button().call("invoke");
    SearchWindow found;
    for (const std::string& child : children(".")) {
      if (std::find(before.begin(), before.end(), child) != before.end()) continue;
      if (winfo("class", child) != "Toplevel") continue;
      EXPECT_TRUE(found.window.empty()) << "more than one new window";
      found.window = child;
    }
    EXPECT_FALSE(found.window.empty()) << "no new window";
    if (found.window.empty()) return found;
    // Entry and button are found by their ttk class; should there be several of one class, the
    // last one seen is kept.
    for (const std::string& child : children(found.window)) {
      if (winfo("class", child) == "TEntry") found.entry = child;
      if (winfo("class", child) == "TButton") found.button = child;
    }
    return found;
  }

  void type(const SearchWindow& w, const std::string& text) {
    interp->call(w.entry, "delete", 0, "end");
    interp->call(w.entry, "insert", 0, text);
  }
  void press_return(const SearchWindow& w) {
    // Key events go to the focus window, so the focus must have arrived first.
    interp->call("focus", "-force", w.entry);
    ASSERT_TRUE(pump_until([&] { return interp->call_string("focus") == w.entry; }));
    // The generated Return reaches the entry's binding only because the focus was already checked
    // to be there.
    interp->call("event", "generate", w.entry, "<KeyPress-Return>");
  }
  std::string endpoint() { return browser->options().search_endpoint; }
  void press_button(const SearchWindow& w) { interp->call(w.button, "invoke"); }

  std::string pack_option(const std::string& window, const std::string& option) {
    tk::Obj info = interp->call("pack", "info", window);
    tk::Obj key = tk::to_obj(option);
    Tcl_Obj* value = nullptr;
    Tcl_DictObjGet(nullptr, info.get(), key.get(), &value);
    return value ? tk::to_utf8(value) : "<none>";
  }
};

TEST_F(SearchWindowTest, WindowHoldsAnEntryAboveTheSearchButton) {
  SearchWindow w = open();
  ASSERT_FALSE(w.entry.empty());
  ASSERT_FALSE(w.button.empty());
  EXPECT_EQ(winfo("parent", w.window), ".");
  EXPECT_EQ(interp->call_string("wm", "title", w.window), "Search");
  EXPECT_EQ(interp->call_string("pack", "slaves", w.window), w.entry + " " + w.button);
  EXPECT_EQ(interp->call_string(w.entry, "cget", "-width"), "50");
  EXPECT_EQ(interp->call_string(w.button, "cget", "-text"), "Search");
  struct Expect {
    std::string window, option, value;
  };
  // Both widgets are packed at the top with 10 of vertical padding; only the entry has horizontal
  // padding.
  const Expect table[] = {
      {w.entry, "-side", "top"},   {w.entry, "-padx", "10"},  {w.entry, "-pady", "10"},
      {w.button, "-side", "top"},  {w.button, "-padx", "0"},  {w.button, "-pady", "10"},
  };
  for (const Expect& e : table) {
    SCOPED_TRACE(e.window + " " + e.option);
    EXPECT_EQ(pack_option(e.window, e.option), e.value);
  }
  // No grab: the main window stays usable.
  EXPECT_EQ(interp->call_string("grab", "current"), "");
}

TEST_F(SearchWindowTest, OpensWithTheFocusInItsEntry) {
  SearchWindow w = open();
  EXPECT_TRUE(pump_until([&] { return interp->call_string("focus") == w.entry; }))
      << "focus is on '" << interp->call_string("focus") << "'";
}

TEST_F(SearchWindowTest, ReturnAndTheButtonSearchTheEntryTextUnchanged) {
  struct Case {
    std::string query;
    std::string address;  // what follows the search endpoint
  };
  // The address uses form encoding: a space becomes '+', '+' and '&' become %2B and %26, é becomes
  // its UTF-8 bytes %C3%A9, '/' and '?' are escaped; an empty query gives the bare endpoint, and
  // spaces at either end are kept as '+'.
  const Case cases[] = {
      {"hello world", "hello+world"},
      {"", ""},
      {"  both ends  ", "++both+ends++"},
      {"c++ & é/?", "c%2B%2B+%26+%C3%A9%2F%3F"},
  };
  SearchWindow w = open();
  for (const Case& c : cases) {
    for (bool by_return : {true, false}) {
      SCOPED_TRACE("'" + c.query + "' by " + (by_return ? "Return" : "the button"));
      // A load before it, of an address no search gives.
      load_page("unreachable:before");
      type(w, c.query);
      if (by_return)
        press_return(w);
      else
        press_button(w);
      EXPECT_EQ(browser->navigation().current_url(), endpoint() + c.address);
      // The window stays open and keeps its text.
      EXPECT_EQ(winfo("exists", w.window), "1");
      EXPECT_EQ(interp->call_string(w.entry, "get"), c.query);
    }
  }
}

// Each window searches with its own entry's text, whichever window was used last and whether by
// button or Return, and both stay open.
TEST_F(SearchWindowTest, TwoWindowsSearchIndependently) {
  SearchWindow first = open();
  SearchWindow second = open();
  ASSERT_NE(first.window, second.window);
  type(first, "first query");
  type(second, "second query");

  press_button(first);
  EXPECT_EQ(browser->navigation().current_url(), endpoint() + "first+query");
  press_return(second);
  EXPECT_EQ(browser->navigation().current_url(), endpoint() + "second+query");
  press_return(first);
  EXPECT_EQ(browser->navigation().current_url(), endpoint() + "first+query");

  EXPECT_EQ(winfo("exists", first.window), "1");
  EXPECT_EQ(winfo("exists", second.window), "1");
  EXPECT_EQ(interp->call_string(first.entry, "get"), "first query");
  EXPECT_EQ(interp->call_string(second.entry, "get"), "second query");
}

}  // namespace
}  // namespace velmora::test
