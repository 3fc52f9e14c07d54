// Loads the saved real pages and what the browser must make of each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/logic/link_pair.h"

namespace velmora::test {

struct LinkRunFixture {
  std::string tag;
  std::string text;
  std::string url;
  std::size_t offset = 0;  // in code points of view_text
};

// The page statistics recorded for a download time of fetch_time seconds.
struct StatusCounts {
  std::size_t page_size = 0;
  std::size_t line_count = 0;
  std::size_t word_count = 0;
  std::size_t links = 0;
  std::size_t image_count = 0;
  std::size_t media_count = 0;
  double fetch_time = 0;
  std::string status;  // the whole statistics line
};

struct PageFixture {
  std::string name;
  std::string base_url;
  std::string html;  // raw bytes of NAME.html
  std::string text;
  LinkData link_data;
  std::string formatted;
  std::string view_text;
  std::vector<LinkRunFixture> link_runs;
  StatusCounts status_counts;
};

// The folder of saved pages, beside the checkout; a plain clone has none.
std::string fixture_pages_dir();
bool fixtures_available();

// Names listed in pages/index.tsv, in its order. Without the folder the list
// is empty and the current test is marked skipped, with one line naming the
// folder; where the environment variable CI is set (not empty), it fails instead.
std::vector<std::string> fixture_names();
PageFixture load_fixture(const std::string& name);

// Whole file as bytes; fails the current test when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace velmora::test
