// Reads a page's HTML with libxml2 and reports its elements and text nodes in document
// order, as the parser's tree would hold them, without building that tree.
#include "core/logic/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/logic/ascii.h"
#include "core/logic/html_references.h"
#include "core/logic/html_tokenizer.h"
#include "core/logic/unicode.h"

namespace velmora {

namespace {

void init_libxml_once() {
  // xmlInitParser must run once before documents are parsed on several threads.
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
}

// Runs of text stand in the markup as characters of the private use area,
// numbered in turn; a page's own such characters are never in the markup.
constexpr char32_t kFirstStandIn = 0xE000;
constexpr std::size_t kStandIns = 0x1000;
constexpr char kStandInLead = '\xEE';  // the first byte of each of them in UTF-8

// Markup is handed to libxml2 in pieces of about this size at most.
constexpr std::size_t kMostMarkupAtOnce = std::size_t{64} << 10;

// Elements that versions of libxml2 read differently: the content of the first
// seven some read as text up to their end tag, tags and references included,
// where others read markup in it; the last six some read as empty, where others
// read what follows as their content. They are handed to libxml2 under a name
// of their own, which every version reads as an element it does not know, one
// that holds markup, and reported under their own name; a page's own element
// of such a name gets the prefix once more.
constexpr std::string_view kRenamed = "v-";
bool read_differently(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "title", "textarea", "iframe", "xmp", "noembed", "noframes", "plaintext",
      "bgsound", "embed", "keygen", "source", "track", "wbr"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Writes an element's name, lower case, as libxml2 is to read it.
void append_element_name(std::string& out, std::string_view written) {
  const std::size_t at = out.size();
  for (char c : written) out += ascii::to_lower(c);
  const std::string_view name = std::string_view(out).substr(at);
  if (name.starts_with(kRenamed) || read_differently(name)) out.insert(at, kRenamed);
}

// The name an element of libxml2's was written with.
std::string_view reported_name(std::string_view name) {
  return name.starts_with(kRenamed) ? name.substr(kRenamed.size()) : name;
}

// How far an end tag reaches: it closes an element only where no element of a
// higher rank stands between, so that "</b>" inside a table cell leaves the b
// around the table open.
int end_rank(std::string_view name) {
  static constexpr std::pair<std::string_view, int> kRanks[] = {
      {"div", 150},   {"td", 160},    {"th", 160},   {"tr", 170},   {"thead", 180}, {"tbody", 180},
      {"tfoot", 180}, {"table", 190}, {"head", 200}, {"body", 200}, {"html", 220}};
  for (const auto& [element, rank] : kRanks)
    if (name == element) return rank;
  return 100;
}

// The elements open, outermost first. Pages nest the same few names, so each
// name is kept once and the stack holds numbers: a page nested a million deep
// takes a few megabytes.
class OpenElements {
 public:
  bool empty() const { return m_stack.empty(); }
  std::size_t size() const { return m_stack.size(); }
  std::string_view operator[](std::size_t i) const { return m_names[m_stack[i]]; }
  std::string_view back() const { return m_names[m_stack.back()]; }
  void pop_back() { m_stack.pop_back(); }
  bool contains(std::string_view name) const {
    const auto found = m_numbers.find(std::string(name));
    return found != m_numbers.end() && std::find(m_stack.begin(), m_stack.end(), found->second) != m_stack.end();
  }
  void push_back(std::string_view name) {
    const auto [found, added] = m_numbers.try_emplace(std::string(name), static_cast<std::uint32_t>(m_names.size()));
    if (added) m_names.emplace_back(name);
    m_stack.push_back(found->second);
  }

 private:
  std::vector<std::uint32_t> m_stack;
  std::vector<std::string> m_names;
  std::unordered_map<std::string, std::uint32_t> m_numbers;
};

bool ascii_blanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Splits the page into tokens and hands libxml2's push parser each one in a
// form that every version reads alike, then reports what the parser makes of
// them, doing what its tree builder would that shows in the tree: adjacent
// text is joined into one node, and text outside every element is dropped.
// Before each run of text and each decision that depends on the elements that
// are open, the markup written so far is pushed, so that the open elements
// are known: libxml2 reports a tag as soon as it is pushed whole.
class Reader final : public HtmlTokenSink {
 public:
  Reader(std::string_view html, HtmlHandler& handler, std::stop_token stop)
      : m_html(html), m_handler(handler), m_stop(std::move(stop)) {}

  ReadEnd run() {
    static xmlSAXHandler sax = handler_table();
    m_ctxt = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (m_ctxt == nullptr) throw std::bad_alloc();
    struct Release {
      htmlParserCtxtPtr ctxt;
      ~Release() { htmlFreeParserCtxt(ctxt); }
    } release{m_ctxt};
    m_ctxt->_private = this;
    // HUGE lifts the nesting and text-size limits, without which deep pages
    // silently come out empty. The markup is UTF-8 and names no encoding.
    htmlCtxtUseOptions(m_ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                   HTML_PARSE_NONET | XML_PARSE_HUGE | HTML_PARSE_IGNORE_ENC);
    // libxml2 holds back the first few bytes of a document until it has seen
    // enough to tell the encoding; a comment first lets every tag after it be
    // read as soon as it is pushed.
    m_markup = "<!---->";
    push();
    tokenize_html(m_html, *this, [this] { return going(); });
    if (going()) {
      end_run();
      push(true);
    }
    if (m_error) std::rethrow_exception(m_error);
    if (m_stopped || m_stop.stop_requested()) return ReadEnd::stopped;
    if (m_ctxt->errNo == XML_ERR_NO_MEMORY) throw std::bad_alloc();
    flush();
    // An unfinished start tag at the very end may be left open without its
    // end callback; close what is still open so that the events stay balanced.
    for (; !m_open.empty(); m_open.pop_back()) m_handler.end_element();
    return ReadEnd::complete;
  }

  // A run of text is read here, and libxml2 is handed a stand-in for it: blank
  // text as it is, other text as one character of its own, whose report is
  // replaced by the run's text. So the run does for the elements around it what
  // text does, libxml2 holds no copy of it, and no version reads its
  // characters differently.
  void text(std::string_view raw) override {
    if (!going()) return;
    const auto begin = static_cast<std::size_t>(raw.data() - m_html.data());
    if (!m_text_placed) {
      push();
      m_text_placed = true;
    }
    if (raw == "<" && ascii_blanks(m_run) && (m_open.empty() || m_open.back() == "html" || m_open.back() == "head")) {
      // A "<" that starts no markup is text where it stands, and opens no
      // paragraph; outside every element it is no text at all.
      end_run();
      push();
      add_text(Pending::text, raw);
      return;
    }
    append_text(m_html, begin, begin + raw.size(), m_run);
  }

  void start_tag(const StartTag& tag) override {
    if (!going()) return;
    end_run();
    note_misplaced(tag.name);
    m_started = true;
    m_text_placed = false;
    const std::string lower = ascii::to_lower(tag.name);
    if (read_differently(lower)) {
      // The element by its own name first, closed at once, for what its start
      // does to the elements around it (a title opens the head, an xmp closes
      // a paragraph); the renamed one then stands where it would. The events
      // of the first are not reported.
      push();
      m_shadow_name = lower;
      m_markup += "<" + lower + "/>";
      push();
      m_shadow_name.clear();
    }
    m_markup += '<';
    append_element_name(m_markup, tag.name);
    write_attribute("href", tag.href);
    write_attribute("alt", tag.alt);
    // "/>" closes an element at once, but never html, head or body, which
    // versions of libxml2 would close differently.
    const bool frame = lower == "html" || lower == "head" || lower == "body";
    m_markup += tag.self_closing && !frame ? "/>" : ">";
    push_when_large();
  }

  void end_tag(std::string_view name) override {
    if (!going()) return;
    end_run();
    // Before anything is open an end tag closes nothing, and some versions of
    // libxml2 read no more of a document that starts with one.
    if (!m_started) return;
    m_text_placed = false;
    const std::string lower = ascii::to_lower(name);
    if (m_misplaced > 0 && (lower == "html" || lower == "body" || lower == "head")) {
      // It ends one that was left out, and closes nothing.
      --m_misplaced;
      return;
    }
    if (lower == "html") {
      // What follows the end of html is read on, as in a document of its own,
      // where some versions of libxml2 read no further: everything in html is
      // closed, and html stays open.
      push();
      for (std::size_t i = m_open.size(); i-- > 1;) write_end_tag(m_open[i]);
      return;
    }
    write_end_tag(name);
  }

  void markup() override {
    if (!going()) return;
    end_run();
    m_text_placed = false;
    m_markup += "<!---->";
    push_when_large();
  }

  void raw_text(std::string_view content) override {
    if (!going()) return;
    end_run();
    push();
    add_text(Pending::cdata, content);
  }

  bool closes_open_element(std::string_view name) override {
    if (!going()) return false;
    end_run();
    push();
    if (m_misplaced > 0 && (name == "html" || name == "body" || name == "head")) {
      --m_misplaced;
      return false;
    }
    const int rank = end_rank(name);
    // The script or style element itself stands last.
    for (std::size_t i = m_open.size(); i-- > 0;) {
      if (m_open[i] == name) return true;
      if (end_rank(m_open[i]) > rank) return false;
    }
    return false;
  }

 private:
  enum class Pending : unsigned char { none, text, cdata };

  static xmlSAXHandler handler_table() {
    xmlSAXHandler sax{};
    sax.startElement = [](void* ctx, const xmlChar* name, const xmlChar** attributes) {
      guarded(ctx, [&](Reader& r) { r.start_element(name, attributes); });
    };
    sax.endElement = [](void* ctx, const xmlChar*) { guarded(ctx, [](Reader& r) { r.end_element(); }); };
    sax.characters = [](void* ctx, const xmlChar* text, int length) {
      guarded(ctx, [&](Reader& r) {
        r.add_reported_text({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
      });
    };
    sax.cdataBlock = [](void* ctx, const xmlChar* text, int length) {
      guarded(ctx, [&](Reader& r) {
        r.add_text(Pending::cdata, {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
      });
    };
    sax.comment = [](void* ctx, const xmlChar*) { guarded(ctx, [](Reader& r) { r.flush(); }); };
    sax.processingInstruction = [](void* ctx, const xmlChar*, const xmlChar*) {
      guarded(ctx, [](Reader& r) { r.flush(); });
    };
    // Errors are neither printed nor kept; the type of the error argument
    // differs between versions, which a generic lambda takes in its stride.
    sax.serror = [](void*, auto*) {};
    sax.initialized = XML_SAX2_MAGIC;
    return sax;
  }

  // Callbacks come from C: nothing may be thrown through libxml2, so an error
  // stops the parse and is rethrown once the parser has returned.
  template <typename Body>
  static void guarded(void* ctx, Body&& body) {
    auto* ctxt = static_cast<htmlParserCtxtPtr>(ctx);
    Reader& reader = *static_cast<Reader*>(ctxt->_private);
    if (!reader.going()) return;
    try {
      body(reader);
    } catch (...) {
      reader.m_error = std::current_exception();
      xmlStopParser(ctxt);
    }
  }

  bool going() {
    if (m_stopped || m_error) return false;
    if (m_stop.stop_requested()) {
      m_stopped = true;
      if (m_ctxt != nullptr) xmlStopParser(m_ctxt);
      return false;
    }
    return true;
  }

  // Writes the stand-in for the run of text read since the last token.
  void end_run() {
    m_text_placed = false;
    if (m_run.empty()) return;
    const bool head_level = m_open.empty() || m_open.back() == "html" || m_open.back() == "head";
    if (ascii_blanks(m_run)) {
      // A carriage return is written as a reference, which opens a paragraph
      // where only head elements may stand; there, blanks are no text anyway.
      for (char c : m_run) {
        if (c != '\r') {
          m_markup += c;
        } else if (!head_level) {
          m_markup += "&#13;";
        }
      }
      m_run.clear();
      push_when_large();
      return;
    }
    m_started = true;
    // Text where only head elements may stand opens a paragraph, as HTML
    // readers have long done and some versions of libxml2 no longer do.
    if (head_level) m_markup += "<p>";
    const char32_t stand_in = kFirstStandIn + static_cast<char32_t>(m_next_run % kStandIns);
    append_utf8(m_markup, stand_in);
    m_runs.push_back({m_next_run++, std::move(m_run)});
    m_run.clear();
    push_when_large();
  }

  // What libxml2 reports as text: blanks as they are, and stand-ins, each
  // replaced by its run. A run libxml2 reported no stand-in for is dropped.
  void add_reported_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t blanks = text.find(kStandInLead, i);
      if (blanks != i) {
        add_text(Pending::text, text.substr(i, blanks == std::string_view::npos ? std::string_view::npos : blanks - i));
        if (blanks == std::string_view::npos) return;
        i = blanks;
      }
      const std::size_t start = i;
      const char32_t c = next_code_point(text, i);
      if (c < kFirstStandIn || c >= kFirstStandIn + kStandIns) {
        add_text(Pending::text, text.substr(start, i - start));
        continue;
      }
      const auto index = static_cast<std::size_t>(c - kFirstStandIn);
      while (!m_runs.empty() && m_runs.front().number % kStandIns != index) m_runs.pop_front();
      if (m_runs.empty()) continue;
      add_text(Pending::text, m_runs.front().text);
      m_runs.pop_front();
    }
  }

  // A start tag of html, head or body where it cannot stand is left out, and
  // so is one end tag of those three for each.
  void note_misplaced(std::string_view name) {
    const std::string lower = ascii::to_lower(name);
    if (lower != "html" && lower != "head" && lower != "body") return;
    push();
    const bool misplaced = lower == "html"   ? !m_open.empty()
                           : lower == "head" ? m_open.size() != 1
                                             : m_open.contains("body");
    if (misplaced) ++m_misplaced;
  }

  void write_end_tag(std::string_view name) {
    m_markup += "</";
    append_element_name(m_markup, name);
    m_markup += '>';
    push_when_large();
  }

  void write_attribute(std::string_view name, const TagAttribute& attribute) {
    if (!attribute.present) return;
    m_markup += ' ';
    m_markup += name;
    if (!attribute.has_value) return;
    m_markup += "=\"";
    append_attribute_value(m_html, attribute.value, m_markup);
    m_markup += '"';
  }

  // Hands libxml2 the markup written so far; `last` ends the document.
  void push(bool last = false) {
    if (m_markup.empty() && !last) return;
    if (m_markup.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("markup too large to parse");
    htmlParseChunk(m_ctxt, m_markup.data(), static_cast<int>(m_markup.size()), last ? 1 : 0);
    m_markup.clear();
  }

  void push_when_large() {
    if (m_markup.size() >= kMostMarkupAtOnce) push();
  }

  void start_element(const xmlChar* name, const xmlChar** attributes) {
    // Implied elements may come before the one closed at once.
    if (!m_shadow_name.empty() && m_shadow_name == reinterpret_cast<const char*>(name)) {
      m_shadow_name.clear();
      m_in_shadow = true;
      return;
    }
    flush();
    const std::string_view reported = reported_name(reinterpret_cast<const char*>(name));
    m_handler.start_element(reported, reinterpret_cast<const char* const*>(attributes));
    m_open.push_back(reported);
  }

  void end_element() {
    if (m_in_shadow) {
      m_in_shadow = false;
      return;
    }
    if (m_open.empty()) return;
    flush();
    m_open.pop_back();
    m_handler.end_element();
  }

  void add_text(Pending kind, std::string_view text) {
    if (m_open.empty()) return;  // outside every element the tree keeps no text
    if (m_pending != kind) {
      flush();
      m_pending = kind;
      m_wanted = m_handler.wants_text();
    }
    if (m_wanted) m_buffer += text;
  }

  void flush() {
    if (m_pending == Pending::none) return;
    m_pending = Pending::none;
    if (m_buffer.empty()) return;
    m_handler.text(m_buffer);
    m_buffer.clear();
  }

  std::string_view m_html;
  HtmlHandler& m_handler;
  std::stop_token m_stop;
  htmlParserCtxtPtr m_ctxt = nullptr;

  // The tokens' side.
  std::string m_markup;      // written, not yet pushed
  std::string m_run;         // the run of text being read
  struct Run {
    std::size_t number;
    std::string text;
  };
  std::deque<Run> m_runs;    // runs whose stand-ins libxml2 has yet to report
  std::size_t m_next_run = 0;
  std::size_t m_misplaced = 0;  // html, head and body start tags left out
  bool m_started = false;    // whether a start tag or text not blank has been written
  bool m_text_placed = false;  // whether the run of text going on has been placed

  // libxml2's side.
  OpenElements m_open;
  std::string m_shadow_name;        // an element closed at once, whose events are not reported
  bool m_in_shadow = false;
  Pending m_pending = Pending::none;
  bool m_wanted = false;
  std::string m_buffer;  // the text node being read
  bool m_stopped = false;
  std::exception_ptr m_error;
};

}  // namespace

ReadEnd read_html(std::string_view html, HtmlHandler& handler, std::stop_token stop) {
  init_libxml_once();
  if (html.empty()) return ReadEnd::complete;
  return Reader(html, handler, std::move(stop)).run();
}

}  // namespace velmora
