// Turns HTML into the plain text the browser shows, with link and media markers.
#include "core/logic/extract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "core/logic/ascii.h"
#include "core/logic/block_text.h"
#include "core/logic/html_document.h"
#include "core/logic/markers.h"
#include "core/logic/text_space.h"
#include "core/logic/url.h"

namespace velmora {

namespace {

// Text the pairs of nested links may hold beyond the page's own size.
constexpr std::size_t kNestedTextFloor = std::size_t{64} << 10;

// What an element means for the text.
enum class Role : unsigned char {
  plain,
  dropped,        // script, style: gone with everything inside
  media,          // img, video, audio, iframe: becomes a marker
  link,           // a
  keeps_blanks,   // pre, textarea: white space is kept as written
  hides_strings,  // rt, rp, template: the strings directly below count as no text
};

Role role_of(std::string_view name) {
  if (name.empty()) return Role::plain;
  switch (name[0]) {
    case 'a':
      if (name.size() == 1) return Role::link;
      if (name == "audio") return Role::media;
      break;
    case 'i':
      if (name == "img" || name == "iframe") return Role::media;
      break;
    case 'p':
      if (name == "pre") return Role::keeps_blanks;
      break;
    case 'r':
      if (name == "rt" || name == "rp") return Role::hides_strings;
      break;
    case 's':
      if (name == "script" || name == "style") return Role::dropped;
      break;
    case 't':
      if (name == "textarea") return Role::keeps_blanks;
      if (name == "template") return Role::hides_strings;
      break;
    case 'v':
      if (name == "video") return Role::media;
      break;
    default:
      break;
  }
  return Role::plain;
}

// The first attribute of that name: "" when written without a value.
std::optional<std::string_view> attribute(const char* const* attributes, const char* name) {
  if (attributes == nullptr) return std::nullopt;
  for (; attributes[0] != nullptr; attributes += 2)
    if (std::strcmp(attributes[0], name) == 0)
      return attributes[1] != nullptr ? std::string_view(attributes[1]) : std::string_view();
  return std::nullopt;
}

std::string media_marker(std::string_view name, const char* const* attributes) {
  std::string marker(1, kMarkerOpen);
  for (char c : name) marker += ascii::to_upper(c);
  marker += kMediaSeparator;
  marker += attribute(attributes, "alt").value_or(kNoDescription);
  marker += kMarkerClose;
  return marker;
}

// Appends text to out with "\n\s*\n" replaced by "\n\n" (Unicode white space).
template <typename Out>
void append_collapsed(Out& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t line_feed = text.find('\n', i);
    if (line_feed == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, line_feed - i));
    // The white space after this line feed, and the last line feed inside it.
    std::size_t run_end = line_feed + 1;
    std::size_t last_line_feed = std::string_view::npos;
    while (const std::size_t n = space_length_at(text, run_end)) {
      if (text[run_end] == '\n') last_line_feed = run_end;
      run_end += n;
    }
    if (last_line_feed == std::string_view::npos) {
      out.append(text.substr(line_feed, run_end - line_feed));
      i = run_end;
    } else {
      out.append("\n\n");
      i = last_line_feed + 1;
    }
  }
}

bool ascii_blank_only(std::string_view s, bool& has_line_feed) {
  has_line_feed = false;
  for (char c : s) {
    switch (c) {
      case '\n':
        has_line_feed = true;
        break;
      case ' ':
      case '\t':
      case '\f':
      case '\r':
        break;
      default:
        return false;
    }
  }
  return true;
}

// A string inside the outermost open link that is not white space alone: its
// trimmed bounds in the link's collected text and the innermost link around it.
struct Piece {
  std::uint32_t begin;
  std::uint32_t end;
  std::int32_t link;
};

// One a element inside the outermost open link, in document order: the pieces
// inside it are [first_piece, end_piece); parent is the nearest enclosing a.
struct LinkElement {
  std::uint32_t href_begin;  // in the hrefs of the open link; empty when missing or empty
  std::uint32_t href_length;
  std::uint32_t first_piece;
  std::uint32_t end_piece;
  std::int32_t parent;
  std::int32_t marker = -1;  // the link whose marker shows this one's text, once resolved
};

// Builds the page text as the document streams past. Text outside links goes
// straight to the page text; what lies inside a link is kept only until the
// outermost link closes, since only then is it known which links get markers.
class Extractor final : public HtmlHandler {
 public:
  Extractor(std::string_view base_url, std::size_t most_links, std::size_t page_size, std::stop_token stop,
            std::size_t max_view)
      : m_base(base_url), m_stop(stop), m_budget(max_view, std::move(stop)),
        m_nested_text_left(page_size + kNestedTextFloor) {
    // Reserved at once, since growing the pairs would hold two copies of them
    // for a while; never more than the view bound lets through.
    m_pairs.reserve(std::min(most_links, max_view / kLinkWeight + 1));
  }

