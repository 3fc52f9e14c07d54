// Tests of the page counts and the statistics line of the status bar.
#include "core/logic/page_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace velmora {
namespace {

TEST(StatusLine, WritesEveryCount) {
  PageStats stats;
  stats.page_size = 2048;
  stats.line_count = 40;
  stats.word_count = 300;
  stats.links = 12;
  stats.image_count = 1;
  EXPECT_EQ(status_line(0.4567, stats),
            "Fetched in 0.46s | Size: 2.0KB | Lines: 40 | Words: 300 | Links: 12 | Images: 1 | "
            "Objects: 0");
}

// Expected texts are those of Python's format(x, ".2f") and format(n / 1024, ".1f"):
// the exact binary value rounded, ties to even.
TEST(StatusLine, RoundsTheExactBinaryValue) {
  const std::vector<std::pair<double, std::string>> times = {
      {0.4567, "0.46"}, {0.125, "0.12"}, {0.375, "0.38"},  {0.005, "0.01"},
      {1.005, "1.00"},  {2.675, "2.67"}, {0.995, "0.99"},  {0.0, "0.00"},
      {10.0, "10.00"},  {123.456, "123.46"},
  };
  for (const auto& [time, text] : times) {
    SCOPED_TRACE(time);
    const std::string line = status_line(time, PageStats{});
    EXPECT_EQ(line.substr(0, line.find('s')), "Fetched in " + text);
  }
  const std::vector<std::pair<std::size_t, std::string>> sizes = {
      {0, "0.0"},    {51, "0.0"},   {52, "0.1"},    {1280, "1.2"},
      {1792, "1.8"}, {2662, "2.6"}, {22102, "21.6"}, {1048576, "1024.0"},
  };
  for (const auto& [size, text] : sizes) {
    SCOPED_TRACE(size);
    PageStats stats;
    stats.page_size = size;
    const std::string line = status_line(0, stats);
    const std::size_t start = line.find("Size: ") + 6;
    EXPECT_EQ(line.substr(start, line.find("KB") - start), text);
  }
}

TEST(CountPage, EmptyPage) {
  const PageStats stats = count_page("", split_parts(""), 0);
  EXPECT_EQ(stats, PageStats{});
  EXPECT_EQ(status_line(0.1234, stats),
            "Fetched in 0.12s | Size: 0.0KB | Lines: 0 | Words: 0 | Links: 0 | Images: 0 | "
            "Objects: 0");
}

TEST(CountPage, CountsMarkersAmongAllItems) {
  struct Case {
    const char* name;
    std::string formatted;
    std::size_t images;
    std::size_t media;
  };
  const std::vector<Case> cases = {
      {"one of each kind", "[IMG: a]\n[VIDEO: b]\n[AUDIO: c]\n[IFRAME: d]", 1, 3},
      {"image inside a link counts once", "[LINK:[IMG: Cart]]", 1, 0},
      {"a marker broken by the wrap counts only at the start of the text",
       "[IMG: first\npart]\nx [VIDEO: second\npart]", 1, 0},
      {"lower case and missing blank are no markers", "[img: a] [IMG:b]", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageStats stats = count_page(c.formatted, split_parts(c.formatted), 5);
    EXPECT_EQ(stats.image_count, c.images);
    EXPECT_EQ(stats.media_count, c.media);
    EXPECT_EQ(stats.links, 5u);
  }
}

TEST(CountPage, CountsCodePointsLinesAndWords) {
  const std::string text = "caf\xC3\xA9 au lait\n\nsecond\u00A0line\r\nend\n";
  const PageStats stats = count_page(text, split_parts(text), 0);
  EXPECT_EQ(stats.page_size, 31u);
  EXPECT_EQ(stats.line_count, 4u);
  EXPECT_EQ(stats.word_count, 6u);
}

TEST(CountPage, SavedPagesCountAsRecorded) {
  for (const std::string& name : test::fixture_names()) {
    SCOPED_TRACE(name);
    const test::PageFixture page = test::load_fixture(name);
    const test::StatusCounts& expected = page.status_counts;
    const PageStats stats =
        count_page(page.formatted, split_parts(page.formatted), page.link_data.size());
    EXPECT_EQ(stats.page_size, expected.page_size);
    EXPECT_EQ(stats.line_count, expected.line_count);
    EXPECT_EQ(stats.word_count, expected.word_count);
    EXPECT_EQ(stats.links, expected.links);
    EXPECT_EQ(stats.image_count, expected.image_count);
    EXPECT_EQ(stats.media_count, expected.media_count);
    EXPECT_EQ(status_line(expected.fetch_time, stats), expected.status);
  }
}

}  // namespace
}  // namespace velmora
