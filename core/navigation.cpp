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
  m_load->write_address_bar = [call = ui_call.handle(), this](const std::string& url) {
    call([this, &url] { m_address_bar.show_address(url); });
  };
}

void Navigation::display_page(const std::string& url) { start_load(url, {}); }

void Navigation::start_load(const std::string& url, std::function<void()> after_download) {
  m_current_url = url;
  m_status_bar.update_status_bar("Loading...");
  // The worker is never joined: it ends by itself after posting its one
  // content or error message. It shares only the load context with us.
  std::thread([context = m_load, url, after_download = std::move(after_download)] {
    fetch_and_parse(*context, url, after_download);
  }).detach();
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
  // empty however long the download took. Until then the worker leaves the bar
  // alone. The worker hands this to the interface thread, which runs it only
  // while the browser is there (see UiCall).
  start_load(m_default_url, [this] {
    if (!m_load->is_first_load.load()) return;
    m_commands.after(150, [this] { clear_url_bar(); }, "clear_url_bar");
    m_load->is_first_load.store(false);
  });
}

void Navigation::clear_url_bar() { m_address_bar.clear_address(); }

}  // namespace velmora
