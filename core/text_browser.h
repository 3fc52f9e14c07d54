// The browser object: its page and appearance state, the main window's widgets,
// and every command and event handler of the interface. Interface thread only,
// except where a member says otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logic/fetch.h"
#include "core/logic/link_pair.h"
#include "core/logic/load_worker.h"
#include "core/logic/site.h"
#include "tk/interp.h"
#include "tk/ui_call.h"
#include "tk/widget.h"

namespace velmora {

struct ViewPlan;

// Settings fixed for the life of a browser object. The defaults are the
// product's; tests hand other addresses and shorter limits to the same code.
struct BrowserOptions {
  std::string start_page = kStartPageUrl;
  std::string help_page = kHelpPageUrl;
  std::string search_endpoint = kSearchEndpoint;
  FetchLimits fetch_limits = kPageLoadLimits;
  std::chrono::milliseconds parse_limit{30'000};
};

// The modal dialogs the commands use, behind one seam. The browser fills it
// with Tk's own dialogs; a test may replace an entry.
struct Dialogs {
  // The colour dialog: the chosen colour, or nullopt when cancelled.
  std::function<std::optional<std::string>(const std::string& title, const std::string& initial)> ask_color;
  // The save-file dialog: the chosen path, or "" when cancelled.
  std::function<std::string()> ask_save_filename;
  std::function<void(const std::string& title, const std::string& message)> show_info;
  std::function<void(const std::string& title, const std::string& message)> show_error;
};

class TextBrowser {
 public:
  // Builds the browser on the interpreter's root window: state, main window,
  // menu bar, F11/Escape and the two 100 ms timers. Requests no page yet.
  explicit TextBrowser(tk::Interp& interp, BrowserOptions options = {});
  ~TextBrowser();
  TextBrowser(const TextBrowser&) = delete;
  TextBrowser& operator=(const TextBrowser&) = delete;

  // --- state -------------------------------------------------------------
  tk::Interp& interp;
  tk::Widget root;
  const int width = 80;
  std::vector<std::string> history;
  std::optional<std::string> current_url;
  std::map<std::string, std::string> links;  // per-link tag -> address
  std::optional<tk::Widget> tooltip;
  std::string default_url;
  std::string bg_color = "white";
  std::string fg_color = "black";
  std::string link_color = "blue";
  int font_size = 10;
  const std::string font_family = "monospace";
  std::string font;  // the shared named font
  Dialogs dialogs;

  // The queue, is_first_load and user_agent live in the load context, which
  // load workers share.
  MessageQueue& queue() { return m_load->queue; }
  bool is_first_load() const { return m_load->is_first_load.load(); }
  std::string user_agent() const { return m_load->user_agent(); }
  void set_user_agent(std::string agent) { m_load->set_user_agent(std::move(agent)); }
  const BrowserOptions& options() const { return m_options; }

  // --- main window ---------------------------------------------------------
  tk::Widget url_frame, url_entry, go_button;
  tk::Widget nav_frame, back_button, search_button, font_increase_button, font_decrease_button;
  tk::Widget content_frame, content_text, scrollbar;
  tk::Widget status_bar;

  void create_widgets();
  void apply_theme();

  // --- queue and status bar -----------------------------------------------
  void check_queue();
  void update_status_bar(const std::string& text);

  // --- navigation ------------------------------------------------------------
  void display_page(const std::string& url);
  void modify_url();
  void perform_search(const std::string& query);
  void back();
  void load_default_page();
  void clear_url_bar();

  // --- rendering and links -------------------------------------------------
  void update_content(const PageContent& content);
  void insert_link(const std::string& link_text, const std::string& link_url);
  void show_tooltip(int x_root, int y_root, const std::string& url);
  void hide_tooltip();
  void on_link_enter();
  void on_link_leave();
  void on_link_click();

  // --- menus, dialogs and window tools ---------------------------------------
  void create_menu();
  void print_page();
  [[noreturn]] void menu_exit();
  void menu_popup(int x_root, int y_root);
  void copy_text();
  void paste_text();
  void open_search_window();
  void toggle_night_mode();
  void customize_colors();
  void increase_font_size();
  void decrease_font_size();
  void update_font();
  void toggle_fullscreen();
  void exit_fullscreen();
  void view_page_source();
  void toggle_wrap();
  void toggle_dark_mode();
  void set_colors(bool light_mode);
  void change_device();
  void apply_device(const std::string& agent, const tk::Widget& window);
  void save_page();
  void show_about();
  void open_help();
  // Runs `body` once when `window` itself (not one of its children) is
  // destroyed, then drops the handler: what a tool window holds goes with it.
  void when_destroyed(const tk::Widget& window, std::function<void()> body);

  // The newest page-source window's switches and text area.
  std::unique_ptr<tk::Variable> wrap_state;
  std::unique_ptr<tk::Variable> dark_mode_state;
  std::optional<tk::Widget> source_text;

 private:
  // Registers a member (or any body) as a command with no arguments; the
  // command is deleted with the browser.
  std::string command(std::string_view hint, void (TextBrowser::*method)());
  std::string command(std::string_view hint, std::function<void()> body);
  std::string command(std::string_view hint, tk::CommandFn body);
  // Registers a body that takes the pointer's place on the screen, and returns
  // the bind script that calls it with the event's %X and %Y.
  tk::Obj pointer_command(std::string_view hint, std::function<void(int x_root, int y_root)> body);
  // A one-shot timer on the root window that does nothing once the browser is gone.
  void after(int ms, std::function<void()> body, std::string_view hint = "after");
  void install_dialogs();
  // display_page, with `after_download` run on the interface thread once the
  // download has ended.
  void start_load(const std::string& url, std::function<void()> after_download);
  void show_page_source(const std::string& url, const HttpResponse& response);
  // Fills the emptied content view with a planned page and the link table with its runs.
  void insert_view_plan(const ViewPlan& plan, const LinkData& pairs);
  // The shared "link" tag's handlers of the pointer entering and leaving the
  // runs (the pointer's place on the screen): the hand pointer and the tooltip.
  void on_link_pointer_enter(int x_root, int y_root);
  void on_link_pointer_leave();
  // Opens the tooltip of the run under the pointer unless it is open already,
  // or closes the tooltip when no run is there.
  void follow_link_under_pointer(int x_root, int y_root);
  // The first per-link tag of the character under the pointer, or "" for none.
  std::string link_tag_under_pointer();

  BrowserOptions m_options;
  tk::UiCall m_ui_call;  // hands work from workers to the interface thread
  std::shared_ptr<LoadContext> m_load;
  // Commands made by the browser, deleted with it.
  std::vector<std::string> m_commands;
  // The per-link tag whose run the open tooltip belongs to; empty when the
  // tooltip was opened otherwise or none is open.
  std::string m_tooltip_tag;
  // The one per-link tag bound to m_run_leave_command, which follows the
  // pointer from that run straight into another.
  std::string m_watched_tag;
  std::string m_run_leave_command;
  // The context menu's entries and the search windows' search, made at first use.
  std::string m_copy_command;
  std::string m_paste_command;
  std::string m_search_command;
  // Cleared by the destructor; timers still pending then do nothing.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velmora
