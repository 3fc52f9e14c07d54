// Address handling: joining links onto a page address, escaping typed addresses
// and search queries, and the requoting that every request goes through.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Joins a link onto a base address with the results of RFC 3986 section 5 as
// Python's urllib.parse.urljoin gives them (also for its non-hierarchical and
// odd cases). Throws std::invalid_argument("Invalid IPv6 URL") for an address
// whose brackets do not pair up, as urljoin rejects it.
std::string urljoin(std::string_view base, std::string_view url);

struct UrlParts;

// urljoin for many links onto one base, which is read once. One thread at a time.
class UrlJoiner {
 public:
  explicit UrlJoiner(std::string_view base);
  ~UrlJoiner();
  UrlJoiner(const UrlJoiner&) = delete;
  UrlJoiner& operator=(const UrlJoiner&) = delete;

  // urljoin(base, url), with the same results and the same errors.
  std::string join(std::string_view url) const;

 private:
  std::string m_base;
  std::unique_ptr<const UrlParts> m_parts;  // null when the base itself is rejected
  std::string m_rejection;                  // why it is, then
};

// Form encoding of a search query: UTF-8, blank -> "+", every byte that is not
// an ASCII letter, digit or one of "-._~" -> "%XX" (upper-case hex).
std::string quote_plus(std::string_view query);

// Turns the text typed into the address bar into the address to load, or ""
// when there is nothing to load (empty or only white space):
// - white space at both ends is trimmed;
// - "https://" goes in front unless the text starts with "http://" or
//   "https://" in any letter case;
// - ".com" goes at the end of the host when the text holds no "." at all,
//   except after localhost, an IP literal or a host typed with a port;
// - valid percent escapes and the reserved characters : / ? # [ ] @ ! $ & ' ( ) * + , ; =
//   stay as typed; the blank, every non-ASCII byte of the UTF-8 form, control
//   characters, " < > \ ^ ` { | } and a "%" not followed by two hex digits
//   are escaped as "%XX" with upper-case hex.
std::string normalize_typed_address(std::string_view typed);

// True when the address starts with "http://" or "https://", in any letter case.
bool has_http_scheme(std::string_view url);

// Requotes an address before it is requested, as requests does: escapes of
// unreserved characters are decoded, other valid escapes and the reserved
// characters stay, and everything else (blanks, non-ASCII bytes as UTF-8,
// controls, a stray "%") is percent-encoded with upper-case hex. The host is
// left as it is.
std::string requote_address(std::string_view url);

}  // namespace velmora
