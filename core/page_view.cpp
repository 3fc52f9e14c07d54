// Filling the content view with a page's text and link runs, and the runs'
// tooltips, hand pointer and clicks.
#include "core/page_view.h"

#include <array>
#include <span>
#include <vector>

#include "core/logic/tooltip_text.h"

namespace velmora {

namespace {

constexpr std::string_view kLinkTagPrefix = "link-";

// The per-link tag of the run recorded as the link table's n-th entry.
std::string link_tag(std::size_t n) { return std::string(kLinkTagPrefix) + std::to_string(n); }

// "line.column", the form of a text index that Tk resolves without arithmetic.
tk::Obj index_obj(ViewIndex at) { return tk::to_obj(std::to_string(at.line) + "." + std::to_string(at.column)); }

}  // namespace

PageView::PageView(tk::Interp& interp, const tk::Widget& content_text,
                   std::function<void(const std::string&)> open_link)
    : m_interp(interp), m_view(content_text), m_open_link(std::move(open_link)), m_commands(interp) {
  // Bound once for all runs: the handlers find the run's own tag under the
  // pointer, and its address stays in C++ (Tk would substitute any % in it).
  m_view.call("tag", "bind", "link", "<Enter>",
              m_commands.add_pointer("link_enter", [this](int x, int y) { on_pointer_enter(x, y); }));
  m_view.call("tag", "bind", "link", "<Leave>", m_commands.add("link_leave", [this] { on_pointer_leave(); }));
  m_view.call("tag", "bind", "link", "<Button-1>", m_commands.add("link_click", [this] { on_link_click(); }));
}

void PageView::show_page(const ViewPlan& plan, const LinkData& pairs) {
  m_view.call("delete", "1.0", "end");
  m_links.clear();
  // The text goes in at once and the tags by their computed places: Tk's text
  // widget slows down more than linearly under many small tagged insertions.
  m_view.call("insert", "end", plan.text);
  if (plan.links.empty()) return;

  // The same index objects serve both tags, so Tk parses each only once.
  std::vector<tk::Obj> link_words = {tk::to_obj(m_view.path()), tk::to_obj("tag"), tk::to_obj("add"),
                                     tk::to_obj("link")};
  link_words.reserve(link_words.size() + 2 * plan.links.size());
  for (const LinkSpan& span : plan.links) {
    link_words.push_back(index_obj(span.start));
    link_words.push_back(index_obj(span.end));
  }
  m_interp.call(std::span<const tk::Obj>(link_words));

  // One call per run: a tag each. The command words are the same objects
  // throughout, so Tcl and Tk resolve them once.
  std::array<tk::Obj, 6> run_words = {link_words[0], link_words[1], link_words[2]};
  const tk::Obj* index = link_words.data() + 4;
  for (const LinkSpan& span : plan.links) {
    const std::string tag = link_tag(m_links.size());
    m_links.emplace(tag, pairs.at(span.pair).url);
    run_words[3] = tk::to_obj(tag);
    run_words[4] = index[0];
    run_words[5] = index[1];
    m_interp.call(std::span<const tk::Obj>(run_words));
    index += 2;
  }
}

void PageView::show_message(const std::string& text) {
  m_view.call("delete", "1.0", "end");
  m_view.call("insert", "end", text);
}

void PageView::show_tooltip(int x_root, int y_root, const std::string& url) {
  // A tooltip still open would otherwise be left on the screen for good.
  hide_tooltip();
  const std::string path = tk::child_path(m_view.path(), m_interp.unique_name("tooltip"));
  m_tooltip = tk::create_widget(m_interp, "toplevel", path);
  m_interp.call("wm", "overrideredirect", path, 1);
  m_interp.call("wm", "geometry", path, "+" + std::to_string(x_root + 10) + "+" + std::to_string(y_root + 10));
  tk::Widget label = tk::create_widget(m_interp, "label", tk::child_path(path, "label"), "-text", tooltip_text(url), "-justify",
                                       "left", "-background", "#ffffff", "-relief", "solid", "-borderwidth", 1,
                                       "-font", tk::make_list("monospace", "10", "normal"));
  label.pack("-ipadx", 1);
}

void PageView::hide_tooltip() {
  m_tooltip_tag.clear();
  if (!m_tooltip) return;
  tk::Widget window = *m_tooltip;
  m_tooltip.reset();
  m_interp.call("destroy", window.path());
}

void PageView::on_link_enter() { m_view.configure("-cursor", "hand2"); }

void PageView::on_link_leave() { m_view.configure("-cursor", "arrow"); }

std::string PageView::link_tag_under_pointer() {
  for (const tk::Obj& name : m_interp.list_elements(m_view.call("tag", "names", "current"))) {
    std::string tag = tk::to_utf8(name);
    if (tag.starts_with(kLinkTagPrefix)) return tag;
  }
  return {};
}

void PageView::on_link_click() {
  const std::string tag = link_tag_under_pointer();
  if (tag.empty()) return;
  auto entry = m_links.find(tag);
  if (entry != m_links.end()) m_open_link(std::string(entry->second));
}

void PageView::on_pointer_enter(int x_root, int y_root) {
  on_link_enter();
  follow_link_under_pointer(x_root, y_root);
}

void PageView::on_pointer_leave() {
  on_link_leave();
  hide_tooltip();
}

void PageView::follow_link_under_pointer(int x_root, int y_root) {
  std::string tag = link_tag_under_pointer();
  if (tag == m_tooltip_tag) return;
  auto entry = m_links.find(tag);
  if (entry == m_links.end()) {
    hide_tooltip();
    return;
  }
  show_tooltip(x_root, y_root, entry->second);
  m_tooltip_tag = std::move(tag);

  // Runs never touch (a blank follows each), yet the pointer can pass from one
  // straight into another, the run on the line below for instance, and then
  // the shared tag is neither left nor entered. Leaving this run's tag tells;
  // by the time the timer runs, Tk has moved its "current" mark to the new
  // place. Leaving for a place without a run closes the tooltip through the
  // shared tag. One run's tag at a time has this binding; it is moved here,
  // never while Tk may still be running the Leave bindings it matched.
  if (m_run_leave_command.empty()) {
    m_run_leave_command = m_commands.add_pointer("run_leave", [this](int x, int y) {
      m_commands.after(0, [this, x, y] {
        if (!m_tooltip_tag.empty()) follow_link_under_pointer(x, y);
      });
    });
  }
  if (m_watched_tag == m_tooltip_tag) return;
  if (!m_watched_tag.empty()) m_view.call("tag", "bind", m_watched_tag, "<Leave>", "");
  m_watched_tag = m_tooltip_tag;
  m_view.call("tag", "bind", m_watched_tag, "<Leave>", m_run_leave_command);
}

}  // namespace velmora
