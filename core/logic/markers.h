// The marker vocabulary: how links and media stand in page text, written by the
// extraction and found again by the rendering and the page statistics.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

// A link marker is "[LINK:" + link text + "]".
inline constexpr std::string_view kLinkMarkerOpen = "[LINK:";
inline constexpr char kMarkerOpen = '[';
inline constexpr char kMarkerClose = ']';

// A media marker is "[" + kind + ": " + description + "]", the kind being the
// element's name in upper case; an element without alt text gets the stand-in.
inline constexpr std::string_view kImageKind = "IMG";
inline constexpr std::array<std::string_view, 4> kMediaKinds = {kImageKind, "VIDEO", "AUDIO", "IFRAME"};
inline constexpr std::string_view kMediaSeparator = ": ";
inline constexpr std::string_view kNoDescription = "No description";

}  // namespace velmora
