// Navigation: how addresses become page loads (typed addresses, searches, link
// clicks, Back and the start page), the history and the latest requested address.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/browser_options.h"
#include "core/logic/load_worker.h"
#include "core/main_window.h"
#include "core/page_view.h"
#include "tk/command_set.h"
#include "tk/ui_call.h"

namespace velmora {

// Starts a load worker per load and shares with them only the load context:
// the message queue and the User-Agent. Each load gets a number; only the
// latest load started may still change what the user sees. Interface thread
// only, except where a member says otherwise.
class Navigation {
 public:
  Navigation(tk::Interp& interp, const BrowserOptions& options, const tk::UiCall& ui_call, AddressBar& address_bar,
             StatusBar& status_bar, PageView& page_view);
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  // Records `url` as current_url, shows "Loading..." and starts a load worker
  // for it, which nothing waits for.
  void display_page(const std::string& url);
  // Loads the address bar's text, normalised; nothing when it holds nothing.
  void modify_url();
  // Loads the search endpoint with `query` form-encoded.
  void perform_search(const std::string& query);
  // Loads the page shown before the current one, or says there is none.
  void back();
  // Loads the start page; the address bar is cleared 150 ms after its download.
  void load_default_page();
  // Empties the address bar, unless another load has started since the start
  // page's or the bar holds something other than what the start page left.
  void clear_url_bar();

  // Whether the messages of load `load` still count: it is the latest load
  // started, or the message comes from no load (0).
  bool is_current(LoadNumber load) const { return load == 0 || load == m_latest_load; }
  // Load `load` puts its address into the address bar: only while it is the
  // latest load and the bar still holds what it held when that load started
  // (or what this load wrote since), so that what the user typed meanwhile stays.
  void show_loaded_address(LoadNumber load, const std::string& url);

  // A page has been shown: its address goes to the end of the history.
  void record_shown(const std::string& url) { m_history.push_back(url); }

  const std::vector<std::string>& history() const { return m_history; }
  // The address of the latest load request, whatever became of it; none before
  // the first.
  const std::optional<std::string>& current_url() const { return m_current_url; }

  // Shared with the load workers; safe from any thread.
  MessageQueue& queue() { return m_load->queue; }
  std::string user_agent() const { return m_load->user_agent(); }
  void set_user_agent(std::string agent) { m_load->set_user_agent(std::move(agent)); }

  // True until the start page's download has ended.
  bool is_first_load() const { return m_first_load; }

 private:
  // display_page, with the load's bar write as `writes_address_bar` says and
  // `after_download` run on the interface thread once the download has ended.
  // Returns the load's number.
  LoadNumber start_load(const std::string& url, bool writes_address_bar, std::function<void()> after_download);

  const BrowserOptions& m_options;
  AddressBar& m_address_bar;
  StatusBar& m_status_bar;
  PageView& m_page_view;
  tk::CommandSet m_commands;
  std::vector<std::string> m_history;
  std::optional<std::string> m_current_url;
  std::string m_default_url;
  bool m_first_load = true;
  LoadNumber m_latest_load = 0;
  LoadNumber m_start_page_load = 0;
  // What the latest load expects in the address bar: its text when the load
  // started, then what the load itself wrote there.
  std::string m_bar_left_by_load;
  // Workers hold it too, so one that outlives the browser never touches freed memory.
  std::shared_ptr<LoadContext> m_load = std::make_shared<LoadContext>();
};

}  // namespace velmora
