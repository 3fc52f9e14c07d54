// Splitting wrapped page text into marker and text items, and the sequence of
// insertions that shows it in the content view.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/link_pair.h"

namespace velmora {

// One item of the split: a text item or a group item; a group that took no part
// in its match is std::nullopt.
using PartItem = std::optional<std::string>;

// Splits with the pattern (\[LINK:(.*?)\]|\[(IMG|VIDEO|AUDIO|IFRAME): (.*?)\]),
// as re.split does: 1 + 5k items for k markers (text, whole marker, link text,
// kind, description, text, ...). Neither alternative crosses a line feed; the
// link alternative is tried first.
std::vector<PartItem> split_parts(std::string_view formatted);

// One insertion at the end of the content view.
struct Run {
  enum class Kind { plain, link };
  Kind kind = Kind::plain;
  std::string text;
  std::string url;  // for links only
  bool operator==(const Run&) const = default;
};

// Walks the split items by the rendering rules: a link marker whose text has a
// pair becomes a link run followed by a plain " ", one without shows its bare
// text, a media marker becomes its own text and a line feed, text items are
// shown unchanged. Adjacent plain runs are not merged; insertions of nothing (an
// empty text item, a marker with an empty link text) are left out.
std::vector<Run> plan_runs(const std::vector<PartItem>& parts, const LinkData& links);

}  // namespace velmora
