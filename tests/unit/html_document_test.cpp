// Tests of reading HTML into element and text events, and of the input fixes made before.
#include "core/logic/html_document.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Writes each event as "<name>", "</>" or the text itself.
class Recorder : public HtmlHandler {
 public:
  std::vector<std::string> events;
  std::stop_source* stop_at_second_element = nullptr;
  bool throw_on_text = false;
  bool with_attributes = false;  // "<a href=x alt>"

  void start_element(std::string_view name, const char* const* attributes) override {
    std::string event = "<" + std::string(name);
    for (; with_attributes && attributes != nullptr && attributes[0] != nullptr; attributes += 2) {
      event += std::string(" ") + attributes[0];
      if (attributes[1] != nullptr) event += std::string("=") + attributes[1];
    }
    events.push_back(event + ">");
    if (stop_at_second_element != nullptr && ++m_elements == 2) stop_at_second_element->request_stop();
  }
  void end_element() override { events.push_back("</>"); }
  bool wants_text() const override { return true; }
  void text(std::string_view content) override {
    if (throw_on_text) throw std::runtime_error("handler failed");
    events.push_back(std::string(content));
  }

 private:
  int m_elements = 0;
};

std::vector<std::string> read(const std::string& html) {
  Recorder recorder;
  EXPECT_EQ(read_html(html, recorder), ReadEnd::complete);
  return recorder.events;
}

using Events = std::vector<std::string>;

TEST(ReadHtml, ReportsTheTreeInDocumentOrder) {
  // Implied html and body; text the parser hands over in pieces comes as one node.
  const std::string long_text(5000, 'w');
  EXPECT_EQ(read("a &amp; b" + long_text), (Events{"<html>", "<body>", "<p>", "a & b" + long_text, "</>", "</>", "</>"}));
  // A comment ends a text node; a misplaced document type does not.
  EXPECT_EQ(read("<p>x<!-- c -->y</p><p>u<!DOCTYPE html>v</p>"),
            (Events{"<html>", "<body>", "<p>", "x", "y", "</>", "<p>", "uv", "</>", "</>", "</>"}));
  // An unfinished start tag at the end still gets its end.
  EXPECT_EQ(read("<div><a href=x"), (Events{"<html>", "<body>", "<div>", "<a>", "</>", "</>", "</>", "</>"}));
  EXPECT_TRUE(read("").empty());
}

// Blanks between tags are text nodes, as in libxml2's own tree, strict pages
// included; only where nothing is open yet do they give nothing.
TEST(ReadHtml, KeepsBlanksBetweenTags) {
  EXPECT_EQ(read(" \n<div><p>a</p> <p>b</p></div>"),
            (Events{"<html>", "<body>", "<div>", "<p>", "a", "</>", " ", "<p>", "b", "</>", "</>", "</>", "</>"}));
  EXPECT_EQ(read("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><body><b>a</b>\n<i>b</i></body>"),
            (Events{"<html>", "<body>", "<b>", "a", "</>", "\n", "<i>", "b", "</>", "</>", "</>"}));
}

// The body was decoded as UTF-8 already; what the page says of its encoding changes nothing.
TEST(ReadHtml, IgnoresTheEncodingThePageNames) {
  EXPECT_EQ(read("<meta charset=iso-8859-1><p>caf\u00E9</p>"),
            (Events{"<html>", "<head>", "<meta>", "</>", "</>", "<body>", "<p>", "caf\u00E9", "</>", "</>", "</>"}));
  EXPECT_EQ(read("<?xml version=\"1.0\" encoding=\"latin1\"?><p>\u00E9</p>"),
            (Events{"<html>", "<body>", "<p>", "\u00E9", "</>", "</>", "</>"}));
}

TEST(ReadHtml, StopsSoonAfterTheRequest) {
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<p>x</p>";
  std::stop_source stop;
  Recorder recorder;
  recorder.stop_at_second_element = &stop;
  EXPECT_EQ(read_html(html, recorder, stop.get_token()), ReadEnd::stopped);
  // html, then body, which asked to stop: nothing more.
  EXPECT_EQ(recorder.events, (Events{"<html>", "<body>"}));
}

