// Showing a downloaded page: link runs, media markers, history, address bar and statistics.
#include "core/logic/prepared_page.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::update_content(const PageContent& content) {
  queue().post_status("Displaying Webpage Data...");
  m_page_view.show_page(content.prepared.view, content.link_data);
  m_navigation.record_shown(content.url);
  m_window.show_address(content.url);
  queue().post_status(status_line(content.fetch_time, content.prepared.stats));
}

}  // namespace velmora
