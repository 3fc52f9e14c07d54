// Tests of turning HTML into page text, link markers, media markers and link pairs.
#include "core/logic/extract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/unicode.h"
#include "tests/support/fixtures.h"

namespace velmora {
namespace {

constexpr const char* kBase = "http://host/dir/page.html";

// Each case pairs a label and its HTML with the exact page text and the exact, ordered link pairs
// it must yield.
struct ExtractCase {
  std::string what;
  std::string html;
  std::string text;
  LinkData links;
};

// Both the text and the pairs are compared for every case, so a change that keeps the text right
// but loses or reorders a pair still fails. The trace shows the label and the HTML.
void expect_cases(const std::vector<ExtractCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.html);
    const PageText page = extract_text(c.html, kBase);
    EXPECT_EQ(page.text, c.text);
    EXPECT_EQ(page.links, c.links);
  }
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  // reserve sizes the output once. Some callers build strings of millions of bytes, and this
  // avoids repeated growth.
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The title counts as text, while style and script vanish. Each block, text run and marker stands
// on its own line. Link text is trimmed. An image inside a link gives a nested marker, and the
// pair's text is that marker. Video without alt reads "No description". An anchor with only a name
// is plain text. A link whose text is blank leaves no marker and no pair. Equal link texts keep
// separate pairs.
TEST(ExtractText, WorkedExample) {
  const std::string html =
      "<title>Demo</title><style>p{color:red}</style><h1>Welcome</h1><p>Read the <a "
      "href=intro.html> Intro </a> or visit <a href=/index.html>Home</a>.</p><a href=/shop><img "
      "src=cart.png alt=Cart></a><video src=clip.mp4></video><a name=top>Top</a> <a href=/empty> "
      "</a><a href=https://other/x>Home</a><script>var n = 1;</script>";
  const PageText page = extract_text(html, kBase);
  EXPECT_EQ(page.text,
            "Demo\nWelcome\nRead the\n[LINK:Intro]\nor visit\n[LINK:Home]\n.\n[LINK:[IMG: Cart]]\n"
            "[VIDEO: No description]\nTop\n[LINK:Home]");
  const LinkData links = {{"Intro", "http://host/dir/intro.html"},
                          {"Home", "http://host/index.html"},
                          {"[IMG: Cart]", "http://host/shop"},
                          {"Home", "https://other/x"}};
  EXPECT_EQ(page.links, links);
}

// Pages with nothing to show give empty text. Runs of blank lines, ASCII or Unicode spaces, shrink
// to one empty line. Text is trimmed at both ends, but inner indentation stays. A byte-order mark
// is not white space. Entities are decoded.
TEST(ExtractText, EmptyAndTextOnlyPages) {
  expect_cases({
      {"empty body", "", "", {}},
      {"white space only", "  \n\t \r\n ", "", {}},
      {"scripts and styles only", "<script>var a = '<b>x</b>';</script>\n<style>p{}</style>  ", "", {}},
      {"skeleton", "<!DOCTYPE html><html><head></head><body> </body></html>", "", {}},
      {"plain text, blank lines collapse", "  first line\n\n\n  \nsecond\n   third  \n\n",
       "first line\n\nsecond\n   third", {}},
      {"blank lines of Unicode spaces", "one\n\u3000\n\u00A0\ntwo", "one\n\ntwo", {}},
      {"pre block", "<pre>one\n\n  \ntwo</pre>", "one\n\ntwo", {}},
      {"Unicode trimming", "<p>\u3000x\u00A0</p><p>\u2028</p>", "x", {}},
      {"byte-order mark inside text is no white space", "<p>\uFEFFx</p>", "\uFEFFx", {}},
      {"comments, doctype and instructions hold no text",
       "<!DOCTYPE html><!-- note --><p>x<!-- c -->y</p><?pi data?>", "x\ny", {}},
      {"title counts", "<title>T</title><p>b</p>", "T\nb", {}},
      {"entities", "<p>a &amp; b &lt;c&gt; &hellip; &nbsp;d</p>", "a & b <c> \u2026 \u00A0d", {}},
  });
}

// Marker and pair share one link text. Pieces inside a link join with nothing between them, except
// that a blank run between pieces becomes one space, or one line feed if it held one. No-break
// space is not such a blank. A link without a usable href, or with blank text, is plain text or
// nothing. Brackets inside the text are not escaped.
TEST(ExtractText, LinkTexts) {
  expect_cases({
      {"trimmed, inner breaks kept", "<a href=/s>  Big\n   Sale  </a>", "[LINK:Big\n   Sale]",
       {{"Big\n   Sale", "http://host/s"}}},
      {"pieces joined with nothing", "<a href=m>Read<br>more</a>", "[LINK:Readmore]",
       {{"Readmore", "http://host/dir/m"}}},
      {"blank between pieces is one blank", "<a href=x><b>Big</b>  <b>Sale</b></a>", "[LINK:Big Sale]",
       {{"Big Sale", "http://host/dir/x"}}},
      {"blanks holding a line feed are one line feed", "<a href=x><b>Big</b>\n   \n <b>Sale</b></a>",
       "[LINK:Big\nSale]", {{"Big\nSale", "http://host/dir/x"}}},
      {"blanks in pre are kept, then collapsed in the text",
       "<pre><a href=x><b>Big</b>\n \n <b>Sale</b></a></pre>", "[LINK:Big\n\n Sale]",
       {{"Big\n \n Sale", "http://host/dir/x"}}},
      {"no-break space is no ASCII blank", "<a href=x><b>A</b>&nbsp;<b>B</b></a>", "[LINK:A\u00A0B]",
       {{"A\u00A0B", "http://host/dir/x"}}},
      {"without href", "<a>Top</a>", "Top", {}},
      {"empty href", "<a href=\"\">Top</a>", "Top", {}},
      {"href without value", "<a href>Top</a>", "Top", {}},
      {"blank text", "<p>x</p><a href=/e> \n </a><p>y</p>", "x\ny", {}},
      {"marker after text", "<p>before <a href=/l>L</a> after</p>", "before\n[LINK:L]\nafter",
       {{"L", "http://host/l"}}},
      {"nothing escaped", "<a href=/b>a]b</a>", "[LINK:a]b]", {{"a]b", "http://host/b"}}},
      {"upper-case markup", "<A HREF=q>Q</A><IMG ALT=y>", "[LINK:Q]\n[IMG: y]", {{"Q", "http://host/dir/q"}}},
      {"entities in href", "<a href=\"?a=1&amp;b=2\">q</a>", "[LINK:q]",
       {{"q", "http://host/dir/page.html?a=1&b=2"}}},
      {"duplicate links keep their pairs", "<a href=/h>Home</a><a href=/h>Home</a>",
       "[LINK:Home]\n[LINK:Home]", {{"Home", "http://host/h"}, {"Home", "http://host/h"}}},
  });
}

// href resolution follows URL joining: parent steps, fragments, network paths that keep only the
// base's scheme, and absolute addresses left as they are.
TEST(ExtractText, RelativeAddresses) {
  expect_cases({
      {"relative", "<a href=intro.html>x</a>", "[LINK:x]", {{"x", "http://host/dir/intro.html"}}},
      {"parent", "<a href=../up.html>x</a>", "[LINK:x]", {{"x", "http://host/up.html"}}},
      {"fragment", "<a href=#top>x</a>", "[LINK:x]", {{"x", "http://host/dir/page.html#top"}}},
      {"network path", "<a href=//cdn/x.js>x</a>", "[LINK:x]", {{"x", "http://cdn/x.js"}}},
      {"absolute", "<a href=https://other/x>x</a>", "[LINK:x]", {{"x", "https://other/x"}}},
  });
}

// An empty or valueless alt still gives an image marker with an empty description. Frames, audio
// and video without alt read "No description". Everything inside a media element is dropped, even
// images and links, so those give no marker and no pair.
TEST(ExtractText, MediaMarkers) {
  expect_cases({
      {"alt", "<img src=l.png alt=Logo>", "[IMG: Logo]", {}},
      {"empty alt", "<img src=l.png alt=\"\">", "[IMG: ]", {}},
      {"alt without value", "<img src=l.png alt>", "[IMG: ]", {}},
      {"frame without alt", "<iframe src=f.html></iframe>", "[IFRAME: No description]", {}},
      {"audio", "<audio src=a.ogg>no audio here</audio>", "[AUDIO: No description]", {}},
      {"alt kept as written", "<img alt=\"a ] b\n c\">", "[IMG: a ] b\n c]", {}},
      {"marker between text", "<p>a<img alt=i>b</p>", "a\n[IMG: i]\nb", {}},
      {"media in media", "<video><img alt=poster>fallback</video>", "[VIDEO: No description]", {}},
      {"link in media", "<video><a href=/get>get it</a></video><p>x</p>", "[VIDEO: No description]\nx", {}},
  });
}

// When one link holds another, each gets a pair but only the outermost link shows a marker holding
// all the inner text. An outer link with no href leaves the inner marker visible. An inner link
// with blank text gets no pair.
TEST(ExtractText, NestedLinks) {
  expect_cases({
      {"link in link: both pairs, outer marker only",
       "<a href=/outer>Out <div><a href=/inner>In</a></div> end</a>", "[LINK:Out In end]",
       {{"Out In end", "http://host/outer"}, {"In", "http://host/inner"}}},
      {"outer without href leaves the inner marker",
       "<a name=n>Out <div><a href=/inner>In</a></div></a>", "Out\n[LINK:In]", {{"In", "http://host/inner"}}},
      {"inner textless link gets no pair", "<a href=/o>Out<div><a href=/i> </a></div></a>", "[LINK:Out]",
       {{"Out", "http://host/o"}}},
      // libxml2 closes an open a when the next one starts, as HTML parsers do;
      // a parser that nested them would give one marker holding "xyz".
      {"a start tag closes the open link", "<a href=/1>x<a href=/2>y</a>z</a>", "[LINK:x]\n[LINK:y]\nz",
       {{"x", "http://host/1"}, {"y", "http://host/2"}}},
  });
}

// Markup inside script and style is never parsed as tags, so it yields no marker or pair, even
// when the script sits inside a link.
TEST(ExtractText, ScriptsAndStylesNeverReachTheText) {
  expect_cases({
      {"markup in script and style",
       "<p>a</p><script>document.write(\"<a href='/x'>bad</a><img alt=q>\")</script>"
       "<style>/*<a href=y>z</a>*/</style><p>b</p>",
       "a\nb", {}},
      {"script in a link", "<a href=/l>go<script>x()</script></a>", "[LINK:go]", {{"go", "http://host/l"}}},
  });
}

// Ruby annotations and template contents are strings of their own kind to the
// reference reader and give no text; markers inside them still do.
TEST(ExtractText, RubyAndTemplateStringsGiveNoText) {
  // Ruby annotation text and template contents are dropped, but an image inside a template still
  // gives its marker. A link holding ruby keeps only the base text.
  expect_cases({
      {"ruby", "<ruby>\u6F22<rp>(</rp><rt>kan</rt><rp>)</rp></ruby>", "\u6F22", {}},
      {"template", "<template><p>t</p><img alt=i></template><p>x</p>", "[IMG: i]\nx", {}},
      {"link text without ruby", "<a href=/r><ruby>\u6F22<rt>kan</rt></ruby></a>", "[LINK:\u6F22]",
       {{"\u6F22", "http://host/r"}}},
  });
}

// Tags written to lead a reader of attributes astray: quoted values holding ">",
// names in any case, repeated attributes, bogus ones, script content ended by
// other end tags, comments and processing instructions that hold tags.
TEST(ExtractText, TagsWrittenToMisleadKeepTheirFirstHrefAndAlt) {
  // The first href and the first alt of a tag count, whatever their case. A quoted '>' does not
  // end the tag. Bogus attribute names are skipped. A script or style ends only at its own end
  // tag. Comments and processing instructions hide the tags inside them. An unended quoted href
  // drops the link. References are decoded inside attribute values.
  expect_cases({
      {"attributes",
       "<a title='x>y' HREF = \"/a?b=1\" class=c href=/no alt=\"A\" ALT=b>t</a>"
       "<img data-x=1 alt='has \"quotes\" and >' alt=two><a href>e</a><a href= >f</a>",
       "[LINK:t]\n[IMG: has \"quotes\" and >]\ne\nf", {{"t", "http://host/a?b=1"}}},
      {"bogus ones", "<a \"q\"=1 'r' =x href=/y <b>z</a><a =x href=/w/>v</a><p/x=1 / y>p</p>",
       "[LINK:z]\n[LINK:v]\np", {{"z", "http://host/y"}, {"v", "http://host/w/"}}},
      {"script ends",
       "<b><script></b><a class=c href=/1>s</a></script><a class=c href=/2>t</a>"
       "<script></x></y><a class=c href=/3>u</a><style></style x><a rel=r href=/4>w</a>",
       "[LINK:s]\n[LINK:t]", {{"s", "http://host/1"}, {"t", "http://host/2"}}},
      {"tokens",
       "<!-- <a href=/c> --><?pi <a href=/d>?><!DOCTYPE html><a c href=/e>d</a>"
       "</p <a href=/f>><a\thref=/g\nalt=h\rtitle=i>g</a><a href=\"/unended",
       "?>\n[LINK:d]\n>\n[LINK:g]", {{"d", "http://host/e"}, {"g", "http://host/g"}}},
      {"references", "<a title=&quot; href=&amp;x&nbsp&copy alt=&#128;>r</a><img alt=\"&AMP;&#0;\">",
       "[LINK:r]\n[IMG: &\uFFFD]", {{"r", "http://host/dir/&x\u00A0\u00A9"}}},
  });
}

// Markup that versions of libxml2 read apart reads one way, the way the browser
// has always read it, on any version.
TEST(ExtractText, MarkupVersionsReadApart) {
  // Stray end tags, content after the end of html, and misplaced html, head or body tags keep
  // their text. Title and textarea contents, and xmp, noframes, noembed and plaintext, are read as
  // markup. Embed and source are empty. Carriage returns survive in the text.
  expect_cases({
      {"an end tag first", "</v>i", "i", {}},
      {"after the end of html", "<p>x</html>y<b>z</html>w", "x\ny\nz\nw", {}},
      {"html, head and body out of place", "w<html></html>l<html/>x", "wlx", {}},
      {"tags in a title", "<title>a <b>x</b></title><p>c", "a\nx\nc", {}},
      {"tags in a text area", "<textarea>q  <i>z</i></textarea>", "q\nz", {}},
      {"markup in elements some read as raw text",
       "<p>a<xmp>b &amp; <i>c</i></xmp><noframes><b>f</b></noframes><noembed>e</noembed><plaintext><b>p</b>",
       "a\nb &\nc\nf\ne\np", {}},
      {"elements some read as empty", "<a href=e><embed><a href=f>a</a>", "[LINK:a]",
       {{"a", "http://host/dir/e"}, {"a", "http://host/dir/f"}}},
      {"sources", "<picture><source srcset=s><img alt=two></picture>", "[IMG: two]", {}},
      {"a script's content", "<script></b>c<!--<script>x</script>y-->z</script>w", "y-->zw", {}},
      {"line ends", "<p>a\r\nb\rc</p>", "a\r\nb\rc", {}},
  });
}

TEST(ExtractText, CharacterFixes) {
  // The NUL is appended as a char because a string built from a literal would end at it.
  const std::string nul = std::string("<p>a") + '\0' + "b</p><p>after</p>";
  // A NUL byte and references to no character become U+FFFD. References in the 128–159 range map
  // through windows-1252, and undefined ones keep their code. A few names are read without a
  // semicolon, but not when letters or digits run on after them.
  expect_cases({
      {"NUL", nul, "a\uFFFDb\nafter", {}},
      {"byte-order mark before text", "\uFEFFHello", "\uFEFFHello", {}},
      {"byte-order mark before markup", "\uFEFF<!DOCTYPE html><p>x</p>", "\uFEFF\nx", {}},
      {"byte-order mark and line feed", "\uFEFF\n<html><body>x</body></html>", "\uFEFF\nx", {}},
      {"windows-1252 references", "<p>&#150;&#x96;&#128;&#x9F;&#153</p>", "\u2013\u2013\u20AC\u0178\u2122", {}},
      {"undefined windows-1252 bytes", "<p>a&#129;b&#x9D;c</p>", "a\u0081b\u009Dc", {}},
      {"references to no character", "<p>a&#0;b&#xD800;c&#x110000;d&#99999999999;e</p>",
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe", {}},
      {"ordinary references", "<p>&#233;&#x263A;&#65;</p>", "\u00E9\u263AA", {}},
      {"references in attributes", "<img alt=\"a&#150;b\"><a href=\"/&#150;\">t</a>", "[IMG: a\u2013b]\n[LINK:t]",
       {{"t", "http://host/\u2013"}}},
      {"names read without semicolon", "<p>a&nbsp b &amp c &copy 2020 &AMP; &COPY</p>",
       "a\u00A0 b & c \u00A9 2020 & \u00A9", {}},
      {"names going on are no references", "<p>&copy2020 &amp-x &nbsp.y</p>", "&copy2020 &amp-x &nbsp.y", {}},
      {"names without semicolon in attributes", "<img alt=\"a&nbsp;b&copy=1&lt\">", "[IMG: a\u00A0b\u00A9=1<]", {}},
  });
}

TEST(ExtractText, InvalidBytesDecodedFirst) {
  // Invalid UTF-8 is replaced before extraction, so extract_text only ever sees valid text. The
  // truncated sequence in the href comes out as U+FFFD in the joined address.
  const PageText page = extract_text(decode_utf8_replace("a\xFF" "b<p>\xC3</p><a href=/\xE2\x82>l</a>"), kBase);
  EXPECT_EQ(page.text, "a\uFFFDb\n\uFFFD\n[LINK:l]");
  EXPECT_EQ(page.links, (LinkData{{"l", "http://host/\uFFFD"}}));
}

// One address that urljoin rejects costs that link its pair and marker, and
// nothing else on the page.
TEST(ExtractText, RejectedAddressLeavesItsTextPlain) {
  // When urljoin rejects an href, that link falls back to plain text and loses its pair. The rest
  // of the page is unaffected, and a bad outer link lets the inner marker show.
  expect_cases({
      {"unbalanced bracket", "<p>text</p><a href=\"http://[::1\">bad</a>", "text\nbad", {}},
      {"textless link with a bad address", "<a href=\"http://[::1\"></a><p>still shown</p>", "still shown", {}},
      {"good link before a bad one", "<a href=/fine>ok</a><a href=\"http://a]/\">bad</a>", "[LINK:ok]\nbad",
       {{"ok", "http://host/fine"}}},
      {"bracketed host that is no address", "<a href=\"http://[foo]/x\">x</a><a href=/y>y</a>", "x\n[LINK:y]",
       {{"y", "http://host/y"}}},
      {"bad outer link shows the inner marker",
       "<a href=\"http://[::1\">Out <div><a href=/in>In</a></div></a>", "Out\n[LINK:In]", {{"In", "http://host/in"}}},
      {"bad inner link stays inside the outer marker",
       "<a href=/o>Out <div><a href=\"http://[x\">In</a></div></a>", "[LINK:Out In]", {{"Out In", "http://host/o"}}},
  });
}

// Only the first href and alt of a tag crowded with attributes are read, and
// they are the ones that count.
TEST(ExtractText, TagsCrowdedWithAttributes) {
  std::string many;
  // Each of the 5000 attributes holds a quoted '>', so a reader that ended the tag at the first
  // '>' would spill attribute text onto the page or miss the real href and alt placed after them.
  for (int i = 0; i < 5000; ++i) many += " data-" + std::to_string(i) + "='>'";
  expect_cases({
      {"picture", "<img" + many + " alt=\"a > b\" alt=no>", "[IMG: a > b]", {}},
      {"link", "<a" + many + " href=/first" + many + " href=/second>go</a>", "[LINK:go]", {{"go", "http://host/first"}}},
      {"script", "<script" + many + ">var a = '<b>x</b>';</script><p>after</p>", "after", {}},
  });
}

TEST(ExtractText, StopsWhenAsked) {
  std::stop_source stop;
  // Stop is requested before the call, so extract_text throws ExtractionStopped on a page with
  // content. The empty page returns at once without checking the token.
  stop.request_stop();
  EXPECT_THROW(extract_text(repeat("<p><a href=x>y</a></p>", 1000), kBase, stop.get_token()), ExtractionStopped);
  // Nothing to read, nothing to stop.
  EXPECT_EQ(extract_text("", kBase, stop.get_token()).text, "");
  // A token that is never used changes nothing.
  EXPECT_EQ(extract_text("<p>x</p>", kBase, std::stop_source().get_token()).text, "x");
}

TEST(ExtractText, DeepNestingNeitherCrashesNorStalls) {
  constexpr std::size_t depth = 300000;
  {
    constexpr std::size_t million = 1'000'000;
    // A million nested divs must give the one word without exhausting the stack.
    const PageText page = extract_text(repeat("<div>", million) + "deep" + repeat("</div>", million), kBase);
    EXPECT_EQ(page.text, "deep");
  }
  {
    // Unclosed span and b tags are 300,000 open elements with no end tags at all.
    const PageText page = extract_text(repeat("<span><b>", depth / 2) + "deep", kBase);
    EXPECT_EQ(page.text, "deep");
  }
  {
    // Each start tag closes the open link, so these are siblings.
    const PageText page = extract_text(repeat("<a href=x>t", depth), kBase);
    EXPECT_EQ(page.links.size(), depth);
    // Each sibling marker is "[LINK:t]\n", 9 bytes, and the last line has no line feed: 300,000 ×
    // 9 − 1 bytes.
    EXPECT_EQ(page.text.size(), depth * std::string("[LINK:t]\n").size() - 1);
  }
  {
    // Links nested through blocks: every one gets a pair, only the outermost shows.
    const PageText page = extract_text(repeat("<a href=x><div>", depth / 2) + "deep", kBase);
    // Only the outermost of the 150,000 nested links shows a marker, yet there is one pair per
    // link. The innermost link, closed last, comes last with the word as its text.
    EXPECT_EQ(page.text, "[LINK:deep]");
    ASSERT_EQ(page.links.size(), depth / 2);
    EXPECT_EQ(page.links.back(), (LinkPair{"deep", "http://host/dir/x"}));
  }
  {
    // Every one of these links holds only line feeds, so none has text: no marker, no pair and an
    // empty page.
    const PageText page = extract_text(repeat("<a href=x><div>\n", depth / 2), kBase);
    EXPECT_EQ(page.text, "");
    EXPECT_TRUE(page.links.empty());
  }
}

TEST(ExtractText, NestedLinksHoldTextInProportionToThePage) {
  // Each of these links holds the text of every link inside it: 20,000 deep,
  // the pairs alone would take about 200 MB.
  constexpr std::size_t depth = 20000;
  // Each repeat is 17 bytes, so the page is 340,000 bytes and the outermost text is 20,000 × 4 =
  // 80,000 bytes.
  const std::string html = repeat("<a href=x>word<b>", depth);
  const PageText page = extract_text(html, kBase);
  ASSERT_FALSE(page.links.empty());
  const LinkPair& outermost = page.links.front();
  EXPECT_EQ(outermost.text, repeat("word", depth));
  EXPECT_EQ(page.text, "[LINK:" + outermost.text + "]");
  std::size_t held = 0;
  for (const LinkPair& pair : page.links) held += pair.text.size();
  // All pairs together may hold no more than the outermost text, plus the page size, plus 64 KiB
  // of slack. Inner links therefore cannot each keep their full text.
  EXPECT_LE(held, outermost.text.size() + html.size() + (64 << 10));
  // Links nested a few deep, as real pages nest them, keep every pair.
  const PageText few = extract_text(repeat("<a href=x>word<b>", 40), kBase);
  // At a depth of 40 no pair may be dropped or cut.
  EXPECT_EQ(few.links.size(), 40u);
}

// collapse_blank_lines turns every run of two or more line feeds separated only by blanks into
// exactly two line feeds. Blanks here include CR and Unicode spaces. A line with anything else on
// it, even a no-break space before text, ends the run. Leading spaces of the next line stay.
TEST(CollapseBlankLines, MatchesTheBlankLinePattern) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a\nb", "a\nb"},
      {"a\n\nb", "a\n\nb"},
      {"a\n\n\n\nb", "a\n\nb"},
      {"a\n \t\n  b", "a\n\n  b"},
      {"a\n  b", "a\n  b"},
      {"a\n \n \n", "a\n\n"},
      {"a\n\r\nb", "a\n\nb"},
      {"a\n\u3000\u2028\nb", "a\n\nb"},
      {"a\n\u00A0b\n\n\nc", "a\n\u00A0b\n\nc"},
      {"\n", "\n"},
      {"x\n\n\ny\n \n\n z", "x\n\ny\n\n z"},
      {"a\n\u00E9\nb", "a\n\u00E9\nb"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(collapse_blank_lines(text), expected);
  }
}

// The real pages come out exactly as the reference reader made them.
TEST(ExtractText, FixturePagesMatchExactly) {
  const auto names = test::fixture_names();
  // fixture_names can skip the test when the saved pages are absent; IsSkipped turns that into an
  // early return rather than a failed count.
  if (IsSkipped()) return;
  ASSERT_EQ(names.size(), 11u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const test::PageFixture fixture = test::load_fixture(name);
    // The saved HTML is decoded with replacement first, as in the invalid-bytes test, and must
    // match the stored text and pairs exactly.
    const PageText page = extract_text(decode_utf8_replace(fixture.html), fixture.base_url);
    EXPECT_EQ(page.text, fixture.text);
    EXPECT_EQ(page.links, fixture.link_data);
  }
}

// Each page load extracts on its own thread, so extractions overlap.
TEST(ExtractText, ExtractionsOnSeveralThreadsAtOnce) {
  // Pages of its own, long enough that the extractions overlap, and the saved
  // pages when they are there; each must come out as it does on one thread.
  std::vector<std::pair<std::string, std::string>> pages = {
      {kBase, repeat("<h1>Title &amp; more</h1><p>See <a href='../up.html'>up</a> and <a href=/root>root</a>."
                      "<img src=x.png alt='a picture'></p>\n", 2'000)},
      {"http://other/", repeat("<ul><li>caf\u00E9 <b>bold</b><li><a href='?q=1#f'>query</a></ul>"
                               "<pre>  kept\n    as is</pre><script>var x = '<a href=/no>';</script>\n", 2'000)},
      {"https://third/a/b", repeat("<table><tr><td>\u4e2d\u6587<td><a href=c>\U0001F600 link</a></table>"
                                   "<video src=v.mp4></video><!-- <a href=/hidden> -->\n", 2'000)},
  };
  // Saved pages are added only when present, so this test runs either way.
  if (test::fixtures_available()) {
    for (const auto& name : test::fixture_names()) {
      const test::PageFixture fixture = test::load_fixture(name);
      pages.emplace_back(fixture.base_url, decode_utf8_replace(fixture.html));
    }
  }
  std::vector<PageText> alone;
  // The single-thread results, made before any thread starts, are the reference each thread must
  // reproduce.
  for (const auto& [base, html] : pages) alone.push_back(extract_text(html, base));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pages, &alone, &wrong, t] {
      for (std::size_t k = 0; k < pages.size(); ++k) {
        // Thread t starts at page t and wraps around, so the four threads begin on different pages
        // and their extractions overlap on different inputs.
        const std::size_t i = (k + static_cast<std::size_t>(t)) % pages.size();
        const PageText page = extract_text(pages[i].second, pages[i].first);
        // Mismatches go into an atomic counter that is checked once after every thread has joined.
        if (page.text != alone[i].text || page.links != alone[i].links) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // The pages of its own are read, not dropped alike by every thread.
  EXPECT_NE(alone[0].text.find("[LINK:up]"), std::string::npos);
  EXPECT_EQ(alone[0].links.front(), (LinkPair{"up", "http://host/up.html"}));
}

}  // namespace
}  // namespace velmora
