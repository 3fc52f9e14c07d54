// Tests of the marker split of wrapped page text and of the rendering plan.
#include "core/logic/page_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logic/unicode.h"
#include "tests/support/fixtures.h"

namespace velmora {
namespace {

Segment T(std::string_view text) { return {Segment::Kind::text, text, {}, {}}; }
Segment L(std::string_view marker, std::string_view link_text) {
  return {Segment::Kind::link, marker, link_text, {}};
}
Segment M(std::string_view marker, std::string_view kind, std::string_view description) {
  return {Segment::Kind::media, marker, description, kind};
}

std::string describe(const std::vector<Segment>& segments) {
  std::string out;
  for (const Segment& segment : segments) {
    const char* kind = segment.kind == Segment::Kind::text ? "T" : segment.kind == Segment::Kind::link ? "L" : "M";
    out += std::string(kind) + "(\"" + std::string(segment.text) + "\" \"" + std::string(segment.inner) + "\" \"" +
           std::string(segment.media_kind) + "\") ";
  }
  return out;
}

// The markers are those that Python's re.split finds with the pattern
// (\[LINK:(.*?)\]|\[(IMG|VIDEO|AUDIO|IFRAME): (.*?)\]).
TEST(SplitParts, FindsMarkersLineByLine) {
  const std::vector<std::pair<std::string, std::vector<Segment>>> cases = {
      {"", {}},
      {"no markers", {T("no markers")}},
      {"[LINK:Home]", {L("[LINK:Home]", "Home")}},
      {"a [LINK:x] b", {T("a "), L("[LINK:x]", "x"), T(" b")}},
      {"[IMG: Cart]\nafter", {M("[IMG: Cart]", "IMG", "Cart"), T("\nafter")}},
      {"[LINK:[IMG: Cart]]", {L("[LINK:[IMG: Cart]", "[IMG: Cart"), T("]")}},
      {"[LINK:a\nb]", {T("[LINK:a\nb]")}},
      {"[LINK:open [LINK:shut]", {L("[LINK:open [LINK:shut]", "open [LINK:shut")}},
      {"[VIDEO: a]b]", {M("[VIDEO: a]", "VIDEO", "a"), T("b]")}},
      {"[IMG:nospace]", {T("[IMG:nospace]")}},
      {"[img: lower]", {T("[img: lower]")}},
      {"[AUDIO: ]", {M("[AUDIO: ]", "AUDIO", "")}},
      {"[IFRAME: x][LINK:]", {M("[IFRAME: x]", "IFRAME", "x"), L("[LINK:]", "")}},
      {"[[LINK:y]]", {T("["), L("[LINK:y]", "y"), T("]")}},
      {"[LINK:é]ü", {L("[LINK:é]", "é"), T("ü")}},
      {"[IMG: a\n[IFRAME: b]", {T("[IMG: a\n"), M("[IFRAME: b]", "IFRAME", "b")}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto segments = split_parts(text);
    EXPECT_EQ(segments, expected) << describe(segments);
    // The segments tile the text, and every view points into it.
    std::string joined;
    for (const Segment& segment : segments) {
      joined += segment.text;
      EXPECT_TRUE(segment.text.data() >= text.data() && segment.text.data() + segment.text.size() <= text.data() + text.size());
    }
    EXPECT_EQ(joined, text);
  }
}

// Inside a test body the bare name Run means the test's own method.
using RenderRun = velmora::Run;

RenderRun plain(std::string text) { return {RenderRun::Kind::plain, std::move(text), {}}; }
RenderRun link(std::string text, std::string url) {
  return {RenderRun::Kind::link, std::move(text), std::move(url)};
}

TEST(PlanRuns, FollowsTheRenderingRules) {
  const LinkData links = {{"Home", "http://host/index.html"},
                          {"Intro", "http://host/dir/intro.html"},
                          {"Home", "https://other/x"},
                          {"[IMG: Cart]", "http://host/shop"},
                          {"Blank", ""},
                          {"a]b", "http://host/ab"}};
  struct Case {
    const char* name;
    std::string formatted;
    std::vector<RenderRun> runs;
  };
  const std::vector<Case> cases = {
      {"empty page inserts nothing", "", {}},
      {"text alone", "just text\nover lines", {plain("just text\nover lines")}},
      {"link run then one blank, also at the end",
       "Read [LINK:Intro]",
       {plain("Read "), link("Intro", "http://host/dir/intro.html"), plain(" ")}},
      {"link run on its own line",
       "[LINK:Intro]\nnext",
       {link("Intro", "http://host/dir/intro.html"), plain(" "), plain("\nnext")}},
      {"link text is stripped before the lookup",
       "[LINK:  Intro\u00A0]",
       {link("Intro", "http://host/dir/intro.html"), plain(" ")}},
      {"duplicate texts all open the first pair",
       "[LINK:Home]\n[LINK:Home]",
       {link("Home", "http://host/index.html"), plain(" "), plain("\n"),
        link("Home", "http://host/index.html"), plain(" ")}},
      {"no pair shows the bare text without a blank", "[LINK:Nowhere]!", {plain("Nowhere"), plain("!")}},
      {"a pair with an empty address shows the bare text", "[LINK:Blank]", {plain("Blank")}},
      {"empty link text shows nothing", "x[LINK: ]y", {plain("x"), plain("y")}},
      {"lookup is exact and case-sensitive", "[LINK:home]", {plain("home")}},
      {"right bracket in the link text ends it early",
       "[LINK:a]b]",
       {plain("a"), plain("b]")}},
      {"image inside a link shows as plain text",
       "[LINK:[IMG: Cart]]\n",
       {plain("[IMG: Cart"), plain("]\n")}},
      {"media marker becomes its own line",
       "before\n[IMG: Cart]\nafter",
       {plain("before\n"), plain("[IMG: Cart]\n"), plain("\nafter")}},
      {"right bracket in a description ends the marker",
       "[VIDEO: a]b]",
       {plain("[VIDEO: a]\n"), plain("b]")}},
      {"media kind and description are not shown again",
       "[AUDIO: ][IFRAME: No description]x",
       {plain("[AUDIO: ]\n"), plain("[IFRAME: No description]\n"), plain("x")}},
      {"a link marker right after a media marker",
       "[IMG: pic][LINK:Intro]",
       {plain("[IMG: pic]\n"), link("Intro", "http://host/dir/intro.html"), plain(" ")}},
      {"a marker broken by the wrap stays plain",
       "[LINK:Home\npage]",
       {plain("[LINK:Home\npage]")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plan_runs(split_parts(c.formatted), links), c.runs);
  }
}

TEST(PlanRuns, SavedPagesRenderAsRecorded) {
  for (const std::string& name : test::fixture_names()) {
    SCOPED_TRACE(name);
    const test::PageFixture page = test::load_fixture(name);
    const auto runs = plan_runs(split_parts(page.formatted), page.link_data);
    std::string view;
    std::size_t link_index = 0;
    for (const RenderRun& run : runs) {
      if (run.kind == RenderRun::Kind::link) {
        ASSERT_LT(link_index, page.link_runs.size());
        const test::LinkRunFixture& expected = page.link_runs[link_index];
        EXPECT_EQ(expected.tag, "link-" + std::to_string(link_index));
        EXPECT_EQ(run.text, expected.text);
        EXPECT_EQ(run.url, expected.url);
        EXPECT_EQ(count_code_points(view), expected.offset) << expected.tag;
        ++link_index;
      }
      view += run.text;
    }
    EXPECT_EQ(link_index, page.link_runs.size());
    EXPECT_EQ(view, page.view_text);
  }
}

TEST(PlanView, PlacesLinkRunsByLineAndColumn) {
  const LinkData links = {{"a", "http://a/"},         {"Home", "http://home/"},   {"\u94fe\u63a5", "http://cjk/"},
                          {"\U0001F600x", "http://emoji/"}, {"none", ""},          {"b", "http://b/"}};
  struct Case {
    const char* name;
    std::string formatted;
    std::string text;
    std::vector<LinkSpan> spans;
  };
  const std::vector<Case> cases = {
      {"no links", "plain\ntext", "plain\ntext", {}},
      {"a run at the start", "[LINK:a]", "a ", {{{1, 0}, {1, 1}, 0}}},
      {"runs on later lines",
       "x\n[LINK:Home] y\n[LINK:b]",
       "x\nHome  y\nb ",
       {{{2, 0}, {2, 4}, 1}, {{3, 0}, {3, 1}, 5}}},
      {"a CJK character takes one column and one outside the BMP two",
       "\u4e2d\u6587 [LINK:\u94fe\u63a5] \U0001F600[LINK:\U0001F600x]",
       "\u4e2d\u6587 \u94fe\u63a5  \U0001F600\U0001F600x ",
       {{{1, 3}, {1, 5}, 2}, {{1, 9}, {1, 12}, 3}}},
      {"a media line and runs without an address take no span",
       "[IMG: \U0001F600]\n[LINK:none][LINK:nowhere][LINK:a]",
       "[IMG: \U0001F600]\n\nnonenowherea ",
       {{{3, 11}, {3, 12}, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewPlan plan = plan_view(split_parts(c.formatted), links);
    EXPECT_EQ(plan.text, c.text);
    EXPECT_EQ(plan.links, c.spans);
  }
}

TEST(PlanView, ShowsWhatTheRunPlanShows) {
  for (const std::string& name : test::fixture_names()) {
    SCOPED_TRACE(name);
    const test::PageFixture page = test::load_fixture(name);
    const auto segments = split_parts(page.formatted);
    const ViewPlan plan = plan_view(segments, page.link_data);
    EXPECT_EQ(plan.text, page.view_text);
    ASSERT_EQ(plan.links.size(), page.link_runs.size());
    for (std::size_t i = 0; i < plan.links.size(); ++i)
      EXPECT_EQ(page.link_data[plan.links[i].pair].url, page.link_runs[i].url) << page.link_runs[i].tag;
  }
}

}  // namespace
}  // namespace velmora
