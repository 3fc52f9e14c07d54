// The device switcher: its window, what Apply does to the User-Agent and the
// reload, and several windows open at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/logic/devices.h"
#include "tests/display/support/harness.h"
#include "tests/support/http_server.h"

namespace velmora::test {
namespace {

class DeviceSwitcherTest : public DisplayTest {
 protected:
  // Each test starts from a finished start page, and the handler is registered after it, so every
  // request to /page counts as a load made by the test itself.
  void SetUp() override {
    DisplayTest::SetUp();
    make_browser();
    wait_for_start_page();
    server.on("/page", HttpReply{200, {{"Content-Type", "text/plain"}}, "hello"});
  }

  // Opens a device window and returns its path.
  std::string open_window() {
    // The window list is taken before and after, so exactly one new window must appear. The last
    // listed path is taken as the new one; the result is empty when nothing is listed, and callers
    // assert on that.
    const std::vector<std::string> before = device_windows();
    browser->change_device();
    const std::vector<std::string> after = device_windows();
    EXPECT_EQ(after.size(), before.size() + 1);
    return after.empty() ? "" : after.back();
  }

  // Only direct children of the root "." that are toplevels titled "Change Device" count, so
  // tooltips, dialogs and other toplevels are left out of the count.
  std::vector<std::string> device_windows() {
    std::vector<std::string> windows;
    for (const tk::Obj& child : interp->list_elements(interp->call("winfo", "children", "."))) {
      const std::string path = tk::to_utf8(child);
      if (interp->call_string("winfo", "class", path) == "Toplevel" &&
          interp->call_string("wm", "title", path) == "Change Device")
        windows.push_back(path);
    }
    return windows;
  }

  // The window's children in packing order.
  std::vector<std::string> packed(const std::string& window) {
    // pack slaves lists managed children in packing order. The tests rely on the radio buttons
    // coming first, in device order, and on Apply coming last.
    std::vector<std::string> names;
    for (const tk::Obj& o : interp->list_elements(interp->call("pack", "slaves", window)))
      names.push_back(tk::to_utf8(o));
    return names;
  }

  // Invoking a radio button works as a click does: it sets the group's shared variable to the
  // button's -value. A label with no matching button adds a failure but does not stop the test.
  void select(const std::string& window, const std::string& label) {
    for (const std::string& child : packed(window))
      if (interp->call_string("winfo", "class", child) == "Radiobutton" &&
          interp->call_string(child, "cget", "-text") == label) {
        interp->call(child, "invoke");
        return;
      }
    ADD_FAILURE() << "no radio button " << label;
  }

  // Apply is the last packed child, and invoking it runs its -command as a press would.
  void apply(const std::string& window) { interp->call(packed(window).back(), "invoke"); }

  // The User-Agent of each recorded request to exactly this target is collected in the order the
  // requests arrived. Callers compare counts taken before and after an action to find the new
  // requests.
  std::vector<std::string> agents_of_requests_to(const std::string& target) {
    std::vector<std::string> agents;
    for (const HttpRequest& request : server.requests())
      if (request.target == target) agents.push_back(request.header("User-Agent"));
    return agents;
  }

