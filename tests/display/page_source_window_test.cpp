// The page-source window: its download, its widgets, its two switches and how
// windows opened one after another share them.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "tests/display/support/harness.h"
#include "tests/support/gzip.h"
#include "tests/support/http_server.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// Fixture for the page-source tests: each test gets a browser with its own fetch limits, already
// past its start page, plus a local test server whose handlers each test registers before loading
// anything.
class PageSourceWindowTest : public DisplayTest {
 protected:
  // The base set-up runs first; error recording is switched on before the browser is built.
  void SetUp() override {
    DisplayTest::SetUp();
    // Errors of callbacks are recorded here instead of going to standard error.
    record_background_errors();
    make_browser(options());
    wait_for_start_page();
  }
  // Static so that NothingHappensWithoutAnAddress can build further browsers with the same limits.
  // The last two limits are the body bound, 1 << 20 = 1,048,576 bytes (the "1 MiB" in the
  // reports), and the view bound, 256 << 10 = 262,144 (the "256 KiB of view").
  static BrowserOptions options() {
    BrowserOptions options = test_options();
    options.fetch_limits = FetchLimits{2'000ms, 1'000ms, 3'000ms, 1 << 20, 256 << 10};
    return options;
  }

  // Loads `url`, then asks for its source and waits for its window; returns the window.
  std::string open_source(const std::string& url) {
    // The source request fetches the current address, so the page has to be loaded first.
    load_page(url);
    return view_source();
  }
  // Asks for the source of the current address and waits for its window; returns the window.
  std::string view_source() {
    // The window that is newest now is kept so that the wait ends only when a different window
    // appears; otherwise an already open window would end it at once. If none appears in time, the
    // expectation fails and the earlier window, or "", is returned.
    const std::string before = newest_window();
    browser->view_page_source();
    EXPECT_TRUE(pump_until([&] { return !newest_window().empty() && newest_window() != before; }));
    return newest_window();
  }

  // The newest page-source window that is open, or "".
  std::string newest_window() {
    // newest() is null when no page-source window is open.
    const PageSourceWindow* newest = browser->page_sources().newest();
    return newest ? newest->window().path() : "";
  }

  // Lists the page-source windows from the widget tree itself, not from the browser's own list:
  // children of the root that are toplevels whose title starts with "Page Source: " (rfind at
  // position 0 is a prefix test), in the order winfo gives them.
  std::vector<std::string> source_windows() {
    std::vector<std::string> windows;
    for (const tk::Obj& child : interp->list_elements(interp->call("winfo", "children", "."))) {
      const std::string path = tk::to_utf8(child);
      if (interp->call_string("winfo", "class", path) == "Toplevel" &&
          interp->call_string("wm", "title", path).rfind("Page Source: ", 0) == 0)
        windows.push_back(path);
    }
    return windows;
  }

  std::string text_of(const std::string& window) {
    // "end-1c" leaves out the newline that a Tk text widget always keeps after its content, so an
    // empty body reads as "".
    return interp->call_string(window + ".frame.source_text", "get", "1.0", "end-1c");
  }
  std::string option(const std::string& widget, const std::string& name) {
    return interp->call_string(widget, "cget", name);
  }

  TestHttpServer server;
};

// Each case is served on its own path, so each opens a new window. Bytes are converted from the
// declared character set to UTF-8, and bytes that cannot be decoded become the replacement
// character.
TEST_F(PageSourceWindowTest, ShowsTheBodyOfWhatTheServerAnswered) {
  struct Case {
    const char* name;
    HttpReply reply;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"html page", {200, {{"Content-Type", "text/html; charset=utf-8"}}, "<html><body><p>Hi</p></body></html>\n"},
       "<html><body><p>Hi</p></body></html>\n"},
      {"not found", {404, {{"Content-Type", "text/html"}}, "<h1>Not Found</h1>"}, "<h1>Not Found</h1>"},
      {"server error", {500, {}, "oops"}, "oops"},
      {"empty body", {200, {{"Content-Type", "text/html"}}, ""}, ""},
      {"latin-1", {200, {{"Content-Type", "text/plain; charset=ISO-8859-1"}}, "caf\xE9"}, "caf\xC3\xA9"},
      {"quoted charset", {200, {{"Content-Type", "text/plain; Charset=\"windows-1252\""}}, "\x80"}, "\xE2\x82\xAC"},
      {"no charset, bad utf-8", {200, {{"Content-Type", "text/plain"}}, "a\xFF"}, "a\xEF\xBF\xBD"},
      {"unknown charset", {200, {{"Content-Type", "text/plain; charset=x-none"}}, "\xC3\xA9"}, "\xC3\xA9"},
      {"long line", {200, {}, std::string(3000, 'x')}, std::string(3000, 'x')},
      // The converter reports the final shift-out byte only after taking it: nothing
      // past the body is read into the window.
      {"iso-2022-cn-ext ending in shift-out", {200, {{"Content-Type", "text/html; charset=ISO-2022-CN-EXT"}}, "a\x0e"},
       "a\xEF\xBF\xBD"},
      {"utf-8+ beyond U+10FFFF", {200, {{"Content-Type", "text/html; charset=utf-8+"}}, "\xF4\x90\x80\x80"},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // The counter gives each case its own path: /page0, /page1 and so on.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/page" + std::to_string(n++);
    server.on(path, c.reply);
    const std::string url = server.url(path);
    const std::string window = open_source(url);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(interp->call_string("wm", "title", window), "Page Source: " + url);
    EXPECT_EQ(text_of(window), c.text);
    // A new window shows the text read-only and unwrapped, in black on white: both switches off.
    EXPECT_EQ(option(window + ".frame.source_text", "-state"), "disabled");
    EXPECT_EQ(option(window + ".frame.source_text", "-wrap"), "none");
    EXPECT_EQ(option(window + ".frame.source_text", "-bg"), "white");
    EXPECT_EQ(option(window + ".frame.source_text", "-fg"), "black");
  }
  // Windows from the earlier cases are still open, one per case.
  EXPECT_EQ(source_windows().size(), cases.size());
  EXPECT_TRUE(background_errors.empty());
}

TEST_F(PageSourceWindowTest, WindowHasItsMenusFrameScrollBarAndTextArea) {
  server.on("/p", HttpReply{200, {}, "body"});
  const std::string window = open_source(server.url("/p"));
  ASSERT_FALSE(window.empty());
  const std::string menubar = window + ".menubar", frame = window + ".frame";
  const std::string scrollbar = frame + ".scrollbar", text = frame + ".source_text";
  // The source window is a direct child of the root, not of the main window.
  EXPECT_EQ(interp->call_string("winfo", "parent", window), ".");
  EXPECT_EQ(option(window, "-menu"), menubar);

  struct Widget {
    std::string path, klass, parent;
  };
  // Checks each widget's class and parent, which together fix the layout of the tree.
  for (const Widget& w : std::vector<Widget>{{menubar, "Menu", window},
                                             {menubar + ".wrap_menu", "Menu", menubar},
                                             {menubar + ".dark_mode_menu", "Menu", menubar},
                                             {frame, "Frame", window},
                                             {scrollbar, "Scrollbar", frame},
                                             {text, "Text", frame}}) {
    SCOPED_TRACE(w.path);
    EXPECT_EQ(interp->call_string("winfo", "class", w.path), w.klass);
    EXPECT_EQ(interp->call_string("winfo", "parent", w.path), w.parent);
  }

  // The cascades, in order, each holding one check entry with its own variable.
  struct Cascade {
    std::string label, menu, entry, variable;
  };
  // The variable names come from the window's own state objects, so the test does not depend on
  // how they are named.
  const std::vector<Cascade> expected = {
      {"Text Wrap", menubar + ".wrap_menu", "Toggle", browser->page_sources().newest()->wrap_state().name()},
      {"Dark Mode", menubar + ".dark_mode_menu", "Dark Mode", browser->page_sources().newest()->dark_mode_state().name()},
  };
  std::vector<Cascade> cascades;
  // "index end" gives the last entry's index; walking every entry and skipping non-cascades keeps
  // the cascades in menu order.
  const int last = interp->to_int(interp->call(menubar, "index", "end"));
  for (int i = 0; i <= last; ++i) {
    if (interp->call_string(menubar, "type", i) != "cascade") continue;
    const std::string menu = interp->call_string(menubar, "entrycget", i, "-menu");
    // No tear-off entry, and "index end" of 0 means exactly one entry, which must be a check
    // entry.
    EXPECT_EQ(option(menu, "-tearoff"), "0");
    EXPECT_EQ(interp->call_string(menu, "index", "end"), "0");
    EXPECT_EQ(interp->call_string(menu, "type", 0), "checkbutton");
    cascades.push_back({interp->call_string(menubar, "entrycget", i, "-label"), menu,
                        interp->call_string(menu, "entrycget", 0, "-label"),
                        interp->call_string(menu, "entrycget", 0, "-variable")});
  }
  // A hard assertion, so that the indexed comparisons below never read past the shorter list.
  ASSERT_EQ(cascades.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(cascades[i].label, expected[i].label);
    EXPECT_EQ(cascades[i].menu, expected[i].menu);
    EXPECT_EQ(cascades[i].entry, expected[i].entry);
    EXPECT_EQ(cascades[i].variable, expected[i].variable);
  }
  // Both switches start off.
  EXPECT_FALSE(interp->to_bool(browser->page_sources().newest()->wrap_state().get()));
  EXPECT_FALSE(interp->to_bool(browser->page_sources().newest()->dark_mode_state().get()));

  // Tk's "pack info" lists every option, including the zero paddings held in pads.
  auto pack_info = [&](const std::string& path) { return interp->call_string("pack", "info", path); };
  const std::string pads = " -ipadx 0 -ipady 0 -padx 0 -pady 0";
  // The frame fills the window; inside it the scrollbar takes the right edge at full height and
  // the text fills the rest.
  EXPECT_EQ(pack_info(frame), "-in " + window + " -anchor center -expand 1 -fill both" + pads + " -side top");
  EXPECT_EQ(pack_info(scrollbar), "-in " + frame + " -anchor center -expand 0 -fill y" + pads + " -side right");
  EXPECT_EQ(pack_info(text), "-in " + frame + " -anchor center -expand 1 -fill both" + pads + " -side top");
  EXPECT_EQ(option(scrollbar, "-orient"), "vertical");
  // Scrollbar and text are linked both ways, so scrolling either one moves the other.
  EXPECT_EQ(option(scrollbar, "-command"), text + " yview");
  EXPECT_EQ(option(text, "-yscrollcommand"), scrollbar + " set");
  // No font of the browser's: the text widget's default.
  EXPECT_EQ(option(text, "-font"), "TkFixedFont");
  // The window's text accessor refers to the same widget as the path built by the test.
  EXPECT_EQ(browser->page_sources().newest()->source_text().path(), text);
}

// Starting from none/white/black, each step toggles one switch. Wrap alternates none and word, and
// dark mode alternates white/black and black/#CCCCCC. Neither switch touches the other's options:
// step 2 turns wrap back to none while the colours stay dark.
TEST_F(PageSourceWindowTest, SwitchesChangeWrapAndColoursAndKeepTheTextReadOnly) {
  server.on("/p", HttpReply{200, {}, "some words that could wrap"});
  const std::string window = open_source(server.url("/p"));
  ASSERT_FALSE(window.empty());
  const std::string text = window + ".frame.source_text";
  struct Step {
    const char* menu;
    const char* wrap;
    const char* bg;
    const char* fg;
  };
  const std::vector<Step> steps = {
      {"wrap_menu", "word", "white", "black"},      {"dark_mode_menu", "word", "black", "#CCCCCC"},
      {"wrap_menu", "none", "black", "#CCCCCC"},    {"dark_mode_menu", "none", "white", "black"},
      {"dark_mode_menu", "none", "black", "#CCCCCC"}, {"wrap_menu", "word", "black", "#CCCCCC"},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(n++) + " " + step.menu);
    // Invoking entry 0 toggles the check entry's variable and runs its command, just as a click
    // would.
    interp->call(window + ".menubar." + step.menu, "invoke", 0);
    EXPECT_EQ(option(text, "-wrap"), step.wrap);
    EXPECT_EQ(option(text, "-bg"), step.bg);
    EXPECT_EQ(option(text, "-fg"), step.fg);
    // Neither switch may make the text editable or change its content.
    EXPECT_EQ(option(text, "-state"), "disabled");
    EXPECT_EQ(text_of(window), "some words that could wrap");
  }
  // The content view keeps its own colours.
  EXPECT_EQ(browser->main_window().content_text().cget("-bg"), "white");
  EXPECT_EQ(browser->main_window().content_text().cget("-fg"), "black");
}