  void start_element(std::string_view name, const char* const* attributes) override {
    if (m_skipped > 0) {
      ++m_skipped;
      return;
    }
    const Role role = role_of(name);
    switch (role) {
      case Role::dropped:
        m_skipped = 1;
        return;
      case Role::media:
        add_piece(media_marker(name, attributes));
        m_skipped = 1;
        return;
      case Role::link:
        open_link(attribute(attributes, "href").value_or(""));
        break;
      case Role::keeps_blanks:
        ++m_keep_blanks;
        break;
      case Role::hides_strings:
        ++m_hidden;
        break;
      case Role::plain:
        break;
    }
    m_roles.push_back(role);
  }

  void end_element() override {
    if (m_skipped > 0) {
      --m_skipped;
      return;
    }
    const Role role = m_roles.back();
    m_roles.pop_back();
    switch (role) {
      case Role::link:
        close_link();
        break;
      case Role::keeps_blanks:
        --m_keep_blanks;
        break;
      case Role::hides_strings:
        --m_hidden;
        break;
      default:
        break;
    }
  }

  bool wants_text() const override { return m_skipped == 0 && m_hidden == 0; }

  void text(std::string_view content) override {
    bool has_line_feed = false;
    if (m_keep_blanks == 0 && ascii_blank_only(content, has_line_feed)) {
      // A string of ASCII blanks alone stands for one line feed or one blank,
      // which only a link's text can show.
      if (m_open_link >= 0) m_link_text += has_line_feed ? '\n' : ' ';
      return;
    }
    add_piece(content);
  }

  PageText finish() {
    PageText page;
    page.text = m_text.take();
    // Only a page with many a tags that give no pair (in scripts, say) leaves much unused.
    if (m_pairs.capacity() - m_pairs.size() > m_pairs.size() / 4 + 64) m_pairs.shrink_to_fit();
    page.links = std::move(m_pairs);
    return page;
  }

 private:
  void check_stop() const {
    if (m_stop.stop_requested()) throw ExtractionStopped();
  }

  static std::uint32_t offset(std::size_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("page too large to extract");
    return static_cast<std::uint32_t>(value);
  }

