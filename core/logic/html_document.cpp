// Reads a page's HTML with libxml2 and reports its elements and text nodes in document
// order, as the parser's tree would hold them, without building that tree.
#include "core/logic/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/logic/ascii.h"
#include "core/logic/unread_attributes.h"

namespace velmora {

namespace {

constexpr std::string_view k_bom = "\xEF\xBB\xBF";
constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
constexpr std::uint32_t k_beyond_unicode = 0x110000;

// What HTML makes of &#128; to &#159;: the windows-1252 characters; the five
// bytes that code page leaves undefined keep their own value.
constexpr std::uint32_t k_windows_1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A reference to rewrite: it ends before html[end] and is to give code_point
// (0: leave it as written, libxml2 reads it right).
struct Rewrite {
  std::size_t end = 0;
  std::uint32_t code_point = 0;
};

// html[at] starts "&#". Fixes what libxml2 reads differently from HTML.
Rewrite numeric_rewrite(std::string_view html, std::size_t at) {
  std::size_t i = at + 2;
  const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
  if (hex) ++i;
  const std::size_t digits_start = i;
  std::uint32_t value = 0;
  const std::uint32_t base = hex ? 16 : 10;
  while (i < html.size()) {
    const int digit = hex ? ascii::hex_value(html[i]) : (html[i] >= '0' && html[i] <= '9' ? html[i] - '0' : -1);
    if (digit < 0) break;
    // Saturate: any value past the last code point is treated alike.
    value = value >= k_beyond_unicode ? value : value * base + static_cast<std::uint32_t>(digit);
    ++i;
  }
  if (i == digits_start) return {};
  if (i < html.size() && html[i] == ';') ++i;
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value >= k_beyond_unicode) return {i, 0xFFFD};
  if (value >= 0x80 && value <= 0x9F) {
    const std::uint32_t mapped = k_windows_1252[value - 0x80];
    return {i, mapped == value ? 0 : mapped};
  }
  return {};
}

// The names HTML also accepts without the closing ";" (sorted as bytes).
constexpr std::string_view k_names_without_semicolon[] = {
    "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "COPY", "Ccedil", "ETH",
    "Eacute", "Ecirc", "Egrave", "Euml", "GT", "Iacute", "Icirc", "Igrave", "Iuml", "LT", "Ntilde",
    "Oacute", "Ocirc", "Ograve", "Oslash", "Otilde", "Ouml", "QUOT", "REG", "THORN", "Uacute", "Ucirc",
    "Ugrave", "Uuml", "Yacute", "aacute", "acirc", "acute", "aelig", "agrave", "amp", "aring", "atilde",
    "auml", "brvbar", "ccedil", "cedil", "cent", "copy", "curren", "deg", "divide", "eacute", "ecirc",
    "egrave", "eth", "euml", "frac12", "frac14", "frac34", "gt", "iacute", "icirc", "iexcl", "igrave",
    "iquest", "iuml", "laquo", "lt", "macr", "micro", "middot", "nbsp", "not", "ntilde", "oacute",
    "ocirc", "ograve", "ordf", "ordm", "oslash", "otilde", "ouml", "para", "plusmn", "pound", "quot",
    "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3", "szlig", "thorn", "times", "uacute", "ucirc",
    "ugrave", "uml", "uuml", "yacute", "yen", "yuml",
};
static_assert(std::is_sorted(std::begin(k_names_without_semicolon), std::end(k_names_without_semicolon)));

// The code point of a name above; libxml2 knows them all but the upper-case
// spellings of six.
std::uint32_t legacy_code_point(std::string_view name) {
  static constexpr std::pair<std::string_view, std::uint32_t> upper[] = {
      {"AMP", '&'}, {"COPY", 0xA9}, {"GT", '>'}, {"LT", '<'}, {"QUOT", '"'}, {"REG", 0xAE}};
  for (const auto& [spelling, code_point] : upper)
    if (name == spelling) return code_point;
  const std::string zero_ended(name);
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(zero_ended.c_str()));
  return entity != nullptr ? entity->value : 0;
}

