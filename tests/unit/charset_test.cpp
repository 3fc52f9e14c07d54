// Tests of the Content-Type charset parameter and of decoding bodies by character set.
#include "core/logic/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/logic/unicode.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// Expected texts spell each replacement as R, so a case reads as how many replacements it expects,
// for example four R for a four-byte sequence that is refused byte by byte.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// content_type_charset must find the charset parameter only after a media type. It matches the
// name in any case and allows blanks around '=' and after the value. It removes quotes and
// backslash escapes. It skips parameters with no value, names that merely end in "charset", and a
// ";charset=" inside another parameter's quoted value. The first of two charset parameters wins.
// It gives nullopt when the value is empty, quoted or not, or when the string has no media type.
TEST(ContentTypeCharset, FindsTheParameter) {
  struct Case {
    std::string content_type;
    std::optional<std::string> charset;
  };
  const std::vector<Case> cases = {
      {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
      {"text/html;charset=utf-8", "utf-8"},
      {"text/html; CharSet=\"windows-1252\"", "windows-1252"},
      {"text/html; CHARSET=koi8-r ", "koi8-r"},
      {"text/html; charset = koi8-r", "koi8-r"},
      {"text/plain; format=flowed; charset=us-ascii", "us-ascii"},
      {"text/plain; title=\"a;charset=x\"; charset=latin1", "latin1"},
      {"text/plain; charset=\"ut\\f-8\"", "utf-8"},
      {"text/plain; mycharset=x; charset=y", "y"},
      {"text/plain; charset=utf-8; charset=latin1", "utf-8"},
      {"text/plain; flag; charset=latin1", "latin1"},
      {"text/html", std::nullopt},
      {"", std::nullopt},
      {"charset=utf-8", std::nullopt},
      {"text/html; charset=", std::nullopt},
      {"text/html; charset=\"\"", std::nullopt},
      {"text/html; format=flowed", std::nullopt},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the input on every failure inside the loop, so a failing row can be told
    // apart from the others in one table.
    SCOPED_TRACE(c.content_type);
    EXPECT_EQ(content_type_charset(c.content_type), c.charset);
  }
}

// decode_body converts a body to UTF-8 by the charset its Content-Type names, including stateful
// and multi-byte sets and NUL bytes. A missing or unknown charset, or a name carrying a "//"
// suffix, falls back to UTF-8 with bad bytes replaced. A sequence cut off at the end of the body
// becomes one replacement, and the converter must not read past the body.
TEST(DecodeBody, DecodesByTheNamedCharsetOrAsUtf8) {
  struct Case {
    const char* name;
    std::string body;
    std::string content_type;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"latin-1", "caf\xE9", "text/html; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"latin-1 alias", "caf\xE9", "text/html; charset=latin1", "caf\xC3\xA9"},
      {"windows-1252 euro", "\x80", "text/plain; charset=windows-1252", "\xE2\x82\xAC"},
      {"shift_jis", "\x82\xA0", "text/plain; charset=Shift_JIS", "\xE3\x81\x82"},
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "text/plain; charset=\"koi8-r\"",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"utf-16le", "h\0i\0"s, "text/plain; charset=utf-16le", "hi"},
      {"stateful iso-2022-jp", "\x1B$B$\"\x1B(B", "text/plain; charset=iso-2022-jp", "\xE3\x81\x82"},
      {"nul kept", "a\0b"s, "text/plain; charset=latin1", "a\0b"s},
      {"empty body", "", "text/plain; charset=latin1", ""},
      {"utf-8 named, invalid byte", "a\xFF" "b", "text/html; charset=UTF-8", "a" + R + "b"},
      {"utf8 alias", "\xC3\xA9", "text/html; charset=utf8", "\xC3\xA9"},
      {"no charset", "caf\xC3\xA9", "text/html", "caf\xC3\xA9"},
      {"no charset, invalid byte", "caf\xE9", "text/html", "caf" + R},
      {"no content type", "\xE9", "", R},
      {"unknown charset", "caf\xC3\xA9", "text/html; charset=x-no-such-set", "caf\xC3\xA9"},
      {"name with a conversion suffix", "\xE9", "text/html; charset=\"latin1//TRANSLIT\"", R},
      {"ascii with a high byte", "a\xE9" "b", "text/plain; charset=us-ascii", "a" + R + "b"},
      {"multibyte cut off at the end", "x\x82", "text/plain; charset=shift_jis", "x" + R},
      // The converter takes the shift-out byte and only then reports it: nothing is
      // left to step over, and nothing past the body may be read.
      {"iso-2022-cn-ext ending in shift-out", "a\x0e", "text/html; charset=ISO-2022-CN-EXT", "a" + R},
      {"iso-2022-cn-ext, shift-out alone", "\x0e", "text/html; charset=iso-2022-cn-ext", R},
      // Names that glibc folds into its UTF-8 converter, which passes F4 90 80 80.
      {"utf-8+", "\xF4\x90\x80\x80", "text/html; charset=utf-8+", R + R + R + R},
      {"UTF8+", "a\xF4\x90\x80\x80", "text/html; charset=UTF8+", "a" + R + R + R + R},
      {"utf-8'", "\xF4\x90\x80\x80", "text/html; charset=utf-8'", R + R + R + R},
      {"utf-8#", "\xED\xA0\x80", "text/html; charset=utf-8#", R + R + R},
      {"glibc's other name for utf-8", "\xF4\x90\x80\x80", "text/html; charset=ISO-IR-193",
       R + R + R + R},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_body(c.body, c.content_type), c.text);
  }
}

