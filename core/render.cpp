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
  // Consecutive plain runs go in as one insertion; the view's text is the same.
  std::string plain;
  auto flush_plain = [&] {
    if (!plain.empty()) content_text.call("insert", "end", plain);
    plain.clear();
  };
  for (const Run& run : plan_runs(segments, content.link_data)) {
    if (run.kind == Run::Kind::plain) {
      plain += run.text;
    } else {
      flush_plain();
      insert_link(run.text, run.url);
    }
  }
  flush_plain();

  history.push_back(content.url);
  url_entry.call("delete", 0, "end");
  url_entry.call("insert", 0, content.url);

  const PageStats stats = count_page(content.formatted_text, segments, content.link_data.size());
  queue().post_status(status_line(content.fetch_time, stats));
}

}  // namespace velmora
