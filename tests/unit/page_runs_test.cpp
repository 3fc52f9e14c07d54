// Tests of the marker split of wrapped page text and of the rendering plan.
#include "core/logic/page_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logic/unicode.h"
#include "tests/support/fixtures.h"

namespace velmora {
namespace {

PartItem P(const char* text) { return PartItem(text); }
const PartItem N = std::nullopt;

std::string describe(const std::vector<PartItem>& parts) {
  std::string out;
  for (const PartItem& item : parts) out += item ? "\"" + *item + "\" " : std::string("none ");
  return out;
}

// Expected items are those of Python's re.split with the marker pattern.
TEST(SplitParts, FindsMarkersLineByLine) {
  const std::vector<std::pair<std::string, std::vector<PartItem>>> cases = {
      {"", {P("")}},
      {"no markers", {P("no markers")}},
      {"[LINK:Home]", {P(""), P("[LINK:Home]"), P("Home"), N, N, P("")}},
      {"a [LINK:x] b", {P("a "), P("[LINK:x]"), P("x"), N, N, P(" b")}},
      {"[IMG: Cart]\nafter", {P(""), P("[IMG: Cart]"), N, P("IMG"), P("Cart"), P("\nafter")}},
      {"[LINK:[IMG: Cart]]", {P(""), P("[LINK:[IMG: Cart]"), P("[IMG: Cart"), N, N, P("]")}},
      {"[LINK:a\nb]", {P("[LINK:a\nb]")}},
      {"[LINK:open [LINK:shut]", {P(""), P("[LINK:open [LINK:shut]"), P("open [LINK:shut"), N, N, P("")}},
      {"[VIDEO: a]b]", {P(""), P("[VIDEO: a]"), N, P("VIDEO"), P("a"), P("b]")}},
      {"[IMG:nospace]", {P("[IMG:nospace]")}},
      {"[img: lower]", {P("[img: lower]")}},
      {"[AUDIO: ]", {P(""), P("[AUDIO: ]"), N, P("AUDIO"), P(""), P("")}},
      {"[IFRAME: x][LINK:]", {P(""), P("[IFRAME: x]"), N, P("IFRAME"), P("x"), P(""), P("[LINK:]"), P(""), N, N, P("")}},
      {"[[LINK:y]]", {P("["), P("[LINK:y]"), P("y"), N, N, P("]")}},
      {"[LINK:é]ü", {P(""), P("[LINK:é]"), P("é"), N, N, P("ü")}},
      {"[IMG: a\n[IFRAME: b]", {P("[IMG: a\n"), P("[IFRAME: b]"), N, P("IFRAME"), P("b"), P("")}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto parts = split_parts(text);
    EXPECT_EQ(parts, expected) << describe(parts);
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

}  // namespace
}  // namespace velmora