// Each window's switches must act only on that window's text, whether windows are opened later or
// closed.
TEST_F(PageSourceWindowTest, EachWindowsSwitchesActOnItsOwnTextWhicheverWindowsAreOpen) {
  server.on("/a", HttpReply{200, {}, "first"});
  server.on("/b", HttpReply{200, {}, "second"});
  // The older window is set to word wrap and dark colours before the newer one exists.
  const std::string older = open_source(server.url("/a"));
  interp->call(older + ".menubar.wrap_menu", "invoke", 0);
  interp->call(older + ".menubar.dark_mode_menu", "invoke", 0);
  const std::string newer = open_source(server.url("/b"));
  ASSERT_FALSE(older.empty());
  ASSERT_FALSE(newer.empty());
  const std::string older_text = older + ".frame.source_text", newer_text = newer + ".frame.source_text";
  const auto looks = [&](const std::string& text) { return option(text, "-wrap") + " " + option(text, "-bg"); };

  // The new window opens with both switches off; the older keeps what it had.
  EXPECT_EQ(looks(newer_text), "none white");
  EXPECT_EQ(looks(older_text), "word black");

  // The older window's entries switch the older text back, and only it.
  interp->call(older + ".menubar.wrap_menu", "invoke", 0);
  interp->call(older + ".menubar.dark_mode_menu", "invoke", 0);
  EXPECT_EQ(looks(older_text), "none white");
  EXPECT_EQ(looks(newer_text), "none white");
  // The newer window's wrap switch changes only its own text.
  interp->call(newer + ".menubar.wrap_menu", "invoke", 0);
  EXPECT_EQ(looks(newer_text), "word white");
  EXPECT_EQ(looks(older_text), "none white");

  // With the newest closed, the older window's switches still work.
  interp->call("destroy", newer);
  interp->call(older + ".menubar.wrap_menu", "invoke", 0);
  interp->call(older + ".menubar.dark_mode_menu", "invoke", 0);
  // Both switches toggled from none/white give word/black again.
  EXPECT_EQ(looks(older_text), "word black");
  EXPECT_EQ(option(older_text, "-state"), "disabled");
  EXPECT_EQ(text_of(older), "first");

  // So they do beside a window opened later.
  server.on("/c", HttpReply{200, {}, "third"});
  const std::string third = open_source(server.url("/c"));
  // A dark-mode toggle turns the older text from black back to white; the third window keeps its
  // defaults.
  interp->call(older + ".menubar.dark_mode_menu", "invoke", 0);
  EXPECT_EQ(looks(older_text), "word white");
  EXPECT_EQ(looks(third + ".frame.source_text"), "none white");
  // The destroyed window is gone from the tree, so only the older and third windows remain, in
  // that order.
  EXPECT_EQ(source_windows(), (std::vector<std::string>{older, third}));
  // Lets pending callbacks run, so that any error they raise is recorded before the check.
  pump_pending();
  EXPECT_TRUE(background_errors.empty());
}

