// Preparing a page for the content view: split once, then plan and count.
#include "core/logic/prepared_page.h"

namespace velmora {

PreparedPage prepare_page(std::string_view formatted, const LinkData& links, std::size_t max_view,
                          std::stop_token stop) {
  const std::vector<Segment> segments = split_parts(formatted);
  ViewPlan view = plan_view(segments, links, max_view, std::move(stop));
  return {std::move(view), count_page(formatted, segments, links.size())};
}

}  // namespace velmora
