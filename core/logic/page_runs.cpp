// Finding the link and media markers in wrapped page text and planning the
// insertions that render it.
#include "core/logic/page_runs.h"

#include <algorithm>

#include <optional>
#include <unordered_map>

#include "core/logic/markers.h"
#include "core/logic/text_space.h"

namespace velmora {

namespace {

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
    return m_stop < m_text.size() && m_text[m_stop] == kMarkerClose ? m_stop : std::string_view::npos;
  }

 private:
  std::string_view m_text;
  std::size_t m_from = 1;  // neither "]" nor a line feed in [m_from, m_stop)
  std::size_t m_stop = 0;
};

// The marker that starts at pos (a "["), if any: the link form is tried first,
// and each takes the shortest text up to a "]" that stays on its line.
std::optional<Segment> marker_at(std::string_view text, std::size_t pos, CloseFinder& closes) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with(kLinkMarkerOpen)) {
    const std::size_t start = pos + kLinkMarkerOpen.size();
    const std::size_t close = closes.find(start);
    if (close == std::string_view::npos) return std::nullopt;
    return Segment{Segment::Kind::link, text.substr(pos, close + 1 - pos), text.substr(start, close - start), {}};
  }
  for (std::string_view kind : kMediaKinds) {
    if (rest.size() < 1 + kind.size() + kMediaSeparator.size() || rest.substr(1, kind.size()) != kind ||
        rest.substr(1 + kind.size(), kMediaSeparator.size()) != kMediaSeparator) {
      continue;
    }
    const std::size_t start = pos + 1 + kind.size() + kMediaSeparator.size();
    const std::size_t close = closes.find(start);
    if (close == std::string_view::npos) return std::nullopt;
    return Segment{Segment::Kind::media, text.substr(pos, close + 1 - pos), text.substr(start, close - start),
                   text.substr(pos + 1, kind.size())};
  }
  return std::nullopt;
}

// The first pair of each link text, found in one pass over the link data.
class FirstPairs {
 public:
  explicit FirstPairs(const LinkData& links) {
    m_index.reserve(links.size());
    for (std::size_t i = 0; i < links.size(); ++i) m_index.try_emplace(links[i].text, i);
  }
  std::optional<std::size_t> find(std::string_view text) const {
    const auto found = m_index.find(text);
    if (found == m_index.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::unordered_map<std::string_view, std::size_t> m_index;
};

// Walks the segments by the rendering rules, handing each insertion to
// `plain(text)` or `link(text, pair index)`.
template <class Plain, class Link>
void walk_runs(const std::vector<Segment>& segments, const LinkData& links, Plain&& plain, Link&& link) {
  const FirstPairs first_pairs(links);
  for (const Segment& segment : segments) {
    switch (segment.kind) {
      case Segment::Kind::text:
        plain(segment.text);
        break;
      case Segment::Kind::link: {
        const Trimmed trimmed = trim_bounds(segment.inner);
        const std::string_view text = segment.inner.substr(trimmed.begin, trimmed.end - trimmed.begin);
        const std::optional<std::size_t> pair = first_pairs.find(text);
        if (pair && !links[*pair].url.empty()) {
          link(text, *pair);
          plain(" ");
        } else if (!text.empty()) {
          plain(text);
        }
        break;
      }
      case Segment::Kind::media:
        // The marker's own text ("[" kind ": " description "]") on a line of its own.
        plain(std::string(segment.text) + '\n');
        break;
    }
  }
}

// Follows the end of a growing view text as a line.column index.
class ViewCursor {
 public:
  void advance(std::string_view text) {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\n') {
        ++m_at.line;
        m_at.column = 0;
      } else if ((byte & 0xC0) != 0x80) {
        // A character starts here; one of four bytes lies outside the BMP.
        m_at.column += byte >= 0xF0 ? 2 : 1;
      }
    }
  }
  ViewIndex at() const { return m_at; }

 private:
  ViewIndex m_at;
};

}  // namespace

std::vector<Segment> split_parts(std::string_view formatted) {
  std::vector<Segment> segments;
  CloseFinder closes(formatted);
  std::size_t text_start = 0;
  auto add_text = [&](std::size_t end) {
    if (end > text_start) segments.push_back({Segment::Kind::text, formatted.substr(text_start, end - text_start), {}, {}});
  };
  std::size_t pos = formatted.find(kMarkerOpen);
  while (pos != std::string_view::npos) {
    std::optional<Segment> marker = marker_at(formatted, pos, closes);
    if (!marker) {
      pos = formatted.find(kMarkerOpen, pos + 1);
      continue;
    }
    add_text(pos);
    text_start = pos + marker->text.size();
    segments.push_back(*marker);
    pos = formatted.find(kMarkerOpen, text_start);
  }
  add_text(formatted.size());
  return segments;
}

std::vector<Run> plan_runs(const std::vector<Segment>& segments, const LinkData& links) {
  std::vector<Run> runs;
  runs.reserve(2 * segments.size());  // a link run and its blank
  walk_runs(
      segments, links,
      [&](std::string_view text) {
        if (!text.empty()) runs.push_back({Run::Kind::plain, std::string(text), {}});
      },
      [&](std::string_view text, std::size_t pair) {
        runs.push_back({Run::Kind::link, std::string(text), links[pair].url});
      });
  return runs;
}

ViewPlan plan_view(const std::vector<Segment>& segments, const LinkData& links, std::size_t max_view,
                   std::stop_token stop) {
  ViewBudget budget(max_view, std::move(stop));
  ViewPlan plan;
  // No segment shows more than its own text and one character more.
  std::size_t most = segments.size();
  for (const Segment& segment : segments) most += segment.text.size();
  plan.text.reserve(std::min(most, max_view));
  ViewCursor cursor;
  auto add = [&](std::string_view text) {
    const std::size_t line = cursor.at().line;
    plan.text += text;
    cursor.advance(text);
    budget.charge(text.size(), cursor.at().line - line);
  };
  walk_runs(segments, links, add, [&](std::string_view text, std::size_t pair) {
    budget.charge(0, 0, 1);
    const ViewIndex start = cursor.at();
    add(text);
    plan.links.push_back({start, cursor.at(), pair});
  });
  return plan;
}

}  // namespace velmora
