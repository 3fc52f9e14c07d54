// Settings fixed for the life of a browser object.
#pragma once

#include <chrono>
#include <string>

#include "core/logic/fetch.h"
#include "core/logic/site.h"

namespace velmora {

// The defaults are the product's; tests hand other addresses and shorter
// limits to the same code.
struct BrowserOptions {
  std::string start_page = kStartPageUrl;
  std::string help_page = kHelpPageUrl;
  std::string search_endpoint = kSearchEndpoint;
  FetchLimits fetch_limits = kPageLoadLimits;
  std::chrono::milliseconds parse_limit{30'000};
};

}  // namespace velmora
