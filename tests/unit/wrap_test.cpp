// Tests of paragraph wrapping and of the wrapping of whole page texts.
#include "core/logic/wrap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/logic/unicode.h"
#include "tests/support/fixtures.h"

namespace velmora {
namespace {

// One paragraph, the width to wrap it at and the lines expected back; the width counts code
// points, so five CJK characters or two emoji fill a width of five or two.
struct WrapCase {
  std::string text;
  int width;
  std::vector<std::string> lines;
};

// Expected lines are those of Python's textwrap.wrap(text, width), the
// behaviour the page text has always been wrapped with.
TEST(WrapParagraph, MatchesReferenceWrapping) {
  // Tabs expand to columns of eight before wrapping: in "ab\rcd\tx" the carriage return turns into
  // a space and restarts the columns, so "cd" sits at columns 0 and 1 and the tab adds six spaces
  // up to column 8. A blank before an over-long chunk that gets no room on its line stays, so
  // "abcd " keeps its space.
  const std::vector<WrapCase> cases = {
      {"", 80, {}},
      {"   ", 80, {}},
      {"Hello there -- you goof-ball, use the -b option!", 10, {"Hello", "there --", "you goof-", "ball, use", "the -b", "option!"}},
      {"Look, goof-ball -- use the -b option!", 80, {"Look, goof-ball -- use the -b option!"}},
      {"  leading spaces stay on the first line", 12, {"  leading", "spaces stay", "on the first", "line"}},
      {"a\tb\tc", 80, {"a       b       c"}},
      {"1234567\tx", 80, {"1234567 x"}},
      {"ab\rcd\tx", 80, {"ab cd      x"}},
      {"tab\there", 5, {"tab", "here"}},
      {"abcd xxxxxxxxxx", 5, {"abcd ", "xxxxx", "xxxxx"}},
      {"well-known self-evident", 12, {"well-known", "self-evident"}},
      {"a-b-c-d-e", 4, {"a-b-", "c-", "d-e"}},
      {"---------- dashes", 5, {"-----", "-----", "dashe", "s"}},
      {"xx-xx-xx-xx-xx-xx-xx-xx-xx-xx-", 7, {"xx-xx-", "xx-xx-", "xx-xx-", "xx-xx-", "xx-xx-"}},
      {"----------x", 4, {"----", "----", "--x"}},
      {"a--b", 2, {"a", "--", "b"}},
      {"word--word", 80, {"word--word"}},
      {"3-4 5-6", 2, {"3-", "4 ", "5-", "6"}},
      {"re-élan über-groß", 8, {"re-élan", "über-", "groß"}},
      {"1st-2nd", 4, {"1st-", "2nd"}},
      {"a\u00A0b\u00A0c d", 3, {"a\u00A0b", "\u00A0c", "d"}},
      {"a \u3000 b", 2, {"a", " b"}},
      {"x \u2028 y", 1, {"x", "y"}},
      {"one  two   three", 5, {"one", "two", "three"}},
      {"中文字符测试中文字符测试", 5, {"中文字符测", "试中文字符", "测试"}},
      {"😀😀😀 e\u0301", 2, {"😀😀", "😀", "e\u0301"}},
      {"aaaaaaaaaaaaaaaaaaaaaaaaa", 10, {"aaaaaaaaaa", "aaaaaaaaaa", "aaaaa"}},
      {"trailing   ", 80, {"trailing"}},
      {"\x0b""\x0c""", 80, {}},
      {"under_score-word", 8, {"under_sc", "ore-word"}},
      {"²-foo bar", 3, {"²-f", "oo", "bar"}},
      // A run of blanks from tabs is broken like any chunk, inside a tab too;
      // a carriage return starts the tab columns anew.
      {"\t\t\t\tx", 10, {"  x"}},
      {"  \t  \t word", 3, {"  w", "ord"}},
      {"x\r\ty", 80, {"x         y"}},
      {"\t-a-b", 80, {"        -a-b"}},
      {"word\t--\tword", 5, {"word", "--", "word"}},
      // An over-long chunk fills the rest of the line, wherever its hyphens are.
      {"ab cdefghij", 5, {"ab cd", "efghi", "j"}},
      {"well-known-words", 8, {"well-", "known-", "words"}},
      {"a wellknown-word", 8, {"a wellkn", "own-word"}},
  };
  for (const auto& c : cases) {
    // Each case runs under one EXPECT, so the trace is what names the failing text and width.
    SCOPED_TRACE("width " + std::to_string(c.width) + ": \"" + c.text + "\"");
    EXPECT_EQ(wrap_paragraph(c.text, c.width), c.lines);
  }
}

// Bytes that are not UTF-8 read as U+FFFD, one per maximal invalid sequence.
TEST(WrapParagraph, InvalidBytesReadAsReplacementCharacters) {
  EXPECT_EQ(wrap_paragraph("a\xFF" "b \xE2\x82 c", 2), (std::vector<std::string>{"a\uFFFD", "b", "\uFFFD", "c"}));
  // "\xED\xA0\x80" would encode a surrogate, so no prefix of it is valid and each of its three
  // bytes becomes its own U+FFFD; the lone "\xC3" gives one.
  EXPECT_EQ(format_text("\xC3\n\xED\xA0\x80", 80), "\uFFFD\n\uFFFD\uFFFD\uFFFD");
}

TEST(WrapParagraph, RejectsWidthBelowOne) {
  EXPECT_THROW(wrap_paragraph("text", 0), std::invalid_argument);
  // Empty text with width -1 still throws, so the width is checked before any text is looked at.
  EXPECT_THROW(format_text("", -1), std::invalid_argument);
}

TEST(FormatText, WrapsEachParagraphOnItsOwn) {
  const std::string first =
      "Every paragraph of the page text is wrapped on its own, so a long paragraph becomes "
      "several lines while a short paragraph keeps its single line.";
  // At 144 code points the first paragraph is sure to need two lines at width 80.
  ASSERT_EQ(count_code_points(first), 144u);
  std::string long_word;
  for (int i = 0; i < 9; ++i) long_word += "abcdefghij";
  // The whitespace-only paragraph becomes an empty line, the leading tab becomes eight spaces, and
  // the 90-letter word has no blank to break at.
  const std::string text = first + "\n\n   \n\tA tab at the start, then   three spaces inside.\n" +
                           "Short line.\n" + long_word;

  // The 90-letter word is cut after its 80th letter, leaving 10 for the last line.
  const std::string expected =
      "Every paragraph of the page text is wrapped on its own, so a long paragraph\n"
      "becomes several lines while a short paragraph keeps its single line.\n"
      "\n"
      "\n"
      "        A tab at the start, then   three spaces inside.\n"
      "Short line.\n" +
      long_word.substr(0, 80) + "\n" + long_word.substr(80);
  EXPECT_EQ(format_text(text, 80), expected);
}

TEST(FormatText, SplitsAtLineFeedsOnly) {
  // Only "\n" splits paragraphs; a "\r" before it is dropped, while "\r", "\v" and "\f" inside a
  // line become spaces. U+0085 and U+2028 stay as they are and split nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"\n", "\n"},
      {"end\n", "end\n"},
      {"one\n\ntwo", "one\n\ntwo"},
      {"crlf\r\nlines\r\n", "crlf\nlines\n"},
      {"cr\rinside", "cr inside"},
      {"vt\vff\fhere", "vt ff here"},
      {" \t \n  x", "\n  x"},
      {"next\u0085line\u2028sep", "next\u0085line\u2028sep"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(format_text(text, 80), expected);
  }
}

TEST(FormatText, LongWordIsBrokenWhereTheLineIsFull) {
  // 50 + 2 + 40 = 92 code points, with the only hyphen at index 50.
  const std::string word = std::string(50, 'x') + "-1" + std::string(40, 'y');
  EXPECT_EQ(format_text(word, 80), word.substr(0, 80) + "\n" + word.substr(80));
  // "see " takes 4 columns, so the first line gets 76 of the word's code points and the hyphen
  // plays no part.
  EXPECT_EQ(format_text("see " + word, 80), "see " + word.substr(0, 76) + "\n" + word.substr(76));
}

TEST(FormatText, MarkerLongerThanWidthIsBrokenLikeText) {
  // At 87 code points the marker gets no special treatment: its first 80 fill the line.
  const std::string marker = "[LINK:" + std::string(80, 'x') + "]";
  EXPECT_EQ(format_text(marker, 80), marker.substr(0, 80) + "\n" + marker.substr(80));
  // "[IMG: a picture of" is 18 code points, and adding " the" would make 22, past 20, so the
  // marker breaks at the space inside its brackets.
  EXPECT_EQ(format_text("[IMG: a picture of the harbour at dawn]", 20),
            "[IMG: a picture of\nthe harbour at dawn]");
}

TEST(FormatText, SavedPagesWrapAsRecorded) {
  for (const std::string& name : test::fixture_names()) {
    SCOPED_TRACE(name);
    const test::PageFixture page = test::load_fixture(name);
    // Each saved page's text must wrap at 80 to exactly the formatted text recorded with it.
    EXPECT_EQ(format_text(page.text, 80), page.formatted);
  }
}

}  // namespace
}  // namespace velmora
