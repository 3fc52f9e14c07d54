// Builds a libxml2 tree from a page's HTML, holding the characters a reader of the page expects.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;

namespace velmora {

struct XmlDocFree {
  void operator()(_xmlDoc* doc) const noexcept;
};

// Owns a parsed document; frees it on every path out of its scope.
using HtmlDocument = std::unique_ptr<_xmlDoc, XmlDocFree>;

// Rewrites the page so that libxml2's tree gets the characters that HTML
// readers give: NUL becomes U+FFFD; a leading byte-order mark stays as U+FEFF
// text; numeric character references 128..159 name their windows-1252
// characters, while 0, surrogates and values beyond U+10FFFF give U+FFFD; and
// the named references HTML reads without ";" (&nbsp, &amp, &copy ...), or only
// in upper case (&AMP;), are read where no letter, digit, ".", "-" follows.
std::string prepare_html_input(std::string_view html);

// Whether prepare_html_input would change anything.
bool needs_preparation(std::string_view html);

// Parses UTF-8 HTML leniently: malformed markup is repaired, any nesting depth
// is kept, nothing is printed and nothing is fetched. Empty input gives null.
// Throws std::length_error for a page too large for libxml2 (2 GiB or more)
// and std::bad_alloc when libxml2 runs out of memory.
HtmlDocument parse_html(std::string_view html);

}  // namespace velmora