// The agent is changed after the page has loaded: the source request must be a fresh fetch made
// with the agent current at that moment.
TEST_F(PageSourceWindowTest, RequestSendsTheUserAgentOfTheMomentAndNoOtherTime) {
  server.on("/p", HttpReply{200, {}, "x"});
  // The query string must reach the server unchanged in the source request's target.
  load_page(server.url("/p?q=1"));
  browser->navigation().set_user_agent("Probe/2.0 (test)");
  const std::string window = view_source();
  ASSERT_FALSE(window.empty());
  // The page's own load, with the agent it had then, and the source's request.
  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The page's own load went out before the change, with the default agent.
  EXPECT_EQ(requests[0].header("User-Agent"), kDefaultUserAgent);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, "/p?q=1");
  EXPECT_EQ(requests[1].header("User-Agent"), "Probe/2.0 (test)");
}

// The body of the source request is held back until released, to show that the event loop keeps
// running while it waits.
TEST_F(PageSourceWindowTest, InterfaceKeepsRunningWhileTheBodyIsOnItsWay) {
  // Shared between the test body and the server's handler.
  std::atomic<bool> release{false};
  std::atomic<int> answered{0};
  // The first call (the page's load) finds answered at 0 and replies at once; later calls wait in
  // 5 ms pauses until release is set or pause returns false.
  server.on("/slow", [&](HttpConnection& connection) {
    // The page's own load is answered at once; the source's request waits.
    while (answered.load() > 0 && !release.load() && connection.pause(5ms)) {
    }
    ++answered;
    connection.reply({200, {}, "late body"});
  });
  load_page(server.url("/slow"));
  browser->view_page_source();
  // Both requests have reached the server, so the source request is now the one waiting.
  ASSERT_TRUE(pump_until([&] { return server.requests().size() == 2; }));
  bool timer_ran = false;
  // A zero-delay timer that fires proves that events are handled while the body is pending.
  interp->after(0, [&] { timer_ran = true; });
  ASSERT_TRUE(pump_until([&] { return timer_ran; }));
  // No window opens before the body arrives.
  EXPECT_TRUE(source_windows().empty());
  release = true;
  ASSERT_TRUE(pump_until([&] { return source_windows().size() == 1; }));
  EXPECT_EQ(text_of(source_windows()[0]), "late body");
}