bool upper_case_spelling(std::string_view name) {
  return name == "AMP" || name == "COPY" || name == "GT" || name == "LT" || name == "QUOT" || name == "REG";
}

// html[at] is "&" before a letter. libxml2 reads a named reference only with
// its ";" and only by the names of HTML 4; HTML also reads the names above
// without ";" wherever no letter, digit, ";", "." or "-" follows, in text and
// attribute values alike. Text keeps them written as they are where the two
// readings part (an "&copy" going on with letters or digits), as libxml2 does.
Rewrite named_rewrite(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  while (i < html.size() && ascii::is_alnum(html[i])) ++i;
  if (i >= html.size()) return {};
  const std::string_view name = html.substr(at + 1, i - at - 1);
  const char next = html[i];
  if (next == ';') return upper_case_spelling(name) ? Rewrite{i + 1, legacy_code_point(name)} : Rewrite{};
  if (next == '.' || next == '-') return {};
  if (!std::binary_search(std::begin(k_names_without_semicolon), std::end(k_names_without_semicolon), name))
    return {};
  return {i, legacy_code_point(name)};
}

Rewrite rewrite_at(std::string_view html, std::size_t at) {
  if (at + 1 >= html.size()) return {};
  const char next = html[at + 1];
  if (next == '#') return numeric_rewrite(html, at);
  if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) return named_rewrite(html, at);
  return {};
}

void append_hex_reference(std::string& out, std::uint32_t code_point) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += "&#x";
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = digits[code_point & 0xF];
    code_point >>= 4;
  } while (code_point != 0);
  while (n > 0) out += buffer[--n];
  out += ';';
}

void init_libxml_once() {
  // xmlInitParser must run once before documents are parsed on several threads.
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
}

}  // namespace

std::string prepare_html_input(std::string_view html) {
  std::string out;
  out.reserve(html.size() + 16);
  std::size_t copied = 0;
  if (html.substr(0, k_bom.size()) == k_bom) {
    // libxml2 takes a leading mark for an encoding signature and drops it; as a
    // reference it stays text, joined with whatever text follows it.
    append_hex_reference(out, 0xFEFF);
    copied = k_bom.size();
  }
  std::size_t i = copied;
  while ((i = html.find_first_of(std::string_view("&\0", 2), i)) != std::string_view::npos) {
    if (html[i] == '\0') {
      // libxml2 would end the document at the first NUL.
      out.append(html, copied, i - copied);
      out += k_replacement;
      copied = ++i;
      continue;
    }
    const Rewrite rewrite = rewrite_at(html, i);
    if (rewrite.code_point != 0) {
      out.append(html, copied, i - copied);
      append_hex_reference(out, rewrite.code_point);
      copied = rewrite.end;
      i = rewrite.end;
    } else {
      ++i;
    }
  }
  out.append(html, copied, html.size() - copied);
  return out;
}

bool needs_preparation(std::string_view html) {
  if (html.substr(0, k_bom.size()) == k_bom || html.find('\0') != std::string_view::npos) return true;
  for (std::size_t i = html.find('&'); i != std::string_view::npos; i = html.find('&', i + 1))
    if (rewrite_at(html, i).code_point != 0) return true;
  return false;
}

namespace {

// Runs libxml2's HTML parser with callbacks of its own in place of the tree
// builder, and does what the tree builder does that shows in the tree: it joins
// adjacent text into one node and drops text outside every element. The parser
// itself reads its tree only to decide whether blanks open an implied
// paragraph, which they can do only where no element, or html or head, is
// open, and that it decides before it looks at the tree; blanks are always
// passed on as text.
class Reader {
 public:
  Reader(HtmlHandler& handler, std::stop_token stop) : m_handler(handler), m_stop(std::move(stop)) {}

