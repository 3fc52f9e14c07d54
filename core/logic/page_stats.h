// The page statistics line shown in the status bar after a page is rendered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/page_runs.h"

namespace velmora {

struct PageStats {
  std::size_t page_size = 0;    // code points of the formatted text
  std::size_t line_count = 0;   // count_lines_and_words' lines
  std::size_t word_count = 0;   // and words
  std::size_t links = 0;        // pairs of the link data, duplicates included
  std::size_t image_count = 0;  // pieces starting "[IMG:"
  std::size_t media_count = 0;  // pieces starting "[VIDEO:", "[AUDIO:" or "[IFRAME:"
  bool operator==(const PageStats&) const = default;
};

// Counts the formatted text and its segments. The marker counts look at every
// piece of text the split holds: each text segment, each whole marker, a link
// marker's link text and a media marker's description (so an image inside a
// link, whose link text begins "[IMG:", counts once).
PageStats count_page(std::string_view formatted, const std::vector<Segment>& segments,
                     std::size_t link_count);

// "Fetched in 0.46s | Size: 2.0KB | Lines: 40 | Words: 300 | Links: 12 | Images: 1 | Objects: 0":
// the time with two decimals and page_size / 1024 with one, rounded to nearest
// with ties to even on the exact binary value.
std::string status_line(double fetch_time, const PageStats& stats);

}  // namespace velmora
