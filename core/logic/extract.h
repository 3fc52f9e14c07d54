// Turns HTML into the plain text the browser shows, with link and media markers.
#pragma once

#include <string>
#include <string_view>

#include "core/logic/link_pair.h"

namespace velmora {

struct PageText {
  std::string text;
  LinkData links;
};

// Extracts the text of a page and its links. `html` is valid UTF-8; `base_url`
// is the address that was requested. Scripts and styles are dropped; img,
// video, audio and iframe become "[KIND: alt]" ("No description" without alt);
// each a with a non-empty href and non-blank text becomes "[LINK:text]" and a
// pair (text, urljoin(base_url, href)). Text nodes are trimmed and joined by
// line feeds, and runs of blank lines inside one node are collapsed.
// Throws what urljoin throws for an href it rejects. Never recurses, so any
// depth of nesting is safe.
PageText extract_text(std::string_view html, std::string_view base_url);

// Replaces each line feed, run of white space holding further line feeds, and
// last of those line feeds by two line feeds ("\n\s*\n" -> "\n\n" with Unicode
// white space), so that blank lines never come more than one at a time.
std::string collapse_blank_lines(std::string_view text);

}  // namespace velmora
