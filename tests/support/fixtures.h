// Loads the saved real pages and what the browser must make of each.
#pragma once

#include <nlohmann/json.hpp>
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

struct PageFixture {
  std::string name;
  std::string base_url;
  std::string html;  // raw bytes of NAME.html
  std::string text;
  LinkData link_data;
  std::string formatted;
  std::string view_text;
  std::vector<LinkRunFixture> link_runs;
  nlohmann::json status_counts;
};

// Whether the saved pages are there; tests that read them skip without them.
bool fixtures_present();

// Names listed in pages/index.tsv, in its order.
std::vector<std::string> fixture_names();
PageFixture load_fixture(const std::string& name);

// Whole file as bytes; fails the current test when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace velmora::test
