// Reads the page fixtures from the shared folder beside the checkout.
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velmora::test {

std::string fixture_pages_dir() { return std::string(VELMORA_FIXTURES) + "/pages/"; }

bool fixtures_available() { return std::filesystem::is_regular_file(fixture_pages_dir() + "index.tsv"); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> fixture_names() {
  if (!fixtures_available()) {
    // CI must run them: there a missing folder is a failure, not a quiet skip.
    // Elsewhere the test is marked skipped without leaving it, so that callers
    // simply see no pages.
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != '\0') {
      ADD_FAILURE() << "no saved pages at " << fixture_pages_dir() << ", and CI is set: they must be there";
    } else {
      GTEST_MESSAGE_(("no saved pages at " + fixture_pages_dir() + ": skipped").c_str(),
                     ::testing::TestPartResult::kSkip);
    }
    return {};
  }
  std::istringstream index(read_file(fixture_pages_dir() + "index.tsv"));
  std::vector<std::string> names;
  std::string line;
  std::getline(index, line);  // column names
  while (std::getline(index, line)) {
    if (line.empty()) continue;
    names.push_back(line.substr(0, line.find('\t')));
  }
  return names;
}

PageFixture load_fixture(const std::string& name) {
  PageFixture f;
  f.name = name;
  f.html = read_file(fixture_pages_dir() + name + ".html");
  auto j = nlohmann::json::parse(read_file(fixture_pages_dir() + name + ".expected.json"));
  f.base_url = j.at("base_url");
  f.text = j.at("text");
  for (const auto& pair : j.at("link_data")) f.link_data.push_back({pair.at(0), pair.at(1)});
  f.formatted = j.at("formatted");
  f.view_text = j.at("view_text");
  for (const auto& run : j.at("link_runs"))
    f.link_runs.push_back({run.at(0), run.at(1), run.at(2), run.at(3)});
  const auto& counts = j.at("status_counts");
  f.status_counts = {counts.at("page_size"),  counts.at("line_count"),  counts.at("word_count"),
                     counts.at("links"),      counts.at("image_count"), counts.at("media_count"),
                     counts.at("fetch_time"), counts.at("status")};
  return f;
}

}  // namespace velmora::test