// Three ways to fail: the connection is closed, no answer ever comes (ended by the fetch limits),
// and a scheme the browser does not fetch.
TEST_F(PageSourceWindowTest, FailedRequestOpensNoWindowAndIsReported) {
  server.on("/hang-up", hang_up());
  server.on("/silent", never_answer());
  for (const std::string& url : {server.url("/hang-up"), server.url("/silent"), std::string("ftp://127.0.0.1/x")}) {
    SCOPED_TRACE(url);
    // Cleared so that the first recorded error is the one from this address.
    background_errors.clear();
    // The page's own load fails as well, in the view; it is not waited for.
    browser->display_page(url);
    browser->view_page_source();
    ASSERT_TRUE(pump_until([&] { return !background_errors.empty(); }));
    // The report names the address, followed by the reason after ": ".
    EXPECT_NE(background_errors[0].find("cannot show the page source of " + url + ": "), std::string::npos)
        << background_errors[0];
    EXPECT_TRUE(source_windows().empty());
    // The browser's own list of source windows stays empty as well.
    EXPECT_EQ(browser->page_sources().newest(), nullptr);
  }
}

// The page-source download has the page load's bounds: too large or too slow a response,
// or one whose text would be too large, ends by itself and opens no window, and the
// report says why.
TEST_F(PageSourceWindowTest, ResponsesTooLargeOrTooSlowOpenNoWindow) {
  // Each case fails the source download through a different bound, which the reason names.
  struct Case {
    std::string path;
    HttpHandler handler;
    std::string reason;
  };
  std::vector<HttpPiece> paced_head = {{0ms, "HTTP/1.1 200 OK\r\n"}};
  for (const HttpPiece& line : repeated({100ms, "X-Pad: 1\r\n"}, 60)) paced_head.push_back(line);
  paced_head.push_back({0ms, "Content-Length: 0\r\n\r\n"});
  // The two text cases have bodies of 64 KiB and 200,000 bytes, both under the 1 MiB body bound,
  // so only the view bound can stop them.
  const std::vector<Case> cases = {
      {"/endless", endless_body(200), "the page is larger than 1 MiB"},
      {"/bomb", respond({200, {{"Content-Encoding", "gzip"}}, gzip_repeated('<', 16 << 20)}),
       "the page is larger than 1 MiB"},
      {"/big-header", paced_bytes({{0ms, "HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n"}}),
       "a header line of the response is too large"},
      {"/paced-head", paced_bytes(paced_head), "download took too long"},
      // Small bodies whose text would be many times larger: a character set that
      // decodes a byte to three characters, and a line per byte.
      {"/tscii", respond({200, {{"Content-Type", "text/plain; charset=TSCII"}}, std::string(64 << 10, '\x87')}),
       "the page's text is too large to show (more than 256 KiB of view)"},
      {"/line-feeds", respond({200, {{"Content-Type", "text/plain"}}, std::string(200'000, '\n')}),
       "the page's text is too large to show (more than 256 KiB of view)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.on(c.path, c.handler);
    const std::string url = server.url(c.path);
    background_errors.clear();
    browser->display_page(url);  // its own load fails in the view, not waited for
    browser->view_page_source();
    // Waits for the report instead of a window, since a failed source request opens none.
    ASSERT_TRUE(pump_until([&] { return !background_errors.empty(); }));
    EXPECT_NE(background_errors[0].find("cannot show the page source of " + url + ": " + c.reason), std::string::npos)
        << background_errors[0];
    EXPECT_TRUE(source_windows().empty());
  }
}

// With no address at all, or an empty one, asking for the source must neither send a request nor
// open a window.
TEST_F(PageSourceWindowTest, NothingHappensWithoutAnAddress) {
  server.on("/p", HttpReply{200, {}, "x"});
  for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // Each pass replaces the browser, so error recording is switched on again for the new one.
    make_browser_at(address, options());
    record_background_errors();
    browser->view_page_source();
  }
  // Requests that do go out, the page's load and its source's, show that the two before them made none.
  open_source(server.url("/p"));
  // A load and its source make two requests, so a total of two means the two browsers before them
  // sent none.
  EXPECT_EQ(server.requests().size(), 2u);
  // One window, the one just opened: the calls without an address opened none.
  EXPECT_EQ(source_windows().size(), 1u);
}

}  // namespace
}  // namespace velmora::test
