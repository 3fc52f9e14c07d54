// Fixed addresses: the product's own web site and the web search endpoint.
#pragma once

namespace velmora {

// The start page and the help page, on the product's own web site.
inline constexpr const char* kStartPageUrl = "http://www.velmora.org/velmora/index.txt";
inline constexpr const char* kHelpPageUrl = "http://www.velmora.org/velmora/help/";

// A web search engine that takes its query in "q"; the form-encoded query follows.
inline constexpr const char* kSearchEndpoint = "https://www.google.com/search?q=";

// The User-Agent sent until the device switcher picks another.
inline constexpr const char* kDefaultUserAgent = "Velmora/1.0";

}  // namespace velmora
