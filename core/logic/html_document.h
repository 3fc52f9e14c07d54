// Reads a page's HTML with libxml2 and reports its elements and text nodes in document
// order, as the parser's tree would hold them, without building that tree.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace velmora {

// What read_html reports, on the thread that called read_html. Events are
// balanced: every start_element is followed by its end_element, children in
// between. Any of them may throw; the parse then stops and read_html rethrows.
class HtmlHandler {
 public:
  virtual ~HtmlHandler() = default;

  // `name` is lower case; `attributes` holds name, value pairs up to a null
  // name (or is null), a value being null for an attribute written without
  // one. Only the first "href" and the first "alt" are sure to be reported,
  // the only attributes extraction reads. Both are valid only during the call.
  virtual void start_element(std::string_view name, const char* const* attributes) = 0;
  virtual void end_element() = 0;

  // Asked when a text node starts: whether text() is wanted for it.
  virtual bool wants_text() const = 0;

  // One whole, non-empty text node (or CDATA section), entities decoded:
  // text the parser delivers in pieces comes here once, joined.
  virtual void text(std::string_view content) = 0;
};

enum class ReadEnd { complete, stopped };

// Parses valid UTF-8 HTML leniently: malformed markup is repaired, any nesting
// depth is kept, nothing is printed, nothing is fetched, and the encoding a
// page names for itself is ignored. The markup is read the same whichever
// version of libxml2 builds the elements: the page is split into tokens here
// (html_tokenizer.h, html_references.h) and libxml2 is handed each token in a
// form every version reads alike, so a start tag takes time in proportion to
// its length however many attributes it has. Text, and script and style
// content, are read here and never pass through libxml2, which is handed a
// stand-in for each run of text. `html` is read where it lies and must stay
// unchanged until the call returns. Gives up and returns
// ReadEnd::stopped soon after `stop` is requested. Empty input reports nothing.
// Throws std::bad_alloc when libxml2 runs out of memory, and what the handler
// throws.
ReadEnd read_html(std::string_view html, HtmlHandler& handler, std::stop_token stop = {});

}  // namespace velmora
