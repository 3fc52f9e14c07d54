// Splitting wrapped page text into plain text and markers, and planning what the
// content view shows for it. Everything here is pure and may run on any thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/link_pair.h"
#include "core/logic/view_bound.h"

namespace velmora {

// One piece of wrapped page text: a stretch of plain text, a link marker or a
// media marker. The views point into the text that was split.
struct Segment {
  enum class Kind { text, link, media };
  Kind kind = Kind::text;
  std::string_view text;        // the plain text, or the whole marker with its brackets
  std::string_view inner;       // a link marker's link text, a media marker's description
  std::string_view media_kind;  // a media marker's kind: "IMG", "VIDEO", "AUDIO" or "IFRAME"
  bool operator==(const Segment&) const = default;
};

// Finds the markers "[LINK:text]" and "[KIND: description]" (KIND one of the
// media kinds, upper case) from the start of the text on, each ending at the
// first "]" and never crossing a line feed; where both could start, the link
// marker is taken. Text segments are never empty. The segments point into
// `formatted`, which must outlive them: a temporary string is refused.
std::vector<Segment> split_parts(std::string_view formatted);
template <class Text>
  requires std::same_as<Text, std::string>
std::vector<Segment> split_parts(Text&& temporary) = delete;

// One insertion at the end of the content view.
struct Run {
  enum class Kind { plain, link };
  Kind kind = Kind::plain;
  std::string text;
  std::string url;  // for links only
  bool operator==(const Run&) const = default;
};

// The rendering rules: a link marker whose stripped text is that of a pair
// (the first such pair decides) with a non-empty address becomes a link run
// followed by a plain " "; any other link marker shows its bare stripped text; a
// media marker becomes its own text and a line feed; text is shown unchanged.
// Adjacent plain runs are not merged; insertions of nothing are left out.
std::vector<Run> plan_runs(const std::vector<Segment>& segments, const LinkData& links);

// A place in the content view as Tk's "line.column" index names it: lines
// count from 1 and columns from 0, in Tcl 8.6 characters, where a character
// outside the BMP takes two columns (Tcl holds it as a surrogate pair).
struct ViewIndex {
  std::size_t line = 1;
  std::size_t column = 0;
  bool operator==(const ViewIndex&) const = default;
};

// Where one link run lies in the view, and the pair whose address it opens.
struct LinkSpan {
  ViewIndex start;
  ViewIndex end;
  std::size_t pair = 0;  // index into the link data
  bool operator==(const LinkSpan&) const = default;
};

// What plan_runs gives, ready for a view that starts empty: all of its text in
// one piece, and the link runs in order (the i-th is the run of tag link-i).
struct ViewPlan {
  std::string text;
  std::vector<LinkSpan> links;
};

// Throws ViewTooLarge as soon as the view weighs more than `max_view`
// (view_bound.h), and ExtractionStopped soon after `stop` is asked.
ViewPlan plan_view(const std::vector<Segment>& segments, const LinkData& links,
                   std::size_t max_view = kUnboundedView, std::stop_token stop = {});

}  // namespace velmora