  // `input` is read in place and blanked ahead of the parser; it must stay
  // as it is otherwise until the parse has ended.
  ReadEnd run(std::string& input, UnreadAttributes::Scope scope) {
    m_input = &input;
    m_ctxt = xmlNewParserCtxt();
    if (m_ctxt == nullptr) throw std::bad_alloc();
    struct Release {
      xmlParserCtxtPtr ctxt;
      ~Release() { xmlFreeParserCtxt(ctxt); }
    } release{m_ctxt};
    // The parser reads the page where it lies, as it reads a string of its
    // own, rather than from a copy in an input buffer. Without a buffer it
    // reads nothing more in and moves nothing, and it never writes to its
    // input, nor frees it; the page was decoded before, so it switches to no
    // other encoding either. It reads up to the end, where std::string keeps
    // a NUL.
    xmlParserInputPtr stream = xmlNewInputStream(m_ctxt);
    if (stream == nullptr) throw std::bad_alloc();
    const auto* bytes = reinterpret_cast<const xmlChar*>(input.c_str());
    stream->base = bytes;
    stream->cur = bytes;
    stream->end = bytes + input.size();
    stream->length = static_cast<int>(input.size());
    // A failed push frees the stream itself.
    if (inputPush(m_ctxt, stream) < 0) throw std::bad_alloc();
    *m_ctxt->sax = handler_table();
    m_ctxt->_private = this;
    m_ctxt->userData = m_ctxt;
    // HUGE lifts the nesting and text-size limits, without which deep pages
    // silently come out empty. The body was decoded as UTF-8 before, whatever
    // the page says of itself, so no encoding is named and none is switched to.
    htmlCtxtUseOptions(m_ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                   HTML_PARSE_NONET | XML_PARSE_HUGE | HTML_PARSE_IGNORE_ENC);
    m_ctxt->html = 1;
    // Unread attributes are blanked ahead of where the parser reads.
    m_unread.emplace(input, scope, [this](std::size_t begin, std::size_t end) { blank_ahead(begin, end); });
    m_unread->advance();
    htmlParseDocument(m_ctxt);
    if (m_error) std::rethrow_exception(m_error);
    if (m_stopped) return ReadEnd::stopped;
    if (m_ctxt->errNo == XML_ERR_NO_MEMORY) throw std::bad_alloc();
    flush();
    // An unfinished start tag at the very end is left open without its end
    // callback; close what is still open so that the events stay balanced.
    for (; m_depth > 0; --m_depth) m_handler.end_element();
    return ReadEnd::complete;
  }

 private:
  enum class Pending : unsigned char { none, text, cdata };

  static xmlSAXHandler handler_table() {
    xmlSAXHandler sax{};
    sax.startElement = [](void* ctx, const xmlChar* name, const xmlChar** attributes) {
      guarded(ctx, [&](Reader& r) { r.start_element(name, attributes); });
    };
    sax.endElement = [](void* ctx, const xmlChar* name) {
      guarded(ctx, [](Reader& r) { r.end_element(); }, name);
    };
    sax.characters = [](void* ctx, const xmlChar* text, int length) {
      guarded(ctx, [&](Reader& r) { r.add_text(Pending::text, text, length); });
    };
    sax.cdataBlock = [](void* ctx, const xmlChar* text, int length) {
      guarded(ctx, [&](Reader& r) { r.add_text(Pending::cdata, text, length); });
    };
    sax.comment = [](void* ctx, const xmlChar*) { guarded(ctx, [](Reader& r) { r.flush(); }); };
    sax.processingInstruction = [](void* ctx, const xmlChar*, const xmlChar*) {
      guarded(ctx, [](Reader& r) { r.flush(); });
    };
    // Called for every parse error: a long run of broken markup gives no other
    // callback, and the stop must still be noticed.
    sax.serror = [](void* ctx, xmlErrorPtr) { guarded(ctx, [](Reader&) {}); };
    sax.initialized = XML_SAX2_MAGIC;
    return sax;
  }

