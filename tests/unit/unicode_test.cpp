// Tests of UTF-8 decoding with replacement, code point conversion and the
// Unicode white-space, word, line and character-class helpers.
#include "core/logic/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

using namespace std::string_literals;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

std::string hex(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
    out += ' ';
  }
  return out;
}

// The text's code points as next_code_point reads them one after another.
std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(next_code_point(utf8, i));
  return out;
}

TEST(DecodeUtf8Replace, ReplacesEachMaximalInvalidSubpart) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {""s, ""s},
      {"plain ascii"s, "plain ascii"s},
      {"nul\0inside"s, "nul\0inside"s},
      {"\xEF\xBB\xBF" "bom"s, "\xEF\xBB\xBF" "bom"s},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"s, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"s},
      {"\xF4\x8F\xBF\xBF\xED\x9F\xBF"s, "\xF4\x8F\xBF\xBF\xED\x9F\xBF"s},  // U+10FFFF, U+D7FF
      {"\xE0\x80"s, R + R},                                   // overlong
      {"\xC0\xAF"s, R + R},                                   // overlong
      {"\xF0\x80\x80\x80"s, R + R + R + R},                   // overlong
      {"\xED\xA0\x80"s, R + R + R},                           // surrogate
      {"\xF4\x90\x80\x80"s, R + R + R + R},                   // beyond U+10FFFF
      {"\xF0\x9F\x98" "a"s, R + "a"},                         // truncated, then text
      {"end\xE2\x82"s, "end" + R},                            // truncated at the end
      {"\xF5\xFF\xC0\xC1"s, R + R + R + R},                   // never valid
      {"\x80\xBF"s, R + R},                                   // stray continuations
      {"\xC3\xC3\xA9"s, R + "\xC3\xA9"},                      // lead without continuation
      {"eight..!\xFF"s, "eight..!" + R},                      // after a whole ASCII block
      {"0123456789abcdef\xC3"s, "0123456789abcdef" + R},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(hex(bytes));
    EXPECT_EQ(decode_utf8_replace(bytes), expected);
  }
}

// Plain text is passed over in blocks: every sequence reads the same wherever
// it falls against their edges, among ASCII and among multi-byte characters.
TEST(DecodeUtf8Replace, SameAtEveryOffset) {
  const std::vector<std::pair<std::string, std::string>> sequences = {
      {"\xC3\xA9"s, "\xC3\xA9"s},         {"\xE2\x82\xAC"s, "\xE2\x82\xAC"s},
      {"\xF0\x9F\x98\x80"s, "\xF0\x9F\x98\x80"s}, {"\xFF"s, R},
      {"\xE0\x80"s, R + R},                {"\xED\xA0\x80"s, R + R + R},
      {"\xF0\x9F\x98"s, R},                {"\xF4\x90\x80\x80"s, R + R + R + R},
      {"\xC3"s, R},                         {"\x80"s, R},
  };
  for (const std::string& filler : {"a"s, "\xD0\x96"s}) {
    for (const auto& [sequence, expected] : sequences) {
      for (std::size_t before = 0; before < 40; ++before) {
        std::string prefix, suffix = "z";
        for (std::size_t i = 0; i < before; ++i) prefix += filler;
        for (std::size_t i = 0; i < before / 2; ++i) suffix += filler;
        SCOPED_TRACE(hex(sequence) + "after " + std::to_string(before) + " x " + hex(filler));
        ASSERT_EQ(decode_utf8_replace(prefix + sequence + suffix), prefix + expected + suffix);
        // Cut off by the end of the input as well.
        ASSERT_EQ(decode_utf8_replace(prefix + sequence), prefix + expected);
      }
    }
  }
}

TEST(CodePoints, ConvertBothWays) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u32string points = U"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(code_points(text), points);
  EXPECT_EQ(to_utf8(points), text);
  EXPECT_EQ(count_code_points(text), 4u);
  EXPECT_EQ(count_code_points(""), 0u);

  std::string out;
  append_utf8(out, char32_t{0xD800});  // a lone surrogate has no encoding
  append_utf8(out, char32_t{0x110000});
  EXPECT_EQ(out, R + R);
  EXPECT_EQ(code_points("x\xFFy"), U"x\uFFFDy");
}

TEST(UnicodeSpace, FollowsUnicodeWhiteSpace) {
  const std::vector<std::pair<char32_t, bool>> cases = {
      {U' ', true},     {U'\t', true},    {U'\n', true},    {0x0B, true},     {0x0C, true},
      {U'\r', true},    {0x1C, true},     {0x1F, true},     {0x85, true},     {0xA0, true},
      {0x1680, true},   {0x2000, true},   {0x200A, true},   {0x2028, true},   {0x2029, true},
      {0x202F, true},   {0x205F, true},   {0x3000, true},   {0x08, false},    {0x1B, false},
      {U'a', false},    {0x200B, false},  {0x180E, false},  {0xFEFF, false},  {0x2060, false},
  };
  for (const auto& [c, space] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(is_unicode_space(c), space);
  }
}

TEST(UnicodeSpace, StripsBothEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"   ", ""},
      {" \t x \n", "x"},
      {"\u00A0\u3000mid dle\u2029", "mid dle"},
      {"\u200Bzero\u200B", "\u200Bzero\u200B"},
      {"\x1C\x1F" "x\u0085", "x"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(strip_unicode_space(text), expected);
  }
}

TEST(Counts, WordsAreRunsOfNonSpace) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},         {"   ", 0},          {"one", 1},
      {" two  words ", 2},                  {"a\u00A0b", 2},
      {"a\u200Bb", 1}, {"x\u3000y\u2009z", 3}, {"a\x1F" "b", 2},
      {"tab\tand\nline", 3},                {"\uFEFFbom", 1},
  };
  for (const auto& [text, words] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(count_lines_and_words(text).words, words);
  }
}

TEST(Counts, LinesAsSplitlines) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},          {"a", 1},           {"a\n", 1},          {"a\n\n", 2},
      {"\n", 1},        {"\r\n", 1},        {"a\rb", 2},         {"a\r\nb", 2},
      {"a\n\rb", 3},    {"x\vy\fz", 3},     {"\x1C\x1D\x1E", 3}, {"a\x1F" "b", 1},
      {"a\u0085b", 2},  {"a\u2028b\u2029", 2}, {"one\ntwo\nthree", 3},
  };
  for (const auto& [text, lines] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(count_lines_and_words(text).lines, lines);
  }
}

TEST(CharacterClasses, WordAndDecimal) {
  struct Case {
    char32_t c;
    bool word;
    bool decimal;
  };
  const std::vector<Case> cases = {
      {U'a', true, false},     {U'Z', true, false},      {U'_', true, false},
      {U'7', true, true},      {U'-', false, false},     {U' ', false, false},
      {U'.', false, false},    {0xE9, true, false},      {0xB2, true, false},   // superscript two
      {0x0663, true, true},    {0x216B, true, false},    {0x4E2D, true, false},  // Arabic-Indic three, Roman twelve
      {0x0301, false, false},  {0x1F600, false, false},  {0x1D7CE, true, true},  // combining acute, emoji, math digit
      {0xA0, false, false},    {0x10FFFF, false, false}, {0x20000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_word_char(c.c), c.word);
    EXPECT_EQ(is_decimal_digit(c.c), c.decimal);
  }
}

}  // namespace
}  // namespace velmora
