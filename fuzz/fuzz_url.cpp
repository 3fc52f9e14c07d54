// Addresses: joining (the base is the first line, the link the rest), requoting,
// normalising what was typed, and the form encoding of a search query.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/logic/url.h"
#include "fuzz/fuzz_support.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// Accepts ASCII digits and both cases of a to f, and nothing else.
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that passed is_hex: OR-ing 0x20 turns 'A' to 'F' into 'a' to 'f', so 'B'
// gives 11, while digits just subtract '0'.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Every % must have two hex digits after it. For "%4" at the end, i + 2 equals the size and the
// text fails. "%41" passes.
bool escapes_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2]))) {
      return false;
    }
  }
  return true;
}

// True when every byte is an ASCII letter or digit or one of allowed_marks; any byte of 0x80 or
// above fails, and empty text passes.
bool only(std::string_view text, std::string_view allowed_marks) {
  for (char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && allowed_marks.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Space plus the controls from tab to carriage return: tab, line feed, vertical tab, form feed and
// carriage return.
bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void check_join(std::string_view base, std::string_view link) {
  try {
    const std::string joined = urljoin(base, link);
    // The UTF-8 contract is checked only when both base and link are UTF-8; other input must
    // simply not break any contract.
    if (is_utf8(base) && is_utf8(link)) require(is_utf8(joined), "urljoin of UTF-8 gives UTF-8");
  } catch (const std::invalid_argument&) {
    // Brackets that do not pair up, or a host that is not an address: refused by contract.
  }
}

void check_typed(std::string_view typed) {
  const std::string address = normalize_typed_address(typed);
  bool all_blank = true;
  for (char c : typed) all_blank = all_blank && blank(c);
  // Empty input counts as all blank, so it too must give an empty address.
  require(address.empty() == all_blank, "only blank input gives nothing to load");
  if (address.empty()) return;
  require(has_http_scheme(address), "a typed address loads over http or https");
  require(only(address, "-._~:/?#[]@!$&'()*+,;=%"), "a typed address is escaped to printable ASCII");
  require(escapes_valid(address), "every % of a typed address starts an escape");
}

void check_query(std::string_view query) {
  const std::string encoded = quote_plus(query);
  require(only(encoded, "-._~%+"), "a query is encoded to letters, digits and -._~%+");
  std::string decoded;
  // Undoes the form encoding by hand: + becomes a space and %XY becomes the byte XY, so the round
  // trip must give back the query byte for byte.
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '+') {
      decoded += ' ';
    } else if (encoded[i] == '%') {
      require(i + 2 < encoded.size() && is_hex(encoded[i + 1]) && is_hex(encoded[i + 2]),
              "quote_plus writes whole escapes");
      decoded += static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
      i += 2;
    } else {
      decoded += encoded[i];
    }
  }
  require(decoded == query, "quote_plus loses nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = as_text(data, size);
  const auto [base, link] = split_at_line_feed(input);
  check_join(base, link);
  // Both orders, so each part of the input is tried both as base and as link.
  check_join(link, base);

  const std::string requoted = requote_address(input);
  // Requoting must settle after one pass: running it over its own output changes nothing.
  require(requote_address(requoted) == requoted, "requoting twice equals requoting once");

  check_typed(input);
  check_query(input);
  return 0;
}
