// The view bound in each stage after the download: extraction, wrapping and the view
// plan each give up once what they make weighs more than the bound, or when asked to stop.
#include "core/logic/view_bound.h"

#include <gtest/gtest.h>

#include <functional>
#include <stop_token>
#include <string>

#include "core/logic/extract.h"
#include "core/logic/page_runs.h"
#include "core/logic/prepared_page.h"
#include "core/logic/wrap.h"

namespace velmora {
namespace {

constexpr const char* kBase = "http://host/";

// One stage run with a bound and a stop token.
using Stage = std::function<void(std::size_t max_view, std::stop_token stop)>;

struct BoundCase {
  const char* name;
  Stage stage;
  std::size_t weight;  // of what the stage makes: the least bound that lets it through
};

TEST(ViewBound, EachStageStopsJustPastItsWeight) {
  const std::string formatted = "a\n[LINK:t]";
  const LinkData links = {{"t", "http://host/x"}};
  const BoundCase cases[] = {
      // Each line costs its bytes, its line feed and a line's weight.
      {"extraction, text",
       [](std::size_t max_view, std::stop_token stop) {
         extract_text("<p>a</p><p>bc</p>", kBase, stop, max_view);
       },
       2 + 3 + 2 * kLineWeight},
      // A pair costs its text and address and a link's weight.
      {"extraction, link pair",
       [](std::size_t max_view, std::stop_token stop) {
         extract_text("<a href=/x>t</a>", kBase, stop, max_view);
       },
       (1 + 13 + kLinkWeight) + (9 + kLineWeight)},
      {"wrapping",
       [](std::size_t max_view, std::stop_token stop) { format_text("a\nbc de", 3, max_view, stop); },
       1 + 3 + 3 + 3 * kLineWeight},
      // The view's text ("a\nt "), a line feed in it, and one link run.
      {"view plan",
       [&](std::size_t max_view, std::stop_token stop) { prepare_page(formatted, links, max_view, stop); },
       4 + kLineWeight + kLinkWeight},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NO_THROW(c.stage(c.weight, {}));
    EXPECT_NO_THROW(c.stage(kUnboundedView, {}));
    EXPECT_THROW(c.stage(c.weight - 1, {}), ViewTooLarge);
    EXPECT_THROW(c.stage(0, {}), ViewTooLarge);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(c.stage(kUnboundedView, stop.get_token()), ExtractionStopped);
  }
}

// Pages that grow most from body to view, at a tenth of a megabyte each: every stage
// stops at the bound, long before the whole page is made.
TEST(ViewBound, PagesThatGrowPastTheBoundAreRefused) {
  std::string short_lines, images, many_links;
  for (int i = 0; i < 25'000; ++i) {
    short_lines += "a<b>";
    images += "<img>";
    many_links += "<a href=/" + std::to_string(i) + ">" + std::to_string(i) + "</a>";
  }
  constexpr std::size_t kBound = std::size_t{1} << 20;
  for (const std::string* html : {&short_lines, &images, &many_links}) {
    EXPECT_THROW(extract_text(*html, kBase, {}, kBound), ViewTooLarge);
    const PageText page = extract_text(*html, kBase);
    EXPECT_THROW(format_text(page.text, 80, kBound), ViewTooLarge);
    const std::string formatted = format_text(page.text, 80);
    EXPECT_THROW(prepare_page(formatted, page.links, kBound), ViewTooLarge);
  }
}

}  // namespace
}  // namespace velmora
