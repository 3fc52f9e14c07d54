// The marker split, the run plan and the statistics of wrapped page text (the input read
// as UTF-8), with a link pair for every other link marker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/page_runs.h"
#include "core/logic/page_stats.h"
#include "core/logic/unicode.h"
#include "fuzz/fuzz_support.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr std::size_t kItemsPerMarker = 5;  // whole marker, link text, kind, description, text

bool is_media_kind(std::string_view kind) {
  return kind == "IMG" || kind == "VIDEO" || kind == "AUDIO" || kind == "IFRAME";
}

// Checks one marker's items and returns its link text, or nullptr for a media marker.
const std::string* check_marker(const std::vector<PartItem>& parts, std::size_t at) {
  const PartItem& whole = parts[at];
  require(whole.has_value() && whole->size() >= 2 && whole->front() == '[' && whole->back() == ']',
          "a marker is bracketed");
  require(whole->find('\n') == std::string::npos, "a marker stays on its line");
  const PartItem& link_text = parts[at + 1];
  const PartItem& kind = parts[at + 2];
  const PartItem& description = parts[at + 3];
  if (link_text) {
    require(!kind && !description, "a link marker has no media groups");
    require(*whole == "[LINK:" + *link_text + "]", "a link marker is its text in [LINK:...]");
    return &*link_text;
  }
  require(kind && description && is_media_kind(*kind), "a media marker names its kind");
  require(*whole == "[" + *kind + ": " + *description + "]", "a media marker is [KIND: description]");
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string formatted = decode_utf8_replace(as_text(data, size));
  const std::vector<PartItem> parts = split_parts(formatted);
  require(parts.size() % kItemsPerMarker == 1, "the split has 1 + 5k items");

  std::string rebuilt;
  LinkData links;
  std::size_t images = 0;
  std::size_t other_media = 0;
  for (std::size_t i = 0; i < parts.size(); i += kItemsPerMarker) {
    require(parts[i].has_value(), "every text item is a string");
    rebuilt += *parts[i];
    if (i + 1 == parts.size()) break;
    rebuilt += *parts[i + 1];
    if (const std::string* text = check_marker(parts, i + 1)) {
      // Extraction never makes a pair of blank text.
      std::string pair_text = strip_unicode_space(*text);
      if ((i / kItemsPerMarker) % 2 == 0 && !pair_text.empty()) {
        links.push_back({std::move(pair_text), "http://example.com/" + std::to_string(i)});
      }
    } else {
      (*parts[i + 3] == "IMG" ? images : other_media) += 1;
    }
  }
  require(rebuilt == formatted, "the split's pieces rebuild its input");

  const std::vector<Run> runs = plan_runs(parts, links);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    require(!run.text.empty(), "no run inserts nothing");
    require(is_utf8(run.text), "a run is UTF-8");
    if (run.kind != Run::Kind::link) continue;
    const LinkPair* pair = nullptr;
    for (const LinkPair& candidate : links) {
      if (candidate.text == run.text) {
        pair = &candidate;
        break;
      }
    }
    require(pair != nullptr && pair->url == run.url, "a link run takes the first pair of its text");
    require(r + 1 < runs.size() && runs[r + 1].kind == Run::Kind::plain && runs[r + 1].text == " ",
            "a link run is followed by a blank");
  }

  const PageStats stats = count_page(formatted, parts, links.size());
  require(stats.links == links.size(), "the statistics count every pair");
  require(stats.page_size == characters(formatted), "the size is the text's characters");
  require(stats.line_count <= stats.page_size && stats.word_count <= stats.page_size,
          "no more lines or words than characters");
  require(stats.image_count >= images && stats.media_count >= other_media,
          "every media marker is counted");
  const std::string line = status_line(0.5, stats);
  require(line.rfind("Fetched in 0.50s | Size: ", 0) == 0, "the statistics line starts as it should");
  return 0;
}