TEST(ReadHtml, RethrowsTheHandlersError) {
  Recorder recorder;
  recorder.throw_on_text = true;
  EXPECT_THROW(read_html("<p>x</p><p>y</p>", recorder), std::runtime_error);
}

std::string crowd(std::size_t attributes) {
  std::string out;
  for (std::size_t i = 0; i < attributes; ++i) out += " a" + std::to_string(i) + "=\"v>" + std::to_string(i) + "\"";
  return out;
}

// A start tag of very many attributes comes as fast as any, with the attributes
// extraction reads: the first href and the first alt.
TEST(ReadHtml, CrowdedTagKeepsTheFirstHrefAndAlt) {
  Recorder recorder;
  recorder.with_attributes = true;
  const std::string html = "<a" + crowd(100'000) + " HREF='/a>b' alt" + crowd(100'000) + " href=no>t</a>";
  ASSERT_EQ(read_html(html, recorder), ReadEnd::complete);
  EXPECT_EQ(recorder.events, (Events{"<html>", "<body>", "<a href=/a>b alt>", "t", "</>", "</>", "</>"}));
}

// Whether an end tag of another element ends script content depends on the
// elements open, which only the parser knows; what follows it is read its way.
TEST(ReadHtml, CrowdedTagsAfterEndTagsInScripts) {
  const std::string crowded = crowd(2000);
  {
    // b is open, so its end tag ends the script, and the crowded tag is a tag.
    Recorder recorder;
    recorder.with_attributes = true;
    read_html("<b><script></b><a" + crowded + " href=y>t</a>", recorder);
    EXPECT_EQ(recorder.events, (Events{"<html>", "<body>", "<b>", "<script>", "</>", "</>", "<a href=y>", "t", "</>",
                                       "</>", "</>"}));
  }
  {
    // x is not open: the script goes on up to the "</script" inside what would
    // be an attribute value, had the tag been read as one.
    Recorder recorder;
    read_html("<x></x><script></x><a" + crowded + " title=\"</script><p>shown</p>\">", recorder);
    EXPECT_EQ(recorder.events, (Events{"<html>", "<body>", "<x>", "</>", "<script>", "<a" + crowded + " title=\"",
                                       "</>", "<p>", "shown", "</>", "\">", "</>", "</>"}));
  }
}

// Characters and references read the same whichever libxml2 builds the elements.
TEST(ReadHtml, ReadsReferencesAndCharactersAlike) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {std::string("a\0b", 3), "a\uFFFDb"},
      {"\uFEFFx", "\uFEFFx"},
      {"&#150;&#0;&amp;&nbsp x", "\u2013\uFFFD&\u00A0 x"},
      {"&copy2020 &copy; &notin; &NotEqual; &AMP; &amp.x &#65 &#; &#x41;", "&copy2020 \u00A9 \u2209 &NotEqual; & &amp.x A  A"},
      {"a\r\nb\x01" "c&#1;d", "a\r\nbcd"},
      {"x < y > z &lt;p&gt;", "x < y > z <p>"},
  };
  for (const auto& [html, text] : cases) {
    SCOPED_TRACE(html);
    EXPECT_EQ(read("<p>" + html + "</p>"), (Events{"<html>", "<body>", "<p>", text, "</>", "</>", "</>"}));
  }
}

// Content some versions read as raw text, markup others read as elements:
// each is read one way.
TEST(ReadHtml, ReadsTheSameMarkupWhateverTheVersion) {
  EXPECT_EQ(read("<body><script>a</b>c<!--<script>x</script>y-->z</script>w"),
            (Events{"<html>", "<body>", "<script>", "a</b>c<!--<script>x", "</>", "y-->zw", "</>",
                    "</>"}));
  EXPECT_EQ(read("<body><xmp>a &amp; b</xmp><iframe>&lt;i&gt;</iframe>"),
            (Events{"<html>", "<body>", "<xmp>", "a & b", "</>", "<iframe>", "<i>", "</>", "</>", "</>"}));
  EXPECT_EQ(read("text<p>x"), (Events{"<html>", "<body>", "<p>", "text", "</>", "<p>", "x", "</>", "</>", "</>"}));
}

