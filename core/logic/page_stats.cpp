// Counting a rendered page and writing its statistics line.
#include "core/logic/page_stats.h"

#include <array>
#include <charconv>

#include "core/logic/markers.h"
#include "core/logic/unicode.h"

namespace velmora {

namespace {

// std::to_chars rounds the exact binary value, ties to even, and unlike printf
// it does not depend on the locale that the toolkit may have set.
std::string fixed(double value, int decimals) {
  std::array<char, 512> buffer{};  // room for the largest double with its decimals
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer.data(), result.ptr);
}

enum class Prefix { none, image, other_media };

// Whether a piece begins with "[" + a media kind + ":", and with which kind.
Prefix media_prefix(std::string_view piece) {
  if (!piece.starts_with(kMarkerOpen)) return Prefix::none;
  for (std::string_view kind : kMediaKinds) {
    if (piece.size() > 1 + kind.size() && piece.substr(1, kind.size()) == kind &&
        piece[1 + kind.size()] == kMediaSeparator.front())
      return kind == kImageKind ? Prefix::image : Prefix::other_media;
  }
  return Prefix::none;
}

}  // namespace

PageStats count_page(std::string_view formatted, const std::vector<Segment>& segments,
                     std::size_t link_count) {
  PageStats stats;
  stats.page_size = count_code_points(formatted);
  const LinesAndWords counts = count_lines_and_words(formatted);
  stats.line_count = counts.lines;
  stats.word_count = counts.words;
  stats.links = link_count;
  auto count = [&stats](std::string_view piece) {
    const Prefix prefix = media_prefix(piece);
    if (prefix == Prefix::image) ++stats.image_count;
    if (prefix == Prefix::other_media) ++stats.media_count;
  };
  for (const Segment& segment : segments) {
    count(segment.text);
    count(segment.inner);
  }
  return stats;
}

std::string status_line(double fetch_time, const PageStats& stats) {
  std::string line = "Fetched in ";
  line += fixed(fetch_time, 2);
  line += "s | Size: ";
  line += fixed(static_cast<double>(stats.page_size) / 1024.0, 1);
  line += "KB | Lines: ";
  line += std::to_string(stats.line_count);
  line += " | Words: ";
  line += std::to_string(stats.word_count);
  line += " | Links: ";
  line += std::to_string(stats.links);
  line += " | Images: ";
  line += std::to_string(stats.image_count);
  line += " | Objects: ";
  line += std::to_string(stats.media_count);
  return line;
}

}  // namespace velmora
