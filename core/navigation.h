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
// the message queue, is_first_load and the User-Agent. Interface thread only,
// except where a member says otherwise.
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
  void clear_url_bar();

  // A page has been shown: its address goes to the end of the history.
  void record_shown(const std::string& url) { m_history.push_back(url); }

  const std::vector<std::string>& history() const { return m_history; }
  // The address of the latest load request, whatever became of it; none before
  // the first.
  const std::optional<std::string>& current_url() const { return m_current_url; }

  // Shared with the load workers; safe from any thread.
  MessageQueue& queue() { return m_load->queue; }
  bool is_first_load() const { return m_load->is_first_load.load(); }
  std::string user_agent() const { return m_load->user_agent(); }
  void set_user_agent(std::string agent) { m_load->set_user_agent(std::move(agent)); }

 private:
  // display_page, with `after_download` run on the interface thread once the
  // download has ended.
  void start_load(const std::string& url, std::function<void()> after_download);

  const BrowserOptions& m_options;
  AddressBar& m_address_bar;
  StatusBar& m_status_bar;
  PageView& m_page_view;
  tk::CommandSet m_commands;
  std::vector<std::string> m_history;
  std::optional<std::string> m_current_url;
  std::string m_default_url;
  // Workers hold it too, so one that outlives the browser never touches freed memory.
  std::shared_ptr<LoadContext> m_load = std::make_shared<LoadContext>();
};

}  // namespace velmora