// libxml2 reading a page by itself, unchanged, with every attribute: the events
// as a Recorder writes them, with only the first href and alt of each tag.
Events read_by_libxml2_alone(const std::string& html) {
  struct State {
    Events events;
    std::string text;
    bool pending = false;
    int depth = 0;
    void flush() {
      if (pending && !text.empty()) events.push_back(text);
      pending = false;
      text.clear();
    }
  } state;
  xmlSAXHandler sax{};
  sax.startElement = [](void* ctx, const xmlChar* name, const xmlChar** attributes) {
    auto& s = *static_cast<State*>(static_cast<htmlParserCtxtPtr>(ctx)->_private);
    s.flush();
    std::string event = "<" + std::string(reinterpret_cast<const char*>(name));
    bool href = false, alt = false;
    for (; attributes != nullptr && attributes[0] != nullptr; attributes += 2) {
      const std::string attribute = reinterpret_cast<const char*>(attributes[0]);
      bool& seen = attribute == "href" ? href : alt;
      if ((attribute != "href" && attribute != "alt") || seen) continue;
      seen = true;
      event += " " + attribute;
      if (attributes[1] != nullptr) event += "=" + std::string(reinterpret_cast<const char*>(attributes[1]));
    }
    s.events.push_back(event + ">");
    ++s.depth;
  };
  sax.endElement = [](void* ctx, const xmlChar*) {
    auto& s = *static_cast<State*>(static_cast<htmlParserCtxtPtr>(ctx)->_private);
    s.flush();
    s.events.push_back("</>");
    --s.depth;
  };
  sax.characters = [](void* ctx, const xmlChar* text, int length) {
    auto& s = *static_cast<State*>(static_cast<htmlParserCtxtPtr>(ctx)->_private);
    if (s.depth == 0) return;
    s.pending = true;
    s.text.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  };
  sax.cdataBlock = sax.characters;
  sax.comment = [](void* ctx, const xmlChar*) { static_cast<State*>(static_cast<htmlParserCtxtPtr>(ctx)->_private)->flush(); };
  sax.serror = [](void*, auto*) {};
  sax.initialized = XML_SAX2_MAGIC;
  htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
  ctxt->_private = &state;
  htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  htmlParseChunk(ctxt, html.data(), static_cast<int>(html.size()), 1);
  htmlFreeParserCtxt(ctxt);
  state.flush();
  return state.events;
}

// Markup written plainly is read by libxml2 alone, whatever its version, as the
// browser reads it: the attributes it leaves out, the references it reads
// itself and the script content it hands on change nothing.
TEST(ReadHtml, PlainMarkupReadsAsLibxml2ReadsItUnchanged) {
  const std::string crowded = crowd(300);
  const std::vector<std::string> pages = {
      "<!DOCTYPE html><html lang=en><head><meta charset=utf-8><title>T &amp; t</title>"
      "<style>p > a { color: red }</style><script>if (a < b && c) document.write('<p>x</p>');</script>"
      "</head><body class='b'>\n<div id=\"d\" data-x='1>2'><p>Caf\u00E9 &eacute;t&eacute; &#8212; &#x2603;</p>"
      "<a class=c href=\"/a?b=1&amp;c=2\" title=\"t\" alt=\"q\">link</a> <img src=i.png alt=\"A &lt;b&gt;\">"
      "<ul><li>one<li>two</ul><table><tr><td>c<td>d</table><!-- note --><pre>\n  kept  </pre></div></body></html>",
      "<body><a" + crowded + " href=/x" + crowded + ">crowded</a><p>after</p></body>",
      "<html><body><p>a<b>b<i>c</p>d</body></html>",
  };
  for (const auto& html : pages) {
    SCOPED_TRACE(html.substr(0, 60));
    Recorder recorder;
    recorder.with_attributes = true;
    ASSERT_EQ(read_html(html, recorder), ReadEnd::complete);
    EXPECT_EQ(recorder.events, read_by_libxml2_alone(html));
  }
}

}  // namespace
}  // namespace velmora
