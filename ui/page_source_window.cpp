// The page-source window and the download behind it.
#include "ui/page_source_window.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "core/logic/charset.h"
#include "core/logic/view_bound.h"

namespace velmora {

using tk::child_path;
using tk::create_widget;

namespace {

// The source's lines weigh as the page view's do, but the window may take this many
// times the view bound: it holds no link runs and opens once, on request, and a body
// of 64 MiB in lines of 80 characters opens in about a second
// (bench/display/page_source_bench.cpp).
constexpr std::size_t kSourceBoundFactor = 4;

// The body as the window shows it, decoded by its character set; throws ViewTooLarge
// as soon as the text passes the view bound in bytes, or its weight with its lines
// passes kSourceBoundFactor times that.
std::string source_text(const HttpResponse& response, const FetchLimits& limits) {
  std::string text = decode_body(response.body, response.content_type, limits.max_view);
  ViewBudget(std::min(limits.max_view, kUnboundedView / kSourceBoundFactor) * kSourceBoundFactor)
      .charge(text.size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  return text;
}

}  // namespace

PageSourceWindow::PageSourceWindow(tk::Interp& interp, const tk::Widget& root, const std::string& url,
                                   const std::string& text)
    : m_interp(interp),
      m_commands(interp),
      m_wrap_state(interp, "wrap_state", tk::to_obj(false)),
      m_dark_mode_state(interp, "dark_mode_state", tk::to_obj(false)) {
  m_window = create_widget(interp, "toplevel", child_path(root.path(), interp.unique_name("source_window")));
  interp.call("wm", "title", m_window.path(), "Page Source: " + url);
  tk::Widget menubar = create_widget(interp, "menu", child_path(m_window.path(), "menubar"));
  m_window.configure("-menu", menubar.path());
  tk::Widget wrap_menu = create_widget(interp, "menu", child_path(menubar.path(), "wrap_menu"), "-tearoff", 0);
  menubar.call("add", "cascade", "-label", "Text Wrap", "-menu", wrap_menu.path());
  tk::Widget dark_mode_menu =
      create_widget(interp, "menu", child_path(menubar.path(), "dark_mode_menu"), "-tearoff", 0);
  menubar.call("add", "cascade", "-label", "Dark Mode", "-menu", dark_mode_menu.path());
  dark_mode_menu.call("add", "checkbutton", "-label", "Dark Mode", "-variable", m_dark_mode_state.name(),
                      "-command", m_commands.add("toggle_dark_mode", [this] { toggle_dark_mode(); }));
  wrap_menu.call("add", "checkbutton", "-label", "Toggle", "-variable", m_wrap_state.name(), "-command",
                 m_commands.add("toggle_wrap", [this] { toggle_wrap(); }));

  tk::Widget frame = create_widget(interp, "frame", child_path(m_window.path(), "frame"));
  frame.pack("-expand", 1, "-fill", "both");
  tk::Widget scrollbar = create_widget(interp, "scrollbar", child_path(frame.path(), "scrollbar"), "-orient", "vertical");
  scrollbar.pack("-side", "right", "-fill", "y");
  m_source_text = create_widget(interp, "text", child_path(frame.path(), "source_text"), "-wrap", "none",
                                "-yscrollcommand", tk::make_list(scrollbar.path(), "set"));
  m_source_text.pack("-expand", 1, "-fill", "both");
  scrollbar.configure("-command", tk::make_list(m_source_text.path(), "yview"));
  set_colors(true);
  m_source_text.call("insert", "end", text);
  m_source_text.configure("-state", "disabled");
}

void PageSourceWindow::toggle_wrap() {
  m_source_text.configure("-wrap", m_interp.to_bool(m_wrap_state.get()) ? "word" : "none");
}

void PageSourceWindow::toggle_dark_mode() { set_colors(!m_interp.to_bool(m_dark_mode_state.get())); }

void PageSourceWindow::set_colors(bool light_mode) {
  if (light_mode)
    m_source_text.configure("-bg", "white", "-fg", "black");
  else
    m_source_text.configure("-bg", "black", "-fg", "#CCCCCC");
}

PageSources::PageSources(tk::Interp& interp, const tk::Widget& root, const tk::UiCall& ui_call,
                         const FetchLimits& limits)
    : m_interp(interp), m_root(root), m_ui_call(ui_call), m_limits(limits), m_windows(interp) {}

void PageSources::view_page_source(const std::optional<std::string>& current_url, const std::string& user_agent) {
  if (!current_url || current_url->empty()) return;
  // The window opens on the interface thread once the body is in; the hand-over
  // runs only while the browser is there (see UiCall).
  std::thread([call = m_ui_call.handle(), this, url = *current_url, agent = user_agent, limits = m_limits] {
    HttpResponse response;  // a request error unless the download says otherwise
    std::optional<std::string> text;
    try {
      response = http_get(url, agent, limits, /*fail_on_error_status=*/false);
      // Decoded here, so that the interface thread only fills the window.
      if (response.outcome == HttpResponse::Outcome::ok) text = source_text(response, limits);
    } catch (const ViewTooLarge& e) {
      response.error = std::string(e.what()) + " (more than " + size_text(limits.max_view) + " of view)";
    } catch (const std::exception& e) {
      // Nothing may leave this thread: what stopped the download is reported as its error.
      response.error = e.what();
    }
    try {
      call([this, &url, &response, &text] {
        try {
          show(url, response, text);
        } catch (const std::exception& e) {
          // No window; the failure goes to the report of errors in callbacks, as
          // any failing command's would.
          m_interp.report_background_error(e.what());
        }
      });
    } catch (const std::exception&) {
      // The browser is gone: nobody is left to show the page to.
    }
  }).detach();
}

void PageSources::show(const std::string& url, const HttpResponse& response, const std::optional<std::string>& text) {
  if (!text) throw std::runtime_error("cannot show the page source of " + url + ": " + response.error);
  m_newest = &m_windows.open(m_interp, m_root, url, *text);
}

}  // namespace velmora