  // Each marker, and each string outside markers, is a line of its own.
  void emit_line(std::string_view prefix, std::string_view line, std::string_view suffix) {
    // Charged before it is written, so the text never grows past the bound.
    m_budget.charge(prefix.size() + line.size() + suffix.size() + 1,
                    1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n')));
    if (!m_text.empty()) m_text.append('\n');
    m_text.append(prefix);
    append_collapsed(m_text, line);
    m_text.append(suffix);
  }

  void add_piece(std::string_view content) {
    const Trimmed trimmed = trim_bounds(content);
    if (m_open_link < 0) {
      if (trimmed.begin != trimmed.end) emit_line({}, content.substr(trimmed.begin, trimmed.end - trimmed.begin), {});
      return;
    }
    const std::size_t start = m_link_text.size();
    m_link_text += content;
    offset(m_link_text.size());
    if (trimmed.begin == trimmed.end) return;
    m_pieces.push_back({static_cast<std::uint32_t>(start + trimmed.begin),
                        static_cast<std::uint32_t>(start + trimmed.end), m_open_link});
  }

  void open_link(std::string_view href) {
    if (m_open_link < 0) {
      m_link_text.clear();
      m_hrefs.clear();
      m_pieces.clear();
      m_links.clear();
    }
    const std::uint32_t href_begin = offset(m_hrefs.size());
    m_hrefs += href;
    m_links.push_back({href_begin, static_cast<std::uint32_t>(href.size()), offset(m_pieces.size()), 0,
                       m_open_link});
    m_open_link = static_cast<std::int32_t>(m_links.size() - 1);
  }

  void close_link() {
    LinkElement& link = m_links[static_cast<std::size_t>(m_open_link)];
    link.end_piece = static_cast<std::uint32_t>(m_pieces.size());
    m_open_link = link.parent;
    if (m_open_link < 0) resolve_links();
  }

  // urljoin(base, href), or null for an address urljoin rejects, which costs
  // its link the pair and not the page its text. Pages repeat their addresses
  // (menus, "more" links), so recent ones are remembered.
  const std::string* joined(std::string_view href) {
    JoinedAddress& slot = m_joined[std::hash<std::string_view>()(href) % m_joined.size()];
    if (!slot.used || slot.href != href) {
      slot.used = true;
      slot.href = href;
      try {
        slot.url = m_base.join(href);
        slot.rejected = false;
      } catch (const std::invalid_argument&) {
        slot.rejected = true;
      }
    }
    return slot.rejected ? nullptr : &slot.url;
  }

  // Each link pair holds a copy of its text, so links nested n deep would hold
  // about n * n / 2 bytes. The pairs of nested links hold at most the page's
  // size in text between them; a nested link past that gets no pair, and its
  // text is shown within its outer link's as before. Pages where links nest
  // sparingly never come near it.
  bool take_nested_text(std::size_t bytes) {
    if (bytes > m_nested_text_left) return false;
    m_nested_text_left -= bytes;
    return true;
  }

  // The outermost link has closed: pairs for every link inside it, in document
  // order (outer before inner), then its lines.
  void resolve_links() {
    for (std::size_t i = 0; i < m_links.size(); ++i) {
      if (i % 4096 == 0) check_stop();
      LinkElement& link = m_links[i];
      bool replaced = false;
      if (link.href_length > 0 && link.first_piece < link.end_piece) {
        const std::size_t begin = m_pieces[link.first_piece].begin;
        const std::size_t end = m_pieces[link.end_piece - 1].end;
        const std::string* url = joined(std::string_view(m_hrefs).substr(link.href_begin, link.href_length));
        if (url != nullptr && (link.parent < 0 || take_nested_text(end - begin))) {
          m_budget.charge(end - begin + url->size(), 0, 1);
          m_pairs.push_back({m_link_text.substr(begin, end - begin), *url});
          replaced = true;
        }
      }
      const std::int32_t outer = link.parent >= 0 ? m_links[static_cast<std::size_t>(link.parent)].marker : -1;
      link.marker = outer >= 0 ? outer : (replaced ? static_cast<std::int32_t>(i) : -1);
    }
    std::int32_t last_marker = -1;
    for (std::size_t p = 0; p < m_pieces.size(); ++p) {
      if (p % 4096 == 0) check_stop();
      const Piece& piece = m_pieces[p];
      const std::int32_t marker = m_links[static_cast<std::size_t>(piece.link)].marker;
      if (marker >= 0 && marker == last_marker) continue;  // the rest of a link already shown
      if (marker >= 0) {
        const LinkElement& shown = m_links[static_cast<std::size_t>(marker)];
        const std::size_t begin = m_pieces[shown.first_piece].begin;
        const std::size_t end = m_pieces[shown.end_piece - 1].end;
        emit_line(kLinkMarkerOpen, std::string_view(m_link_text).substr(begin, end - begin),
                  std::string_view(&kMarkerClose, 1));
      } else {
        emit_line({}, std::string_view(m_link_text).substr(piece.begin, piece.end - piece.begin), {});
      }
      last_marker = marker;
    }
  }

  UrlJoiner m_base;
  std::stop_token m_stop;
  ViewBudget m_budget;  // the text and the pairs
  BlockText m_text;
  LinkData m_pairs;
  std::size_t m_nested_text_left;  // what the pairs of nested links may still hold

  struct JoinedAddress {
    bool used = false;
    bool rejected = false;
    std::string href;
    std::string url;
  };
  std::array<JoinedAddress, 64> m_joined;

  std::vector<Role> m_roles;  // of the open elements outside skipped ones
  int m_skipped = 0;          // depth inside a dropped or media element
  int m_keep_blanks = 0;
  int m_hidden = 0;

  // What lies inside the outermost open link.
  std::int32_t m_open_link = -1;  // innermost open link
  std::string m_link_text;        // every string in document order, nothing between them
  std::string m_hrefs;
  std::vector<Piece> m_pieces;
  std::vector<LinkElement> m_links;
};

// At least as many as the page can have link pairs: its "<a" in either case
// before a character that ends a tag name (the parser makes no a element that
// is not written so), and no more than one per 10 bytes, the least that a link
// with an address and a text takes ("<a href=x>" around a text shared by the
// links nested in it).
std::size_t most_link_pairs(std::string_view html) {
  std::size_t count = 0;
  for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
    if (i + 1 >= html.size() || ascii::to_lower(html[i + 1]) != 'a') continue;
    const char next = i + 2 < html.size() ? html[i + 2] : '\0';
    const bool name_goes_on = ascii::is_alnum(next) || next == ':' || next == '_' || next == '-' || next == '.';
    if (!name_goes_on) ++count;
  }
  return std::min(count, html.size() / 10);
}

}  // namespace

PageText extract_text(std::string_view html, std::string_view base_url, std::stop_token stop,
                      std::size_t max_view) {
  Extractor extractor(base_url, most_link_pairs(html), html.size(), stop, max_view);
  if (read_html(html, extractor, stop) == ReadEnd::stopped) throw ExtractionStopped();
  return extractor.finish();
}

PageText extract_text_owned(std::string html, std::string_view base_url, std::stop_token stop,
                            std::size_t max_view) {
  return extract_text(std::string_view(html), base_url, std::move(stop), max_view);
}

std::string collapse_blank_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_collapsed(out, text);
  return out;
}

}  // namespace velmora