// decode_charset gives nullopt rather than falling back when the name is empty, unknown, or holds
// a '/', a blank, a line feed or an embedded NUL. The "s" literals keep that NUL inside the name.
TEST(DecodeCharset, RefusesUnknownAndMalformedNames) {
  for (const std::string& name : {""s, "x-no-such-set"s, "latin1/x"s, "utf-8//IGNORE"s, "a b"s,
                                 "latin1\n"s, "latin1\0x"s}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(decode_charset("abc", name), std::nullopt);
  }
  // This is the positive control: a known name, written in upper case, decodes the same three
  // bytes.
  EXPECT_EQ(decode_charset("abc", "US-ASCII"), "abc");
}

// Each of the 100,000 input bytes becomes the two bytes appended in the loop, giving 200,000 bytes
// of text. A decoder that kept only the first buffer's worth of output would fail the comparison.
TEST(DecodeCharset, LargeBodyCrossesTheBufferSize) {
  std::string body(100'000, '\xE9');
  std::string expected;
  for (int i = 0; i < 100'000; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(decode_charset(body, "latin1"), expected);
}

// Whatever the bytes and whichever converter decodes them, the text is UTF-8.
TEST(DecodeCharset, GivesUtf8ForAnyBytes) {
  // The fixed seed makes every run draw the same bodies, so a failure reproduces exactly.
  std::mt19937 random(9);
  std::uniform_int_distribution<int> byte(0, 255);
  // The lengths include 0, so the empty body is tried against every charset.
  std::uniform_int_distribution<std::size_t> length(0, 64);
  for (const char* charset : {"utf-8", "utf-8+", "ISO-IR-193", "utf-16", "utf-16le", "utf-32",
                              "ucs-2", "iso-2022-cn-ext", "iso-2022-jp", "shift_jis", "gb18030",
                              "big5", "euc-kr", "utf-7"}) {
    SCOPED_TRACE(charset);
    // 300 rounds for each of the 14 charsets make 4,200 bodies, half of them ending in the
    // appended shift-out byte.
    for (int round = 0; round < 300; ++round) {
      std::string bytes(length(random), '\0');
      for (char& c : bytes) c = static_cast<char>(byte(random));
      // A body that ends in a shift-out byte half of the time.
      if (round % 2 == 0) bytes += '\x0e';
      const std::optional<std::string> text = decode_charset(bytes, charset);
      // ASSERT rather than EXPECT stops at the first bad body instead of reporting hundreds of
      // failures.
      ASSERT_TRUE(text.has_value());
      // The check counts on decode_utf8_replace returning valid UTF-8 unchanged: any byte it had
      // to replace makes the two strings differ.
      ASSERT_EQ(decode_utf8_replace(*text), *text);
    }
  }
}

// The text is bounded whatever the charset makes of the body, the converter giving up
// once past the bound rather than at the end.
TEST(DecodeBody, TextPastTheBoundIsRefused) {
  const std::string tscii(1000, '\x87');  // each byte three Tamil characters, 9 bytes
  const std::string invalid(1000, '\xFF');  // each byte a U+FFFD, 3 bytes
  // The third argument bounds the text in bytes. 1000 bytes at 9 output bytes each come to exactly
  // 9000, so 9000 passes and 8999 throws ViewTooLarge.
  EXPECT_EQ(decode_body(tscii, "text/plain; charset=TSCII", 9000).size(), 9000u);
  EXPECT_THROW(decode_body(tscii, "text/plain; charset=TSCII", 8999), ViewTooLarge);
  // Without a charset the body is read as UTF-8: 1000 replacements of 3 bytes make 3000. As latin1
  // each byte becomes 2 bytes instead, giving 2000, so 1999 throws.
  EXPECT_EQ(decode_body(invalid, "text/plain", 3000).size(), 3000u);
  EXPECT_THROW(decode_body(invalid, "text/plain", 2999), ViewTooLarge);
  EXPECT_THROW(decode_body(invalid, "text/plain; charset=latin1", 1999), ViewTooLarge);
}

}  // namespace
}  // namespace velmora
