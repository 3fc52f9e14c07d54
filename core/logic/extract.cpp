// Turns HTML into the plain text the browser shows, with link and media markers.
#include "core/logic/extract.h"

#include <libxml/tree.h>

#include <cstring>
#include <optional>

#include "core/logic/html_document.h"
#include "core/logic/text_space.h"
#include "core/logic/url.h"

namespace velmora {

namespace {

// What an element means for the text.
enum class Role : unsigned char {
  plain,
  dropped,        // script, style: gone with everything inside
  media,          // img, video, audio, iframe: becomes a marker
  link,           // a
  keeps_blanks,   // pre, textarea: white space is kept as written
  hides_strings,  // rt, rp, template: the strings directly below count as no text
};

bool named(const xmlChar* name, const char* literal) {
  return std::strcmp(reinterpret_cast<const char*>(name), literal) == 0;
}

Role role_of(const xmlNode* element) {
  const xmlChar* name = element->name;
  if (name == nullptr) return Role::plain;
  switch (name[0]) {
    case 'a':
      if (name[1] == '\0') return Role::link;
      if (named(name, "audio")) return Role::media;
      break;
    case 'i':
      if (named(name, "img") || named(name, "iframe")) return Role::media;
      break;
    case 'p':
      if (named(name, "pre")) return Role::keeps_blanks;
      break;
    case 'r':
      if (named(name, "rt") || named(name, "rp")) return Role::hides_strings;
      break;
    case 's':
      if (named(name, "script") || named(name, "style")) return Role::dropped;
      break;
    case 't':
      if (named(name, "textarea")) return Role::keeps_blanks;
      if (named(name, "template")) return Role::hides_strings;
      break;
    case 'v':
      if (named(name, "video")) return Role::media;
      break;
    default:
      break;
  }
  return Role::plain;
}

std::optional<std::string> attribute(const xmlNode* element, const char* name) {
  for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
    if (!named(attr->name, name)) continue;
    const xmlNode* value = attr->children;
    if (value == nullptr) return std::string();  // written without a value
    if (value->next == nullptr && value->type == XML_TEXT_NODE && value->content != nullptr)
      return std::string(reinterpret_cast<const char*>(value->content));
    xmlChar* joined = xmlNodeListGetString(element->doc, value, 1);
    std::string result = joined != nullptr ? reinterpret_cast<const char*>(joined) : "";
    xmlFree(joined);
    return result;
  }
  return std::nullopt;
}

std::string media_marker(const xmlNode* element) {
  std::string kind = reinterpret_cast<const char*>(element->name);
  for (char& c : kind)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "[" + kind + ": " + attribute(element, "alt").value_or("No description") + "]";
}

// A string of the document that is not white space alone: its trimmed bounds
// in the collected text and the innermost link around it.
struct Piece {
  std::size_t begin;
  std::size_t end;
  int link;
};

// One a element, in document order: the pieces inside it are
// [first_piece, end_piece); parent is the nearest enclosing a.
struct LinkElement {
  std::string href;  // empty when missing or empty
  std::size_t first_piece;
  std::size_t end_piece;
  int parent;
};

// Everything the text needs from the tree, so that the tree can go before
// any address is joined.
struct Collected {
  std::string text;  // every string in document order, nothing between them
  std::vector<Piece> pieces;
  std::vector<LinkElement> links;
};

bool ascii_blank_only(const char* s, std::size_t length, bool& has_line_feed) {
  has_line_feed = false;
  for (std::size_t i = 0; i < length; ++i) {
    switch (s[i]) {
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

class Collector {
 public:
  Collected take(xmlDoc* doc) {
    walk(reinterpret_cast<xmlNode*>(doc));
    return std::move(m_out);
  }

 private:
  // Pre-order walk over parent and sibling pointers, so depth costs no stack.
  void walk(xmlNode* root) {
    xmlNode* node = root->children;
    while (node != nullptr) {
      if (node->type == XML_ELEMENT_NODE) {
        const bool entered = enter(node);
        if (entered && node->children != nullptr) {
          node = node->children;
          continue;
        }
        if (entered) leave(node);
      } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        add_string(node);
      }
      while (node->next == nullptr) {
        node = node->parent;
        if (node == nullptr || node == root) return;
        leave(node);
      }
      node = node->next;
    }
  }

  // Returns whether the element's children are to be visited, and leave()
  // called after them; dropped and media elements are done here.
  bool enter(xmlNode* element) {
    switch (role_of(element)) {
      case Role::dropped:
        return false;
      case Role::media:
        add_piece(media_marker(element));
        return false;
      case Role::link:
        m_out.links.push_back({attribute(element, "href").value_or(""), m_out.pieces.size(), 0, m_open_link});
        m_open_link = static_cast<int>(m_out.links.size() - 1);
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
    return true;
  }

  void leave(const xmlNode* element) {
    switch (role_of(element)) {
      case Role::link: {
        LinkElement& link = m_out.links[static_cast<std::size_t>(m_open_link)];
        link.end_piece = m_out.pieces.size();
        m_open_link = link.parent;
        break;
      }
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

  void add_string(const xmlNode* node) {
    if (m_hidden > 0 || node->content == nullptr) return;
    const char* content = reinterpret_cast<const char*>(node->content);
    const std::size_t length = std::strlen(content);
    if (length == 0) return;
    bool has_line_feed = false;
    if (m_keep_blanks == 0 && ascii_blank_only(content, length, has_line_feed)) {
      // A string of ASCII blanks alone stands for one line feed or one blank.
      m_out.text += has_line_feed ? '\n' : ' ';
      return;
    }
    add_piece(std::string_view(content, length));
  }

  void add_piece(std::string_view content) {
    const std::size_t start = m_out.text.size();
    m_out.text += content;
    const Trimmed trimmed = trim_bounds(content);
    if (trimmed.begin == trimmed.end) return;
    m_out.pieces.push_back({start + trimmed.begin, start + trimmed.end, m_open_link});
  }

  Collected m_out;
  int m_open_link = -1;
  int m_keep_blanks = 0;
  int m_hidden = 0;
};

}  // namespace

PageText extract_text(std::string_view html, std::string_view base_url) {
  Collected doc;
  if (HtmlDocument tree = parse_html(html)) doc = Collector().take(tree.get());

  PageText page;
  // For each a: the outermost link element around it (itself included) that
  // became a marker, or -1; and the pair its marker shows.
  std::vector<int> marker_of(doc.links.size(), -1);
  std::vector<std::size_t> pair_of(doc.links.size(), 0);
  for (std::size_t i = 0; i < doc.links.size(); ++i) {
    const LinkElement& link = doc.links[i];
    bool replaced = false;
    if (!link.href.empty()) {
      // Joined before the text is looked at, so a bad address fails even a textless link.
      std::string url = urljoin(base_url, link.href);
      if (link.first_piece < link.end_piece) {
        const std::size_t begin = doc.pieces[link.first_piece].begin;
        const std::size_t end = doc.pieces[link.end_piece - 1].end;
        pair_of[i] = page.links.size();
        page.links.push_back({doc.text.substr(begin, end - begin), std::move(url)});
        replaced = true;
      }
    }
    const int outer = link.parent >= 0 ? marker_of[static_cast<std::size_t>(link.parent)] : -1;
    marker_of[i] = outer >= 0 ? outer : (replaced ? static_cast<int>(i) : -1);
  }

  std::string joined;
  joined.reserve(doc.text.size());
  int last_marker = -1;
  for (const Piece& piece : doc.pieces) {
    const int marker = piece.link >= 0 ? marker_of[static_cast<std::size_t>(piece.link)] : -1;
    if (marker >= 0 && marker == last_marker) continue;  // the rest of a link already shown
    if (!joined.empty()) joined += '\n';
    if (marker >= 0) {
      joined += "[LINK:";
      joined += page.links[pair_of[static_cast<std::size_t>(marker)]].text;
      joined += ']';
    } else {
      joined.append(doc.text, piece.begin, piece.end - piece.begin);
    }
    last_marker = marker;
  }
  page.text = collapse_blank_lines(joined);
  return page;
}

std::string collapse_blank_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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
      out += "\n\n";
      i = last_line_feed + 1;
    }
  }
  return out;
}

}  // namespace velmora
