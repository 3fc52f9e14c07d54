// Reads a page's HTML with libxml2 and reports its elements and text nodes in document
// order, as the parser's tree would hold them, without building that tree.
#include "core/logic/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/logic/ascii.h"
#include "core/logic/html_references.h"
#include "core/logic/html_tokenizer.h"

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

// Markup is handed to libxml2 in pieces of about this size at most.
constexpr std::size_t kMostMarkupAtOnce = std::size_t{64} << 10;

// Elements whose content some versions of libxml2 read as text to their end
// tag, tags and references included, where others read it as markup. Their
// text is handed on here, so that no version reads it as more than text.
bool content_read_raw_by_some(std::string_view name) {
  return name == "iframe" || name == "xmp" || name == "noembed" || name == "noframes" || name == "plaintext";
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

bool ascii_blanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void append_lower(std::string& out, std::string_view name) {
  for (char c : name) out += ascii::to_lower(c);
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
    if (going()) push(true);
    if (m_error) std::rethrow_exception(m_error);
    if (m_stopped || m_stop.stop_requested()) return ReadEnd::stopped;
    if (m_ctxt->errNo == XML_ERR_NO_MEMORY) throw std::bad_alloc();
    flush();
    // An unfinished start tag at the very end may be left open without its
    // end callback; close what is still open so that the events stay balanced.
    for (; !m_open.empty(); m_open.pop_back()) m_handler.end_element();
    return ReadEnd::complete;
  }

  void text(std::string_view raw) override {
    if (!going()) return;
    const auto begin = static_cast<std::size_t>(raw.data() - m_html.data());
    if (!m_text_placed) {
      push();
      m_text_placed = true;
      m_run_blank = true;
      m_direct = !m_open.empty() && content_read_raw_by_some(m_open.back());
    }
    if (m_direct) {
      std::string content;
      append_text(m_html, begin, begin + raw.size(), Written::plain, content);
      add_text(Pending::text, content);
      return;
    }
    if (m_run_blank && !ascii_blanks(raw)) {
      m_run_blank = false;
      // Text where only head elements may stand opens a paragraph, as HTML
      // readers have long done and some versions of libxml2 no longer do.
      if (m_open.empty() || m_open.back() == "html" || m_open.back() == "head") m_markup += "<p>";
    }
    append_text(m_html, begin, begin + raw.size(), Written::markup, m_markup);
    push_when_large();
  }

  void start_tag(const StartTag& tag) override {
    if (!going()) return;
    m_text_placed = false;
    m_markup += '<';
    append_lower(m_markup, tag.name);
    write_attribute("href", tag.href);
    write_attribute("alt", tag.alt);
    m_markup += tag.self_closing ? "/>" : ">";
    push_when_large();
  }

  void end_tag(std::string_view name) override {
    if (!going()) return;
    m_text_placed = false;
    m_markup += "</";
    append_lower(m_markup, name);
    m_markup += '>';
    push_when_large();
  }

  void markup() override {
    if (!going()) return;
    m_text_placed = false;
    m_markup += "<!---->";
    push_when_large();
  }

  void raw_text(std::string_view content) override {
    if (!going()) return;
    push();
    add_text(Pending::cdata, content);
  }

  bool closes_open_element(std::string_view name) override {
    if (!going()) return false;
    push();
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
        r.add_text(Pending::text, {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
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

  void write_attribute(std::string_view name, const TagAttribute& attribute) {
    if (!attribute.present) return;
    m_markup += ' ';
    m_markup += name;
    if (!attribute.has_value) return;
    m_markup += "=\"";
    append_attribute_value(m_html, attribute.value, Written::markup, m_markup);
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
    flush();
    m_handler.start_element(reinterpret_cast<const char*>(name), reinterpret_cast<const char* const*>(attributes));
    m_open.emplace_back(reinterpret_cast<const char*>(name));
  }

  void end_element() {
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
  bool m_text_placed = false;  // whether the run of text going on has been placed
  bool m_run_blank = false;    // whether it has been blanks alone so far
  bool m_direct = false;       // whether it is handed on here rather than to libxml2

  // libxml2's side.
  std::vector<std::string> m_open;  // the elements open, outermost first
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
