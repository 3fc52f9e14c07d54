// Showing a downloaded page: link runs, media markers, history, address bar and statistics.
#include "core/logic/prepared_page.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::update_content(const PageContent& content) {
  MessageQueue statuses = queue().for_load(content.load);
  statuses.post_status("Displaying Webpage Data...");
  // Prepared by the load worker as a rule; a page handed over otherwise is prepared here.
  std::optional<PreparedPage> prepared_here;
  const PreparedPage& page =
      content.prepared ? *content.prepared
                       : prepared_here.emplace(prepare_page(content.formatted_text, content.link_data));
  m_page_view.show_page(page.view, content.link_data);
  m_navigation.record_shown(content.url);
  m_navigation.show_loaded_address(content.load, content.url);
  statuses.post_status(status_line(content.fetch_time, page.stats));
}

}  // namespace velmora
