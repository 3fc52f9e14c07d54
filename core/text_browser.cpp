// Construction of the browser object, the showing of a downloaded page, and the
// commands that reach several parts.
#include "core/text_browser.h"

#include <utility>

#include "core/logic/page_stats.h"
#include "ui/help_launcher.h"
#include "ui/save_page.h"

namespace velmora {

// The initializers run in the header's declaration order, not this list's order, so each part is
// handed only members declared above it: m_window gets m_font's name, and m_navigation gets
// m_window and m_page_view. The lambdas capture this and reach later members, such as m_navigation
// from the window's buttons, only when called, which is after construction. m_navigation and
// m_page_sources read the m_options member, because the parameter has already been moved from.
TextBrowser::TextBrowser(tk::Interp& interp, BrowserOptions options)
    : m_interp(interp),
      m_options(std::move(options)),
      m_commands(interp),
      m_dialogs(tk_dialogs(interp)),
      m_font(interp, "monospace", 10),
      m_window(interp, m_font.name(), "blue",
               MainWindowActions{
                   .go = [this] { m_navigation.modify_url(); },
                   .back = [this] { m_navigation.back(); },
                   .open_search = [this] { open_search_window(); },
                   .enlarge_font = [this] { m_appearance.increase_font_size(); },
                   .shrink_font = [this] { m_appearance.decrease_font_size(); },
                   .context_menu = [this](int x, int y) { m_context_menu.menu_popup(x, y); },
               }),
      m_page_view(interp, m_window.content_text(), [this](const std::string& url) { display_page(url); }),
      m_appearance(interp, m_window.root(), m_window.content_text(), m_font,
                   [this](const std::string& title, const std::string& initial) {
                     // The lambda reads m_dialogs at each call, so an entry a test has replaced is
                     // the one used.
                     return m_dialogs.ask_color(title, initial);
                   }),
      m_navigation(interp, m_options, m_ui_call, m_window, m_window, m_page_view),
      m_context_menu(interp, m_window.content_text()),
      m_menu_bar(interp, m_window.root(),
                 MenuActions{
                     .toggle_night_mode = [this] { m_appearance.toggle_night_mode(); },
                     .customize_colors = [this] { m_appearance.customize_colors(); },
                     .toggle_fullscreen = [this] { m_appearance.toggle_fullscreen(); },
                     .view_page_source = [this] { view_page_source(); },
                     .change_device = [this] { change_device(); },
                     .save_page = [this] { save_page(); },
                     .open_help = [this] { open_help(); },
                     .show_about = [this] { show_about(); },
                     .show_info = [this](const std::string& title,
                                         const std::string& message) { m_dialogs.show_info(title, message); },
                 }),
      m_page_sources(interp, m_window.root(), m_ui_call, m_options.fetch_limits),
      m_search_windows(interp),
      m_device_windows(interp),
      m_about_windows(interp) {
  // Applying the theme ends with `update`, which runs pending events; the main
  // window's bindings and the menus reach every part, so it waits until all exist.
  m_appearance.apply_theme();
  // Bound on the root window, so F11 and Escape work whichever widget has the focus.
  m_window.root().bind("<F11>", m_commands.add("fullscreen", [this] { m_appearance.toggle_fullscreen(); }));
  m_window.root().bind("<Escape>", m_commands.add("exit_fullscreen", [this] { m_appearance.exit_fullscreen(); }));
  // check_queue arms its own next poll each time it runs, so this first call starts the polling
  // that continues for the browser's lifetime.
  m_commands.after(100, [this] { check_queue(); }, "check_queue");
  // Armed after the poll with the same delay, so the start page's load is requested only once the
  // event loop runs, after construction has finished.
  m_commands.after(100, [this] { m_navigation.load_default_page(); });
}

void TextBrowser::update_content(const PageContent& content) {
  // Statuses go through a queue for this load's number; check_queue carries out only messages
  // whose load is still current.
  MessageQueue statuses = queue().for_load(content.load);
  statuses.post_status("Displaying Webpage Data...");
  // The view is filled before the history and address bar change, and the statistics line is
  // posted last.
  m_page_view.show_page(content.prepared.view, content.link_data);
  m_navigation.record_shown(content.url);
  m_navigation.show_loaded_address(content.load, content.url);
  statuses.post_status(status_line(content.fetch_time, content.prepared.stats));
}

void TextBrowser::open_search_window() {
  m_search_windows.open(m_interp, [this](const std::string& query) { m_navigation.perform_search(query); });
}

void TextBrowser::view_page_source() {
  m_page_sources.view_page_source(m_navigation.current_url(), m_navigation.user_agent());
}

void TextBrowser::change_device() {
  m_device_windows.open(m_interp, m_window.root(), [this](const std::string& agent, const tk::Widget& window) {
    apply_device(agent, window);
  });
}

void TextBrowser::apply_device(const std::string& agent, const tk::Widget& window) {
  // The User-Agent is set before the reload below, so that load sends the new agent.
  m_navigation.set_user_agent(agent);
  // The device window is destroyed before the reload starts.
  m_interp.call("destroy", window.path());
  // With no page shown yet (nullopt) or an empty address, nothing is reloaded.
  const std::optional<std::string>& current = m_navigation.current_url();
  // A copy is passed because display_page works on the navigation state that current refers to.
  if (current && !current->empty()) display_page(std::string(*current));
}

void TextBrowser::save_page() { velmora::save_page(m_navigation.current_url(), m_window.content_text(), m_dialogs); }

void TextBrowser::show_about() { m_about_windows.open(m_interp, m_window.root()); }

void TextBrowser::open_help() {
  velmora::open_help(m_options.help_page, [this](const std::string& text) { update_status_bar(text); }, m_dialogs);
}

}  // namespace velmora
