// What the content view shows for a page and the page's counts, worked out in
// one go so that the load worker can do it and the interface thread only applies it.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>

#include "core/logic/link_pair.h"
#include "core/logic/page_runs.h"
#include "core/logic/page_stats.h"

namespace velmora {

struct PreparedPage {
  ViewPlan view;
  PageStats stats;
};

// The split, the view plan and the counts of a wrapped page with its link
// data. Pure; any thread. Holds no reference to its arguments. The plan is
// bounded as plan_view's is.
PreparedPage prepare_page(std::string_view formatted, const LinkData& links,
                          std::size_t max_view = kUnboundedView, std::stop_token stop = {});

}  // namespace velmora
