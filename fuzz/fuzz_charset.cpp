// Body decoding with a Content-Type taken from the input (its first line; the body is the
// rest): whatever the bytes and the character set, the text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/logic/charset.h"
#include "core/logic/unicode.h"
#include "fuzz/fuzz_support.h"

using namespace velmora;
using namespace velmora::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [content_type, body] = split_at_line_feed(as_text(data, size));
  const std::string text = decode_body(body, content_type);
  require(is_utf8(text), "decode_body gives UTF-8");

  const std::string repaired = decode_utf8_replace(body);
  require(is_utf8(repaired), "decode_utf8_replace gives UTF-8");
  require(!is_utf8(body) || repaired == body, "valid UTF-8 passes unchanged");
  std::string reread;
  for (std::size_t i = 0; i < body.size();) append_utf8(reread, next_code_point(body, i));
  require(repaired == reread, "one U+FFFD per maximal invalid subsequence, as the code point reader reads it");
  if (!content_type_charset(content_type)) {
    require(text == repaired, "a body whose Content-Type names no charset is read as UTF-8");
  }
  return 0;
}
