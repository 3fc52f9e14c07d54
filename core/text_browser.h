// The browser object: it builds the main window and the menus on the root
// window, owns the parts (page view, navigation, appearance, tool windows), and
// carries out the messages that load workers post.
#pragma once

#include <memory>
#include <string>

#include "core/browser_options.h"
#include "core/logic/message_queue.h"
#include "core/main_window.h"
#include "core/navigation.h"
#include "core/page_view.h"
#include "tk/command_set.h"
#include "tk/interp.h"
#include "tk/named_font.h"
#include "tk/ui_call.h"
#include "ui/about_window.h"
#include "ui/appearance.h"
#include "ui/context_menu.h"
#include "ui/device_switcher.h"
#include "ui/dialogs.h"
#include "ui/menu_bar.h"
#include "ui/page_source_window.h"
#include "ui/search_window.h"
#include "ui/tool_windows.h"

namespace velmora {

// One per main window. Interface thread only; the load workers it starts share
// nothing with it but the load context (see Navigation).
class TextBrowser {
 public:
  // Builds the browser on the interpreter's root window: the main window, the
  // menu bar, F11/Escape and the two 100 ms timers (the queue poll first, then
  // the start page's load). Requests no page yet.
  explicit TextBrowser(tk::Interp& interp, BrowserOptions options = {});
  TextBrowser(const TextBrowser&) = delete;
  TextBrowser& operator=(const TextBrowser&) = delete;

  MainWindow& main_window() { return m_window; }
  PageView& page_view() { return m_page_view; }
  Navigation& navigation() { return m_navigation; }
  Appearance& appearance() { return m_appearance; }
  ContextMenu& context_menu() { return m_context_menu; }
  const PageSources& page_sources() const { return m_page_sources; }
  // The modal dialogs the commands use; a test may replace an entry.
  Dialogs& dialogs() { return m_dialogs; }
  MessageQueue& queue() { return m_navigation.queue(); }
  const BrowserOptions& options() const { return m_options; }

  // Takes every waiting message and carries it out, then polls again 100 ms
  // later, also when a message fails (its error goes to the callback report).
  void check_queue();
  // Shows a page: the view, its link runs, the history, the address bar and the
  // statistics line.
  void update_content(const PageContent& content);
  void update_status_bar(const std::string& text) { m_window.update_status_bar(text); }
  void display_page(const std::string& url) { m_navigation.display_page(url); }

  // The commands of the menus and buttons that reach several parts.
  void open_search_window();
  void view_page_source();
  void change_device();
  // Sets the User-Agent, closes the device window and loads current_url again.
  void apply_device(const std::string& agent, const tk::Widget& window);
  void save_page();
  void show_about();
  void open_help();

 private:
  tk::Interp& m_interp;
  BrowserOptions m_options;
  tk::UiCall m_ui_call;  // hands work from workers to the interface thread
  tk::CommandSet m_commands;
  Dialogs m_dialogs;
  tk::NamedFont m_font;  // shared by the address bar, the content view and the link runs
  MainWindow m_window;
  PageView m_page_view;
  Appearance m_appearance;
  Navigation m_navigation;
  ContextMenu m_context_menu;
  MenuBar m_menu_bar;
  PageSources m_page_sources;
  ToolWindows<SearchWindow> m_search_windows;
  ToolWindows<DeviceSwitcher> m_device_windows;
  ToolWindows<AboutWindow> m_about_windows;
};

}  // namespace velmora