  TestHttpServer server;
};

// Finds a device's user agent by its label in kDevices, or returns an empty string when no label
// matches.
std::string agent_of(std::string_view label) {
  for (const Device& device : kDevices)
    if (device.label == label) return std::string(device.user_agent);
  return "";
}

TEST_F(DeviceSwitcherTest, WindowListsTheDevicesInOrderWithNoneSelected) {
  const std::string window = open_window();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(interp->call_string("winfo", "parent", window), ".");
  const std::vector<std::string> children = packed(window);
  // There is one radio button per device, plus the Apply button.
  ASSERT_EQ(children.size(), kDevices.size() + 1);
  std::string variable;
  for (std::size_t i = 0; i < kDevices.size(); ++i) {
    SCOPED_TRACE(kDevices[i].label);
    const std::string& button = children[i];
    EXPECT_EQ(interp->call_string("winfo", "class", button), "Radiobutton");
    EXPECT_EQ(interp->call_string(button, "cget", "-text"), kDevices[i].label);
    EXPECT_EQ(interp->call_string(button, "cget", "-value"), kDevices[i].user_agent);
    EXPECT_EQ(interp->call_string("pack", "info", button),
              "-in " + window + " -anchor w -expand 0 -fill none -ipadx 0 -ipady 0 -padx 0 -pady 0 -side top");
    // The first button's -variable is recorded, and every button must name the same one, so all of
    // them form a single radio group.
    if (i == 0) variable = interp->call_string(button, "cget", "-variable");
    EXPECT_EQ(interp->call_string(button, "cget", "-variable"), variable);
  }
  // Before any selection, the shared variable holds "Parlane".
  EXPECT_EQ(tk::to_utf8(interp->get_var(variable)), "Parlane");
  const std::string& apply_button = children.back();
  EXPECT_EQ(interp->call_string("winfo", "class", apply_button), "Button");
  EXPECT_EQ(interp->call_string(apply_button, "cget", "-text"), "Apply");
  EXPECT_EQ(interp->call_string("pack", "info", apply_button),
            "-in " + window + " -anchor center -expand 0 -fill none -ipadx 0 -ipady 0 -padx 0 -pady 0 -side top");
  // Not modal: nothing holds a grab.
  EXPECT_EQ(interp->call_string("grab", "current"), "");
}

TEST_F(DeviceSwitcherTest, ApplySendsTheChosenAgentOnTheReload) {
  struct Case {
    const char* name;
    std::vector<std::string> selections;
    std::string agent;
  };
  // The first case applies with no selection, so the agent becomes the variable's initial value,
  // "Parlane". The third case shows that only the last invoked button counts.
  const std::vector<Case> cases = {
      {"nothing selected", {}, "Parlane"},
      {"default parlane", {"Default Parlane"}, agent_of("Default Parlane")},
      {"the last selection wins",
       {"iPhone iOS 14", "iPad Tablet", "Windows 10 Desktop"},
       agent_of("Windows 10 Desktop")},
      {"iphone", {"iPhone iOS 14"}, agent_of("iPhone iOS 14")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads its own query string, so requests from earlier cases never mix into this
    // case's counts.
    const std::string target = "/page?case=" + std::to_string(n++);
    load_page(server.url(target));
    // Requests already made by the case's own load are counted here, so only the reload that
    // follows Apply is checked.
    const std::size_t loaded = agents_of_requests_to(target).size();
    const std::string window = open_window();
    ASSERT_FALSE(window.empty());
    for (const std::string& label : c.selections) select(window, label);
    apply(window);
    // Apply destroys its window.
    EXPECT_FALSE(interp->to_bool(interp->call("winfo", "exists", window)));
    EXPECT_EQ(browser->navigation().user_agent(), c.agent);
    // Apply reloads the current address: the status bar shows loading and the URL is unchanged.
    EXPECT_EQ(status_text(), "Loading...");
    EXPECT_EQ(browser->navigation().current_url(), server.url(target));
    // The test waits for at least one new request, and every request past `loaded` must carry the
    // case's agent.
    ASSERT_TRUE(pump_until([&] { return agents_of_requests_to(target).size() > loaded; }));
    const std::vector<std::string> agents = agents_of_requests_to(target);
    for (std::size_t i = loaded; i < agents.size(); ++i) EXPECT_EQ(agents[i], c.agent);
  }
  // The last case leaves the iPhone agent in place, which must differ from the default.
  EXPECT_NE(browser->navigation().user_agent(), kDefaultUserAgent);
}

TEST_F(DeviceSwitcherTest, ApplyWithoutAnAddressOnlyChangesTheAgent) {
  // There are two passes: a browser built with no address at all, then one built with an empty
  // address. make_browser_at replaces the fixture's browser each time.
  for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(address ? "empty address" : "no address");
    make_browser_at(address);
    // A known status text lets the test show that Apply did not start a load.
    browser->update_status_bar("before");
    const std::string window = open_window();
    select(window, "iPad Tablet");
    apply(window);
    EXPECT_TRUE(device_windows().empty());
    EXPECT_EQ(browser->navigation().user_agent(), agent_of("iPad Tablet"));
    EXPECT_EQ(status_text(), "before");
    EXPECT_EQ(browser->navigation().current_url(), address);
    // The agent is reset so the second pass, and the final part of the test, start from the
    // default.
    browser->navigation().set_user_agent(kDefaultUserAgent);
  }
  // Neither pass sent any request.
  EXPECT_TRUE(server.requests().empty());
  // The next load of any address sends the new value.
  const std::string window = open_window();
  select(window, "iPad Tablet");
  apply(window);
  browser->display_page(server.url("/page?next"));
  ASSERT_TRUE(pump_until([&] { return !agents_of_requests_to("/page?next").empty(); }));
  EXPECT_EQ(agents_of_requests_to("/page?next")[0], agent_of("iPad Tablet"));
}

TEST_F(DeviceSwitcherTest, TwoWindowsAreIndependent) {
  load_page(server.url("/page?two"));
  const std::string first = open_window();
  select(first, "iPhone iOS 14");
  const std::string second = open_window();
  ASSERT_NE(first, second);
  // The second opens with nothing selected, whatever the first shows.
  const std::string second_variable = interp->call_string(packed(second)[0], "cget", "-variable");
  EXPECT_EQ(tk::to_utf8(interp->get_var(second_variable)), "Parlane");
  select(second, "Default Parlane");

  apply(first);
  // Applying the first window closes only that window.
  EXPECT_EQ(device_windows(), (std::vector<std::string>{second}));
  EXPECT_EQ(browser->navigation().user_agent(), agent_of("iPhone iOS 14"));
  // There are two requests now: the page's own load and the first window's reload.
  ASSERT_TRUE(pump_until([&] { return agents_of_requests_to("/page?two").size() == 2; }));

  apply(second);
  EXPECT_TRUE(device_windows().empty());
  EXPECT_EQ(browser->navigation().user_agent(), agent_of("Default Parlane"));
  ASSERT_TRUE(pump_until([&] { return agents_of_requests_to("/page?two").size() == 3; }));
  // The page's own load, then the two reloads.
  EXPECT_EQ(agents_of_requests_to("/page?two"), (std::vector<std::string>{std::string(kDefaultUserAgent),
                                                                         agent_of("iPhone iOS 14"),
                                                                         agent_of("Default Parlane")}));
}

TEST_F(DeviceSwitcherTest, ClosingWithoutApplyChangesNothingAndReleasesTheWindowsVariable) {
  load_page(server.url("/page?closed"));
  const std::string window = open_window();
  select(window, "iPhone iOS 14");
  // The variable and the Apply command names are read before destroy, because the window's
  // children are gone afterwards.
  const std::string variable = interp->call_string(packed(window)[0], "cget", "-variable");
  const std::string apply_command = interp->call_string(packed(window).back(), "cget", "-command");
  interp->call("destroy", window);
  EXPECT_EQ(browser->navigation().user_agent(), kDefaultUserAgent);
  // Destroying the window unsets its variable and deletes its Apply command, so nothing of the
  // window remains in the interpreter.
  EXPECT_FALSE(interp->to_bool(interp->call("info", "exists", variable)));
  EXPECT_EQ(interp->call_string("info", "commands", apply_command), "");
  // A request that does go out shows that the closing made none.
  browser->display_page(server.url("/page?after"));
  ASSERT_TRUE(pump_until([&] { return !agents_of_requests_to("/page?after").empty(); }));
  EXPECT_EQ(agents_of_requests_to("/page?closed").size(), 1u);  // the page's own load
}

}  // namespace
}  // namespace velmora::test
