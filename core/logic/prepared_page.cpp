// Preparing a page for the content view: split once, then plan and count.
#include "core/logic/prepared_page.h"

namespace velmora {

PreparedPage prepare_page(std::string_view formatted, const LinkData& links) {
  const std::vector<Segment> segments = split_parts(formatted);
  return {plan_view(segments, links), count_page(formatted, segments, links.size())};
}

}  // namespace velmora