  // Callbacks come from C: nothing may be thrown through libxml2, so an error
  // stops the parse and is rethrown once the parser has returned.
  // `ending` names the element an end callback closes.
  template <typename Body>
  static void guarded(void* ctx, Body&& body, const xmlChar* ending = nullptr) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    Reader& reader = *static_cast<Reader*>(ctxt->_private);
    if (reader.m_stopped || reader.m_error) return;
    if (reader.m_stop.stop_requested()) {
      reader.m_stopped = true;
      xmlStopParser(ctxt);
      return;
    }
    try {
      if (reader.m_unread->waiting()) reader.settle_unread(ending);
      body(reader);
    } catch (...) {
      reader.m_error = std::current_exception();
      xmlStopParser(ctxt);
    }
  }

  // Where the parser reads, as an offset into the input it was given.
  std::size_t read_position() const {
    const xmlParserInputPtr in = m_ctxt->input;
    return static_cast<std::size_t>(in->consumed) + static_cast<std::size_t>(in->cur - in->base);
  }

  // The walk over the attributes waits on an end tag inside script or style
  // content. Once the parser has read past it, the first callback tells: the
  // content goes on unless its element is still open, or is being closed now.
  void settle_unread(const xmlChar* ending) {
    if (read_position() < m_unread->resume_from()) return;
    const std::string_view raw = m_unread->raw_element();
    auto is_raw = [raw](const xmlChar* name) {
      return name != nullptr && std::string_view(reinterpret_cast<const char*>(name)) == raw;
    };
    m_unread->resume(is_raw(m_ctxt->name) && !is_raw(ending));
  }

  // Blanks input bytes the parser has not read yet.
  void blank_ahead(std::size_t begin, std::size_t end) {
    begin = std::max(begin, read_position());
    end = std::min(end, m_input->size());
    if (begin < end) std::fill(m_input->begin() + static_cast<std::ptrdiff_t>(begin),
                               m_input->begin() + static_cast<std::ptrdiff_t>(end), ' ');
  }

  void start_element(const xmlChar* name, const xmlChar** attributes) {
    flush();
    m_handler.start_element(reinterpret_cast<const char*>(name),
                            reinterpret_cast<const char* const*>(attributes));
    ++m_depth;
  }

  void end_element() {
    if (m_depth == 0) return;
    flush();
    --m_depth;
    m_handler.end_element();
  }

  void add_text(Pending kind, const xmlChar* text, int length) {
    if (m_depth == 0) return;  // outside every element the tree keeps no text
    if (m_pending != kind) {
      flush();
      m_pending = kind;
      m_wanted = m_handler.wants_text();
    }
    if (m_wanted && length > 0) m_buffer.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  }

  void flush() {
    if (m_pending == Pending::none) return;
    m_pending = Pending::none;
    if (m_buffer.empty()) return;
    m_handler.text(m_buffer);
    m_buffer.clear();
  }

  HtmlHandler& m_handler;
  std::stop_token m_stop;
  std::string* m_input = nullptr;
  xmlParserCtxtPtr m_ctxt = nullptr;
  std::optional<UnreadAttributes> m_unread;
  std::size_t m_depth = 0;  // open elements
  Pending m_pending = Pending::none;
  bool m_wanted = false;
  std::string m_buffer;  // the text node being read
  bool m_stopped = false;
  std::exception_ptr m_error;
};

}  // namespace

ReadEnd read_html(std::string html, HtmlHandler& handler, std::stop_token stop,
                  UnreadAttributes::Scope scope) {
  init_libxml_once();
  // The prepared page takes the place of the page as it came.
  if (needs_preparation(html)) html = prepare_html_input(html);
  if (html.empty()) return ReadEnd::complete;
  if (html.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("page too large to parse");
  return Reader(handler, std::move(stop)).run(html, scope);
}

}  // namespace velmora
