// Showing a downloaded page: link runs, media markers, history, address bar and statistics.
#include "core/logic/page_runs.h"
#include "core/logic/page_stats.h"
#include "core/text_browser.h"

namespace velmora {

void TextBrowser::update_content(const PageContent& content) {
  queue().post_status("Displaying Webpage Data...");
  content_text.call("delete", "1.0", "end");
  links.clear();

  const std::vector<Segment> segments = split_parts(content.formatted_text);
  insert_view_plan(plan_view(segments, content.link_data), content.link_data);

  history.push_back(content.url);
  url_entry.call("delete", 0, "end");
  url_entry.call("insert", 0, content.url);

  const PageStats stats = count_page(content.formatted_text, segments, content.link_data.size());
  queue().post_status(status_line(content.fetch_time, stats));
}

}  // namespace velmora
