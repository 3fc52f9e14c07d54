// Reads the page fixtures from the shared folder beside the checkout.
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora::test {

namespace {
std::string pages_dir() { return std::string(VELMORA_FIXTURES) + "/pages/"; }
}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool fixtures_present() { return std::filesystem::exists(pages_dir() + "index.tsv"); }

std::vector<std::string> fixture_names() {
  std::istringstream index(read_file(pages_dir() + "index.tsv"));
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
  f.html = read_file(pages_dir() + name + ".html");
  auto j = nlohmann::json::parse(read_file(pages_dir() + name + ".expected.json"));
  f.base_url = j.at("base_url");
  f.text = j.at("text");
  for (const auto& pair : j.at("link_data")) f.link_data.push_back({pair.at(0), pair.at(1)});
  f.formatted = j.at("formatted");
  f.view_text = j.at("view_text");
  for (const auto& run : j.at("link_runs"))
    f.link_runs.push_back({run.at(0), run.at(1), run.at(2), run.at(3)});
  f.status_counts = j.at("status_counts");
  return f;
}

}  // namespace velmora::test
