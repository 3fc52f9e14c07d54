// Pages for the benchmarks: every page of a folder, and large pages made from them or generated.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::bench {

inline constexpr const char* kBaseUrl = "http://host/dir/page.html";

struct RawPage {
  std::string name;
  std::string bytes;  // as downloaded, before decoding
};

// Every *.html file of VELMORA_BENCH_PAGES, or of the saved pages when it is
// not set, in name order; empty when the folder cannot be read.
inline const std::vector<RawPage>& folder_pages() {
  static const std::vector<RawPage> pages = [] {
    const char* from_env = std::getenv("VELMORA_BENCH_PAGES");
    const std::filesystem::path dir =
        from_env != nullptr ? std::filesystem::path(from_env) : std::filesystem::path(VELMORA_FIXTURES) / "pages";
    std::vector<RawPage> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.path().extension() != ".html") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out.push_back({entry.path().filename().string(), bytes.str()});
    }
    std::sort(out.begin(), out.end(), [](const RawPage& a, const RawPage& b) { return a.name < b.name; });
    return out;
  }();
  return pages;
}

inline std::string repeat_to(const std::string& piece, std::size_t bytes) {
  std::string out;
  if (piece.empty()) return out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// All pages of the folder one after the other, repeated to at least `bytes`.
inline std::string concatenated_pages(std::size_t bytes) {
  std::string all;
  for (const RawPage& page : folder_pages()) all += page.bytes;
  return repeat_to(all, bytes);
}

// As many links as fit: the page that costs most per byte in pairs.
inline std::string link_page(std::size_t bytes) { return repeat_to("<a href=x>y</a>", bytes); }

// Real pages with runs of links between them, half of the bytes each.
inline std::string mixed_page(std::size_t bytes) {
  std::string all;
  for (const RawPage& page : folder_pages()) {
    all += page.bytes;
    all += link_page(page.bytes.size());
  }
  return repeat_to(all, bytes);
}

}  // namespace velmora::bench
