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

// The four kinds a media marker may name; any other kind fails check_marker.
bool is_media_kind(std::string_view kind) {
  return kind == "IMG" || kind == "VIDEO" || kind == "AUDIO" || kind == "IFRAME";
}

// Checks that a marker segment is written as its kind says.
void check_marker(const Segment& segment) {
  // No marker may span a line break.
  require(segment.text.find('\n') == std::string_view::npos, "a marker stays on its line");
  if (segment.kind == Segment::Kind::link) {
    // For example, inner "Home" must give the text "[LINK:Home]".
    require(segment.text == "[LINK:" + std::string(segment.inner) + "]", "a link marker is its text in [LINK:...]");
    return;
  }
  require(is_media_kind(segment.media_kind), "a media marker names its kind");
  // For example, kind "IMG" and inner "a cat" must give "[IMG: a cat]", with a blank after the
  // colon.
  require(segment.text == "[" + std::string(segment.media_kind) + ": " + std::string(segment.inner) + "]",
          "a media marker is [KIND: description]");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Decoding first turns any byte string into valid UTF-8, which is the form the wrapped page text
  // takes.
  const std::string formatted = decode_utf8_replace(as_text(data, size));
  const std::vector<Segment> parts = split_parts(formatted);

  std::string rebuilt;
  LinkData links;
  std::size_t images = 0;
  std::size_t other_media = 0;
  std::size_t link_markers = 0;
  // One pass rebuilds the input from the pieces, counts media markers by kind, and builds the link
  // table.
  for (const Segment& segment : parts) {
    rebuilt += segment.text;
    if (segment.kind == Segment::Kind::text) {
      require(!segment.text.empty(), "a text segment is never empty");
      continue;
    }
    check_marker(segment);
    if (segment.kind == Segment::Kind::media) {
      (segment.media_kind == "IMG" ? images : other_media) += 1;
      continue;
    }
    // Extraction never makes a pair of blank text.
    std::string pair_text = strip_unicode_space(segment.inner);
    // Only the 1st, 3rd, 5th... link markers with non-blank text get a pair, so some markers have
    // no pair. The address uses the count after the increment: the first marker gets ".../1", the
    // third ".../3".
    if (link_markers++ % 2 == 0 && !pair_text.empty())
      links.push_back({std::move(pair_text), "http://example.com/" + std::to_string(link_markers)});
  }
  // The split must lose nothing: concatenating the pieces gives back the input exactly.
  require(rebuilt == formatted, "the split's pieces rebuild its input");

  const std::vector<Run> runs = plan_runs(parts, links);
  // plan_view must agree with plan_runs, both in its text and in its number of link spans.
  const ViewPlan plan = plan_view(parts, links);
  std::string planned;
  std::size_t link_runs = 0;
  for (const Run& run : runs) {
    planned += run.text;
    if (run.kind == Run::Kind::link) ++link_runs;
  }
  require(plan.text == planned, "the view plan holds the runs' text");
  require(plan.links.size() == link_runs, "the view plan has a span for every link run");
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
    // Texts can repeat, so a link run must carry the address of the first pair with its text.
    require(pair != nullptr && pair->url == run.url, "a link run takes the first pair of its text");
    // The blank after each link run keeps runs from touching.
    require(r + 1 < runs.size() && runs[r + 1].kind == Run::Kind::plain && runs[r + 1].text == " ",
            "a link run is followed by a blank");
  }

  const PageStats stats = count_page(formatted, parts, links.size());
  require(stats.links == links.size(), "the statistics count every pair");
  require(stats.page_size == characters(formatted), "the size is the text's characters");
  require(stats.line_count <= stats.page_size && stats.word_count <= stats.page_size,
          "no more lines or words than characters");
  // Each marker counted above must appear in the statistics, so these counts are lower bounds.
  require(stats.image_count >= images && stats.media_count >= other_media,
          "every media marker is counted");
  const std::string line = status_line(0.5, stats);
  // A fetch time of 0.5 must print as "0.50s". rfind at position 0 tests for a prefix.
  require(line.rfind("Fetched in 0.50s | Size: ", 0) == 0, "the statistics line starts as it should");
  return 0;
}
