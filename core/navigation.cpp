// How an address becomes a page load: typed addresses, searches, Back and the start page.
#include "core/navigation.h"

#include <thread>

#include "core/logic/url.h"

namespace velmora {

Navigation::Navigation(tk::Interp& interp, const BrowserOptions& options, const tk::UiCall& ui_call,
                       AddressBar& address_bar, StatusBar& status_bar, PageView& page_view)
    : m_options(options), m_address_bar(address_bar), m_status_bar(status_bar), m_page_view(page_view),
      m_commands(interp), m_default_url(options.start_page) {
  m_load->fetch_limits = options.fetch_limits;
  m_load->parse_limit = options.parse_limit;
  m_load->run_on_interface_thread = ui_call.handle();
  // The worker's one widget write: done by the interface thread while the worker waits.
  m_load->write_address_bar = [call = ui_call.handle(), this](LoadNumber load, const std::string& url) {
    call([this, load, &url] { show_loaded_address(load, url); });
  };
}

void Navigation::display_page(const std::string& url) { start_load(url, true, {}); }

LoadNumber Navigation::start_load(const std::string& url, bool writes_address_bar,
                                  std::function<void()> after_download) {
  // From here on the loads before this one change nothing the user sees.
  const LoadNumber number = ++m_latest_load;
  m_bar_left_by_load = m_address_bar.address_text();
  m_current_url = url;
  m_status_bar.update_status_bar("Loading...");
  // The worker is never joined: it ends by itself after posting its one
  // content or error message. It shares only the load context with us.
  std::thread([context = m_load, url,
               request = LoadRequest{number, writes_address_bar, std::move(after_download)}] {
    fetch_and_parse(*context, url, request);
  }).detach();
  return number;
}

void Navigation::show_loaded_address(LoadNumber load, const std::string& url) {
  if (load != 0) {
    if (load != m_latest_load || m_address_bar.address_text() != m_bar_left_by_load) return;
    m_bar_left_by_load = url;
  }
  m_address_bar.show_address(url);
}

void Navigation::modify_url() {
  const std::string address = normalize_typed_address(m_address_bar.address_text());
  if (address.empty()) return;
  display_page(address);
}

void Navigation::perform_search(const std::string& query) {
  display_page(m_options.search_endpoint + quote_plus(query));
}

void Navigation::back() {
  if (m_history.size() > 1) {
    m_history.pop_back();
    std::string previous = std::move(m_history.back());
    m_history.pop_back();
    display_page(previous);
    return;
  }
  const std::string notice = "No previous page in history.";
  m_page_view.show_message(notice);
  m_status_bar.update_status_bar(notice);
}

void Navigation::load_default_page() {
  // The address bar is cleared 150 ms after the start page's download has
  // ended, so that a page that arrives and renders promptly leaves the bar
  // empty however long the download took. The start page's own worker leaves
  // the bar alone. The worker hands this to the interface thread, which runs
  // it only while the browser is there (see UiCall).
  m_start_page_load = start_load(m_default_url, !m_first_load, [this] {
    if (!m_first_load) return;
    m_commands.after(150, [this] { clear_url_bar(); }, "clear_url_bar");
    m_first_load = false;
  });
}

void Navigation::clear_url_bar() {
  // The start page's download can take up to 30 s: by then the bar may hold
  // what the user typed, or the address of a load the user started.
  if (m_latest_load != m_start_page_load) return;
  const std::string text = m_address_bar.address_text();
  if (!text.empty() && text != m_bar_left_by_load) return;
  m_address_bar.clear_address();
}

}  // namespace velmora
