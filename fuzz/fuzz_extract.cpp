// A page from bytes to wrapped text: decoded as UTF-8, extracted, wrapped at 80.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/extract.h"
#include "core/logic/page_runs.h"
#include "core/logic/unicode.h"
#include "core/logic/wrap.h"
#include "fuzz/fuzz_support.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr int kWidth = 80;
constexpr const char* kBase = "http://example.com/dir/page.html";

// Where no bracket can come from the page itself and no link text holds one or a line
// feed, the link markers of the text are exactly the link texts shown, in order: each
// pair's, but for links inside links, which show within the outer one.
bool markers_can_be_read(std::string_view html, const LinkData& links) {
  if (html.find_first_of("[]&") != std::string_view::npos) return false;
  for (const LinkPair& pair : links) {
    if (pair.text.find_first_of("[]\n") != std::string::npos) return false;
  }
  return true;
}

void check_markers(const PageText& page) {
  const std::vector<Segment> parts = split_parts(page.text);
  std::size_t next_pair = 0;
  std::size_t markers = 0;
  for (const Segment& segment : parts) {
    if (segment.kind != Segment::Kind::link) continue;
    ++markers;
    while (next_pair < page.links.size() && page.links[next_pair].text != segment.inner) ++next_pair;
    require(next_pair < page.links.size(), "each link marker shows a pair's text, in pair order");
    ++next_pair;
  }
  require(page.links.empty() == (markers == 0), "a page with link pairs shows link markers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string html = decode_utf8_replace(as_text(data, size));
  const PageText page = extract_text(html, kBase);
  require(is_utf8(page.text), "the page text is UTF-8");
  for (const LinkPair& pair : page.links) {
    require(is_utf8(pair.text) && is_utf8(pair.url), "link pairs are UTF-8");
    require(!pair.text.empty() && !pair.url.empty(), "a link pair has a text and an address");
    require(strip_unicode_space(pair.text) == pair.text, "a link text is trimmed");
  }
  if (markers_can_be_read(html, page.links)) check_markers(page);
  const std::string formatted = format_text(page.text, kWidth);
  require(is_utf8(formatted), "the wrapped text is UTF-8");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = formatted.find('\n', start);
    require(characters(std::string_view(formatted).substr(start, end - start)) <= kWidth,
            "a wrapped line is at most 80 characters");
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
