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
  std::size_t line_count = 0;   // count_lines
  std::size_t word_count = 0;   // count_words
  std::size_t links = 0;        // pairs of the link data, duplicates included
  std::size_t image_count = 0;  // string items starting "[IMG:"
  std::size_t media_count = 0;  // string items starting "[VIDEO:", "[AUDIO:" or "[IFRAME:"
  bool operator==(const PageStats&) const = default;
};

PageStats count_page(std::string_view formatted, const std::vector<PartItem>& parts,
                     std::size_t link_count);

// "Fetched in 0.46s | Size: 2.0KB | Lines: 40 | Words: 300 | Links: 12 | Images: 1 | Objects: 0":
// the time with two decimals and page_size / 1024 with one, rounded to nearest
// with ties to even on the exact binary value.
std::string status_line(double fetch_time, const PageStats& stats);

}  // namespace velmora
