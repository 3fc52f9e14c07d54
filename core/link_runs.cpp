// Link runs in the content view, their tooltips, the hand pointer and link clicks.
#include <array>

#include "core/logic/page_runs.h"
#include "core/text_browser.h"

namespace velmora {

namespace {

constexpr std::string_view k_link_tag_prefix = "link-";

// The per-link tag of the run recorded as the link table's n-th entry.
std::string link_tag(std::size_t n) { return std::string(k_link_tag_prefix) + std::to_string(n); }

// "line.column", the form of a text index that Tk resolves without arithmetic.
tk::Obj index_obj(ViewIndex at) { return tk::to_obj(std::to_string(at.line) + "." + std::to_string(at.column)); }

}  // namespace

void TextBrowser::insert_link(const std::string& link_text, const std::string& link_url) {
  const std::string tag = link_tag(links.size());
  links[tag] = link_url;
  content_text.call("insert", "end", link_text, tk::make_list("link", tag));
}

void TextBrowser::insert_view_plan(const ViewPlan& plan, const LinkData& pairs) {
  // The text goes in at once and the tags by their computed places: Tk's text
  // widget slows down more than linearly under many small tagged insertions.
  content_text.call("insert", "end", plan.text);
  if (plan.links.empty()) return;

  // The same index objects serve both tags, so Tk parses each only once.
  std::vector<tk::Obj> link_words = {tk::to_obj(content_text.path()), tk::to_obj("tag"), tk::to_obj("add"),
                                     tk::to_obj("link")};
  link_words.reserve(link_words.size() + 2 * plan.links.size());
  for (const LinkSpan& span : plan.links) {
    link_words.push_back(index_obj(span.start));
    link_words.push_back(index_obj(span.end));
  }
  interp.call(std::span<const tk::Obj>(link_words));

  // One call per run: a tag each. The command words are the same objects
  // throughout, so Tcl and Tk resolve them once.
  std::array<tk::Obj, 6> run_words = {link_words[0], link_words[1], link_words[2]};
  const tk::Obj* index = link_words.data() + 4;
  for (const LinkSpan& span : plan.links) {
    const std::string tag = link_tag(links.size());
    links.emplace(tag, pairs[span.pair].url);
    run_words[3] = tk::to_obj(tag);
    run_words[4] = index[0];
    run_words[5] = index[1];
    interp.call(std::span<const tk::Obj>(run_words));
    index += 2;
  }
}

void TextBrowser::show_tooltip(int x_root, int y_root, const std::string& url) {
  // A tooltip still open would otherwise be left on the screen for good.
  hide_tooltip();
  const std::string path = tk::child_path(content_text.path(), interp.unique_name("tooltip"));
  tooltip = tk::create_widget(interp, "toplevel", path);
  interp.call("wm", "overrideredirect", path, 1);
  interp.call("wm", "geometry", path, "+" + std::to_string(x_root + 10) + "+" + std::to_string(y_root + 10));
  tk::Widget label = tk::create_widget(interp, "label", tk::child_path(path, "label"), "-text", url, "-justify",
                                       "left", "-background", "#ffffff", "-relief", "solid", "-borderwidth", 1,
                                       "-font", tk::make_list("monospace", "10", "normal"));
  label.pack("-ipadx", 1);
}

void TextBrowser::hide_tooltip() {
  m_tooltip_tag.clear();
  if (!tooltip) return;
  tk::Widget window = *tooltip;
  tooltip.reset();
  interp.call("destroy", window.path());
}

void TextBrowser::on_link_enter() { content_text.configure("-cursor", "hand2"); }

void TextBrowser::on_link_leave() { content_text.configure("-cursor", "arrow"); }

std::string TextBrowser::link_tag_under_pointer() {
  for (const tk::Obj& name : interp.list_elements(content_text.call("tag", "names", "current"))) {
    std::string tag = tk::to_utf8(name);
    if (tag.starts_with(k_link_tag_prefix)) return tag;
  }
  return {};
}

void TextBrowser::on_link_click() {
  const std::string tag = link_tag_under_pointer();
  if (tag.empty()) return;
  auto entry = links.find(tag);
  if (entry != links.end()) display_page(std::string(entry->second));
}

void TextBrowser::on_link_pointer_enter(int x_root, int y_root) {
  on_link_enter();
  follow_link_under_pointer(x_root, y_root);
}

void TextBrowser::on_link_pointer_leave() {
  on_link_leave();
  hide_tooltip();
}

void TextBrowser::follow_link_under_pointer(int x_root, int y_root) {
  std::string tag = link_tag_under_pointer();
  if (tag == m_tooltip_tag) return;
  auto entry = links.find(tag);
  if (entry == links.end()) {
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
    m_run_leave_command = tk::to_utf8(pointer_command("run_leave", [this](int x, int y) {
      after(0, [this, x, y] {
        if (!m_tooltip_tag.empty()) follow_link_under_pointer(x, y);
      });
    }));
  }
  if (m_watched_tag == m_tooltip_tag) return;
  if (!m_watched_tag.empty()) content_text.call("tag", "bind", m_watched_tag, "<Leave>", "");
  m_watched_tag = m_tooltip_tag;
  content_text.call("tag", "bind", m_watched_tag, "<Leave>", m_run_leave_command);
}

}  // namespace velmora
