// How an address becomes a page load: typed addresses, searches, Back and the start page.
#include <thread>

#include "core/logic/url.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::display_page(const std::string& url) { start_load(url, {}); }

void TextBrowser::start_load(const std::string& url, std::function<void()> after_download) {
  current_url = url;
  update_status_bar("Loading...");
  // The worker is never joined: it ends by itself after posting its one
  // content or error message. It shares only the load context with us.
  std::thread([context = m_load, url, after_download = std::move(after_download)] {
    fetch_and_parse(*context, url, after_download);
  }).detach();
}

void TextBrowser::modify_url() {
  std::string address = normalize_typed_address(tk::to_utf8(url_entry.call("get")));
  if (address.empty()) return;
  display_page(address);
}

void TextBrowser::perform_search(const std::string& query) {
  display_page(m_options.search_endpoint + quote_plus(query));
}

void TextBrowser::back() {
  if (history.size() > 1) {
    history.pop_back();
    std::string previous = std::move(history.back());
    history.pop_back();
    display_page(previous);
    return;
  }
  const std::string notice = "No previous page in history.";
  content_text.call("delete", "1.0", "end");
  content_text.call("insert", "end", notice);
  update_status_bar(notice);
}

void TextBrowser::load_default_page() {
  // The address bar is cleared 150 ms after the start page's download has
  // ended, so that a page that arrives and renders promptly leaves the bar
  // empty however long the download took. Until then the worker leaves the bar
  // alone.
  start_load(default_url, [this, alive = m_alive] {
    if (!*alive || !m_load->is_first_load.load()) return;
    after(150, [this] { clear_url_bar(); }, "clear_url_bar");
    m_load->is_first_load.store(false);
  });
}

void TextBrowser::clear_url_bar() { url_entry.call("delete", 0, "end"); }

}  // namespace velmora
