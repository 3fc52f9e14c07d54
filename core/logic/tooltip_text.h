// The text a link's tooltip shows: its address cut to a size that a window can hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// At most this many characters on a line of the tooltip, and this many lines: at the
// tooltip's 10-point monospace font, well within any screen, and far from the 32767
// pixels past which X refuses a window.
inline constexpr std::size_t kTooltipColumns = 100;
inline constexpr std::size_t kTooltipLines = 10;

// `address` as the tooltip shows it: each line (split at "\n") cut to `columns`
// characters and the whole to `lines` lines, "…" standing for what is cut (the last
// character of a cut line, the last line of a cut text). Characters are counted as
// UTF-8 sequences. One pass over the address at most, stopping at the last line shown.
// `columns` and `lines` are at least 1.
std::string tooltip_text(std::string_view address, std::size_t columns = kTooltipColumns,
                         std::size_t lines = kTooltipLines);

}  // namespace velmora
