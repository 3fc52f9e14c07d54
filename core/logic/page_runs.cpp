// Finding the link and media markers in wrapped page text and planning the
// insertions that render it.
#include "core/logic/page_runs.h"

#include <array>

#include "core/logic/unicode.h"

namespace velmora {

namespace {

constexpr std::string_view k_link_open = "[LINK:";
constexpr std::array<std::string_view, 4> k_media_kinds = {"IMG", "VIDEO", "AUDIO", "IFRAME"};
constexpr int k_media_group_items_after = 3;

struct Marker {
  std::size_t end = 0;  // one past the closing bracket
  std::string_view link_text;
  std::string_view kind;  // empty for a link marker
  std::string_view description;
};

// Finds the first "]" at or after a position, stopping at a line feed. Searches
// begin at increasing positions, so the last answer is kept: a line full of
// unclosed "[LINK:" openings would otherwise be rescanned once per opening.
class CloseFinder {
 public:
  explicit CloseFinder(std::string_view text) : m_text(text) {}

  // Position of the "]", or npos when a line feed or the end comes first.
  std::size_t find(std::size_t from) {
    if (from < m_from || from > m_stop) {
      m_from = from;
      m_stop = m_text.find_first_of("]\n", from);
      if (m_stop == std::string_view::npos) m_stop = m_text.size();
    }
    return m_stop < m_text.size() && m_text[m_stop] == ']' ? m_stop : std::string_view::npos;
  }

 private:
  std::string_view m_text;
  std::size_t m_from = 1;  // neither "]" nor a line feed in [m_from, m_stop)
  std::size_t m_stop = 0;
};

// The marker that starts at pos, if any: the link form is tried first, and each
// takes the shortest text up to a "]" that stays on its line.
std::optional<Marker> marker_at(std::string_view text, std::size_t pos, CloseFinder& closes) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with(k_link_open)) {
    const std::size_t start = pos + k_link_open.size();
    const std::size_t close = closes.find(start);
    if (close == std::string_view::npos) return std::nullopt;
    return Marker{close + 1, text.substr(start, close - start), {}, {}};
  }
  for (std::string_view kind : k_media_kinds) {
    if (rest.size() < kind.size() + 3 || rest.substr(1, kind.size()) != kind ||
        rest.substr(1 + kind.size(), 2) != ": ") {
      continue;
    }
    const std::size_t start = pos + 1 + kind.size() + 2;
    const std::size_t close = closes.find(start);
    if (close == std::string_view::npos) return std::nullopt;
    return Marker{close + 1, {}, kind, text.substr(start, close - start)};
  }
  return std::nullopt;
}

std::optional<Marker> marker_at_start(std::string_view item) {
  if (!item.starts_with('[')) return std::nullopt;
  CloseFinder closes(item);
  return marker_at(item, 0, closes);
}

bool starts_with_link_marker(const PartItem& item) {
  if (!item) return false;
  const auto marker = marker_at_start(*item);
  return marker && marker->kind.empty();
}

}  // namespace

std::vector<PartItem> split_parts(std::string_view formatted) {
  std::vector<PartItem> parts;
  CloseFinder closes(formatted);
  std::size_t text_start = 0;
  std::size_t pos = formatted.find('[');
  while (pos != std::string_view::npos) {
    const auto marker = marker_at(formatted, pos, closes);
    if (!marker) {
      pos = formatted.find('[', pos + 1);
      continue;
    }
    parts.emplace_back(formatted.substr(text_start, pos - text_start));
    parts.emplace_back(formatted.substr(pos, marker->end - pos));
    if (marker->kind.empty()) {
      parts.emplace_back(marker->link_text);
      parts.emplace_back(std::nullopt);
      parts.emplace_back(std::nullopt);
    } else {
      parts.emplace_back(std::nullopt);
      parts.emplace_back(marker->kind);
      parts.emplace_back(marker->description);
    }
    text_start = marker->end;
    pos = formatted.find('[', text_start);
  }
  parts.emplace_back(formatted.substr(text_start));
  return parts;
}

std::vector<Run> plan_runs(const std::vector<PartItem>& parts, const LinkData& links) {
  std::vector<Run> runs;
  int skip = 0;  // group items of a media marker still to pass over
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const PartItem& item = parts[i];
    if (!item || skip > 0) {
      if (skip > 0) --skip;
      continue;
    }
    const auto marker = marker_at_start(*item);
    if (marker && marker->kind.empty()) {
      std::string text = strip_unicode_space(marker->link_text);
      const LinkPair* pair = nullptr;
      for (const LinkPair& candidate : links) {
        if (candidate.text == text) {
          pair = &candidate;
          break;
        }
      }
      if (pair && !pair->url.empty()) {
        runs.push_back({Run::Kind::link, std::move(text), pair->url});
        runs.push_back({Run::Kind::plain, " ", {}});
      } else if (!text.empty()) {
        runs.push_back({Run::Kind::plain, std::move(text), {}});
      }
      continue;
    }
    if (marker) {
      std::string shown = "[";
      shown.append(marker->kind).append(": ").append(marker->description).append("]\n");
      runs.push_back({Run::Kind::plain, std::move(shown), {}});
      skip = k_media_group_items_after;
      continue;
    }
    if (i > 0 && starts_with_link_marker(parts[i - 1])) continue;
    if (!item->empty()) runs.push_back({Run::Kind::plain, *item, {}});
  }
  return runs;
}

}  // namespace velmora
