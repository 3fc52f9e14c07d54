// The page view: the content view's text as a rendered page or a message, the
// link table of its runs, the tooltip and the three handlers of the "link" tag.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/logic/link_pair.h"
#include "core/logic/page_runs.h"
#include "tk/command_set.h"
#include "tk/widget.h"

namespace velmora {

// Binds the "link" tag of `content_text` (which the main window made) and
// fills the view. A click on a run hands its address to `open_link`.
// Interface thread only.
class PageView {
 public:
  // The link table: per-link tag ("link-0", "link-1", ...) -> absolute address.
  using LinkTable = std::map<std::string, std::string>;

  PageView(tk::Interp& interp, const tk::Widget& content_text, std::function<void(const std::string&)> open_link);

  // Replaces the view's text with a planned page, and the link table with its
  // runs, numbered from link-0.
  void show_page(const ViewPlan& plan, const LinkData& pairs);
  // Replaces the view's text with a message, untagged; the link table stays.
  void show_message(const std::string& text);

  // A borderless window with the address cut to the tooltip's bounds (see
  // tooltip_text), 10 pixels right of and below the pointer's place on the
  // screen; one open at a time.
  void show_tooltip(int x_root, int y_root, const std::string& url);
  void hide_tooltip();

  // The pointer over the runs, and a click on one.
  void on_link_enter();
  void on_link_leave();
  void on_link_click();

  const LinkTable& links() const { return m_links; }
  const std::optional<tk::Widget>& tooltip() const { return m_tooltip; }

 private:
  // The shared tag's handlers of the pointer entering and leaving the runs.
  void on_pointer_enter(int x_root, int y_root);
  void on_pointer_leave();
  // Opens the tooltip of the run under the pointer unless it is open already,
  // or closes the tooltip when no run is there.
  void follow_link_under_pointer(int x_root, int y_root);
  // The first per-link tag of the character under the pointer, or "" for none.
  std::string link_tag_under_pointer();

  tk::Interp& m_interp;
  tk::Widget m_view;
  std::function<void(const std::string&)> m_open_link;
  tk::CommandSet m_commands;
  LinkTable m_links;
  std::optional<tk::Widget> m_tooltip;
  // The per-link tag whose run the open tooltip belongs to; empty when the
  // tooltip was opened otherwise or none is open.
  std::string m_tooltip_tag;
  // The one per-link tag bound to m_run_leave_command, which follows the
  // pointer from that run straight into another.
  std::string m_watched_tag;
  std::string m_run_leave_command;
};

}  // namespace velmora
