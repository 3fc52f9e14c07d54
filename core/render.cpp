// Showing a downloaded page: link runs, media markers, history, address bar and statistics.
#include "core/logic/prepared_page.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::update_content(const PageContent& content) {
  queue().post_status("Displaying Webpage Data...");
  content_text.call("delete", "1.0", "end");
  links.clear();

  // Prepared by the load worker as a rule; a page handed over otherwise is prepared here.
  std::optional<PreparedPage> prepared_here;
  const PreparedPage& page =
      content.prepared ? *content.prepared
                       : prepared_here.emplace(prepare_page(content.formatted_text, content.link_data));
  insert_view_plan(page.view, content.link_data);

  history.push_back(content.url);
  url_entry.call("delete", 0, "end");
  url_entry.call("insert", 0, content.url);

  queue().post_status(status_line(content.fetch_time, page.stats));
}

}  // namespace velmora
