// Turns HTML into the plain text the browser shows, with link and media markers.
#pragma once

#include <concepts>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "core/logic/link_pair.h"
#include "core/logic/view_bound.h"

namespace velmora {

struct PageText {
  std::string text;
  LinkData links;
};

// The extraction gave up because it was asked to stop.
struct ExtractionStopped : std::runtime_error {
  ExtractionStopped() : std::runtime_error("extraction stopped") {}
};

// Extracts the text of a page and its links. `html` is valid UTF-8; `base_url`
// is the address that was requested. Scripts and styles are dropped; img,
// video, audio and iframe become "[KIND: alt]" ("No description" without alt);
// each a with a non-empty href that urljoin accepts and with non-blank text
// becomes "[LINK:text]" and a pair (text, urljoin(base_url, href)); an href
// that urljoin rejects leaves its text plain, as a link without href does.
// Text nodes are trimmed and joined by line feeds, and runs of blank lines
// inside one node are collapsed. Throws ExtractionStopped soon after `stop` is
// requested, from any thread. Never recurses, so any depth of nesting is safe.
// Throws ViewTooLarge as soon as the text and the link pairs weigh more than
// `max_view` (view_bound.h: each line and each pair counted besides its bytes).
PageText extract_text(std::string_view html, std::string_view base_url, std::stop_token stop = {},
                      std::size_t max_view = kUnboundedView);

// The same for a page the caller gives up: it is read where it lies, without a
// copy, and freed once read.
PageText extract_text_owned(std::string html, std::string_view base_url, std::stop_token stop = {},
                            std::size_t max_view = kUnboundedView);
template <class Html>
  requires std::same_as<Html, std::string>
PageText extract_text(Html&& html, std::string_view base_url, std::stop_token stop = {},
                      std::size_t max_view = kUnboundedView) {
  return extract_text_owned(std::move(html), base_url, std::move(stop), max_view);
}

// Replaces each line feed, run of white space holding further line feeds, and
// last of those line feeds by two line feeds ("\n\s*\n" -> "\n\n" with Unicode
// white space), so that blank lines never come more than one at a time.
std::string collapse_blank_lines(std::string_view text);

}  // namespace velmora
