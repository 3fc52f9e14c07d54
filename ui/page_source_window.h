// The page-source window: the current address downloaded again and shown as raw
// text, with a word-wrap switch and a dark-colour switch.
#pragma once

#include <optional>
#include <string>

#include "core/logic/fetch.h"
#include "tk/command_set.h"
#include "tk/interp.h"
#include "tk/ui_call.h"
#include "tk/widget.h"
#include "ui/tool_windows.h"

namespace velmora {

// One window, read-only text opened with both switches off: no wrap, black on
// white. Its switches act on its own text, whichever windows are open.
// Interface thread only.
class PageSourceWindow {
 public:
  PageSourceWindow(tk::Interp& interp, const tk::Widget& root, const std::string& url, const std::string& text);

  // The commands of the "Toggle" and "Dark Mode" entries, which Tk runs after
  // it has set the entry's variable.
  void toggle_wrap();
  void toggle_dark_mode();
  // Black on white when `light_mode`, "#CCCCCC" on black otherwise.
  void set_colors(bool light_mode);

  const tk::Widget& window() const { return m_window; }
  const tk::Widget& source_text() const { return m_source_text; }
  const tk::Variable& wrap_state() const { return m_wrap_state; }
  const tk::Variable& dark_mode_state() const { return m_dark_mode_state; }

 private:
  tk::Interp& m_interp;
  tk::CommandSet m_commands;
  tk::Variable m_wrap_state;
  tk::Variable m_dark_mode_state;
  tk::Widget m_window;
  tk::Widget m_source_text;
};

// The page-source windows of a browser, and the download behind each.
class PageSources {
 public:
  PageSources(tk::Interp& interp, const tk::Widget& root, const tk::UiCall& ui_call, const FetchLimits& limits);

  // Downloads `current_url` on a worker with `user_agent` (the page-load time
  // limits, no status check) and opens a window with its body once it is in,
  // so the interface goes on meanwhile; the body is decoded on the worker too,
  // bounded by the limits' max_view. Nothing without an address; a failed
  // download or a text too large opens no window and goes to the report of
  // callback errors.
  void view_page_source(const std::optional<std::string>& current_url, const std::string& user_agent);

  // The newest window, while it is open.
  const PageSourceWindow* newest() const { return m_windows.holds(m_newest) ? m_newest : nullptr; }

 private:
  // Opens a window on the body's decoded text; without one (a failed download, or
  // a text past the view bound), throws with the response's error.
  void show(const std::string& url, const HttpResponse& response, const std::optional<std::string>& text);

  tk::Interp& m_interp;
  tk::Widget m_root;
  const tk::UiCall& m_ui_call;
  FetchLimits m_limits;
  ToolWindows<PageSourceWindow> m_windows;
  const PageSourceWindow* m_newest = nullptr;
};

}  // namespace velmora
