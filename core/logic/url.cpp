// Address joining and escaping, on UTF-8 bytes, with urllib's and requests' results.
#include "core/logic/url.h"


#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/logic/ascii.h"

namespace velmora {

// An address split as urllib.parse.urlparse splits it.
struct UrlParts {
  std::string scheme;
  std::string netloc;
  std::string path;
  std::string params;
  std::string query;
  std::string fragment;
};

namespace {

// Scheme lists of urllib.parse; they decide which addresses are joined at all
// and which get a "//" authority back when reassembled.
constexpr std::array<std::string_view, 20> kUsesRelative = {
    "", "ftp", "http", "gopher", "nntp", "imap", "wais", "file", "https", "shttp",
    "mms", "prospero", "rtsp", "rtsps", "rtspu", "sftp", "svn", "svn+ssh", "ws", "wss"};
constexpr std::array<std::string_view, 26> kUsesNetloc = {
    "", "ftp", "http", "gopher", "nntp", "telnet", "imap", "wais", "file",
    "mms", "https", "shttp", "snews", "prospero", "rtsp", "rtsps", "rtspu", "rsync",
    "svn", "svn+ssh", "sftp", "nfs", "git", "git+ssh", "ws", "wss"};
constexpr std::array<std::string_view, 16> kUsesParams = {
    "", "ftp", "hdl", "prospero", "http", "imap", "https", "shttp",
    "rtsp", "rtsps", "rtspu", "sip", "sips", "mms", "sftp", "tel"};

template <typename List>
bool listed(const List& list, std::string_view scheme) {
  return std::find(list.begin(), list.end(), scheme) != list.end();
}

using ascii::is_alpha;
using ascii::is_digit;
using ascii::is_hex_digit;
using ascii::to_lower;

bool is_unreserved(char c) {
  return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool is_scheme_char(char c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}

void append_escape(std::string& out, unsigned char byte) {
  out += '%';
  out += ascii::upper_hex_digit(byte >> 4u);
  out += ascii::upper_hex_digit(byte);
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto pos = text.find(sep);
    parts.push_back(text.substr(0, pos));
    if (pos == std::string_view::npos) return parts;
    text.remove_prefix(pos + 1);
  }
}

// Python's repr() of a plain ASCII string, for error texts that quote it.
std::string quoted(std::string_view text) {
  const bool use_double = text.find('\'') != std::string_view::npos &&
                          text.find('"') == std::string_view::npos;
  const char quote = use_double ? '"' : '\'';
  std::string out(1, quote);
  for (const char c : text) {
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      out += "\\x";
      out += ascii::lower_hex_digit(static_cast<unsigned char>(c) >> 4u);
      out += ascii::lower_hex_digit(static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out + quote;
}

bool valid_ipv4(std::string_view text) {
  const auto octets = split(text, '.');
  if (octets.size() != 4) return false;
  for (const auto octet : octets) {
    if (octet.empty() || octet.size() > 3 || !std::all_of(octet.begin(), octet.end(), is_digit))
      return false;
    if (octet.size() > 1 && octet[0] == '0') return false;  // leading zeros are refused
    int value = 0;
    for (const char c : octet) value = value * 10 + (c - '0');
    if (value > 255) return false;
  }
  return true;
}

// The address syntax that Python's ipaddress module accepts, scope id included.
bool valid_ipv6(std::string_view text) {
  if (const auto percent = text.find('%'); percent != std::string_view::npos) {
    const auto scope = text.substr(percent + 1);
    if (scope.empty() || scope.find('%') != std::string_view::npos) return false;
    text = text.substr(0, percent);
  }
  std::vector<std::string_view> parts = split(text, ':');
  if (parts.size() < 3) return false;
  if (parts.back().find('.') != std::string_view::npos) {
    if (!valid_ipv4(parts.back())) return false;
    parts.back() = "0";  // an embedded IPv4 address stands for two groups
    parts.push_back("0");
  }
  const std::size_t count = parts.size();
  if (count > 9) return false;
  std::size_t skip = 0;
  for (std::size_t i = 1; i + 1 < count; ++i) {
    if (!parts[i].empty()) continue;
    if (skip != 0) return false;
    skip = i;
  }
  std::size_t high = count;
  std::size_t low = 0;
  if (skip != 0) {
    high = skip;
    low = count - skip - 1;
    if (parts.front().empty() && --high != 0) return false;
    if (parts.back().empty() && --low != 0) return false;
    if (high + low > 7) return false;
  } else if (count != 8 || parts.front().empty() || parts.back().empty()) {
    return false;
  }
  const auto group_ok = [](std::string_view group) {
    return !group.empty() && group.size() <= 4 && std::all_of(group.begin(), group.end(), is_hex_digit);
  };
  for (std::size_t i = 0; i < high; ++i)
    if (!group_ok(parts[i])) return false;
  for (std::size_t i = count - low; i < count; ++i)
    if (!group_ok(parts[i])) return false;
  return true;
}

void check_bracketed_host(std::string_view host) {
  if (!host.empty() && host[0] == 'v') {
    // "v", hex digits, ".", and at least one more character.
    std::size_t i = 1;
    while (i < host.size() && is_hex_digit(host[i])) ++i;
    if (i == 1 || i + 1 >= host.size() || host[i] != '.')
      throw std::invalid_argument("IPvFuture address is invalid");
    return;
  }
  if (valid_ipv4(host)) throw std::invalid_argument("An IPv4 address cannot be in brackets");
  if (!valid_ipv6(host))
    throw std::invalid_argument(quoted(host) + " does not appear to be an IPv4 or IPv6 address");
}

// Code points whose NFKC form holds one of "/?#@:"; a host name with one of
// them would change its meaning once a resolver normalises it.
constexpr std::array<std::uint32_t, 19> kNfkcDelimiters = {
    0x2047, 0x2048, 0x2049, 0x2100, 0x2101, 0x2105, 0x2106, 0x2A74, 0xFE13, 0xFE16,
    0xFE55, 0xFE56, 0xFE5F, 0xFE6B, 0xFF03, 0xFF0F, 0xFF1A, 0xFF1F, 0xFF20};

void check_netloc(std::string_view netloc) {
  for (std::size_t i = 0; i < netloc.size();) {
    const auto lead = static_cast<unsigned char>(netloc[i]);
    const auto continues = [&](std::size_t at) {
      return at < netloc.size() && (static_cast<unsigned char>(netloc[at]) & 0xC0) == 0x80;
    };
    // Every listed code point takes three bytes in UTF-8.
    if ((lead & 0xF0) == 0xE0 && continues(i + 1) && continues(i + 2)) {
      const std::uint32_t cp = ((lead & 0x0Fu) << 12) |
                               ((static_cast<unsigned char>(netloc[i + 1]) & 0x3Fu) << 6) |
                               (static_cast<unsigned char>(netloc[i + 2]) & 0x3Fu);
      if (std::binary_search(kNfkcDelimiters.begin(), kNfkcDelimiters.end(), cp))
        throw std::invalid_argument("netloc '" + std::string(netloc) +
                                    "' contains invalid characters under NFKC normalization");
      i += 3;
    } else {
      ++i;
    }
  }
}


bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Leading controls and blanks go, and tabs and line breaks anywhere, as
// browsers drop them from addresses.
std::string clean(std::string_view text, bool strip_end) {
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (strip_end && !text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

// urllib.parse.urlparse: urlsplit, then ";params" off the last path segment.
UrlParts url_parse(std::string_view input, std::string_view default_scheme) {
  UrlParts parts;
  std::string url = clean(input, false);
  parts.scheme = clean(default_scheme, true);
  const auto colon = url.find(':');
  if (colon != std::string::npos && colon > 0 && is_alpha(url[0]) &&
      std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
    parts.scheme.clear();
    for (std::size_t i = 0; i < colon; ++i) parts.scheme += to_lower(url[i]);
    url.erase(0, colon + 1);
  }
  if (url.starts_with("//")) {
    const auto end = std::min(url.find_first_of("/?#", 2), url.size());
    parts.netloc = url.substr(2, end - 2);
    url.erase(0, end);
    const bool open = parts.netloc.find('[') != std::string::npos;
    const bool close = parts.netloc.find(']') != std::string::npos;
    if (open != close) throw std::invalid_argument("Invalid IPv6 URL");
    if (open) {
      std::string_view host = parts.netloc;
      host.remove_prefix(host.find('[') + 1);
      check_bracketed_host(host.substr(0, host.find(']')));
    }
  }
  if (const auto hash = url.find('#'); hash != std::string::npos) {
    parts.fragment = url.substr(hash + 1);
    url.erase(hash);
  }
  if (const auto question = url.find('?'); question != std::string::npos) {
    parts.query = url.substr(question + 1);
    url.erase(question);
  }
  check_netloc(parts.netloc);
  if (listed(kUsesParams, parts.scheme) && url.find(';') != std::string::npos) {
    const auto slash = url.rfind('/');
    const auto semicolon = url.find(';', slash == std::string::npos ? 0 : slash);
    if (semicolon != std::string::npos) {
      parts.params = url.substr(semicolon + 1);
      url.erase(semicolon);
    }
  }
  parts.path = std::move(url);
  return parts;
}

std::string url_unparse(const UrlParts& parts) {
  std::string url = parts.path;
  if (!parts.params.empty()) url += ";" + parts.params;
  if (!parts.netloc.empty() ||
      (!parts.scheme.empty() && listed(kUsesNetloc, parts.scheme) && !url.starts_with("//"))) {
    if (!url.empty() && url[0] != '/') url.insert(0, "/");
    url.insert(0, "//" + parts.netloc);
  }
  if (!parts.scheme.empty()) url.insert(0, parts.scheme + ":");
  if (!parts.query.empty()) url += "?" + parts.query;
  if (!parts.fragment.empty()) url += "#" + parts.fragment;
  return url;
}

// Merges a relative path onto the base path and removes dot segments the way
// urljoin does: surplus ".." at the root are dropped, and a final "." or ".."
// leaves a trailing slash.
std::string merge_paths(std::string_view base_path, std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.starts_with('/')) {
    segments = split(path, '/');
  } else {
    segments = split(base_path, '/');
    if (!segments.back().empty()) segments.pop_back();  // the base's last name is no directory
    const auto own = split(path, '/');
    segments.insert(segments.end(), own.begin(), own.end());
    if (segments.size() > 2) {
      // Empty inner segments would give doubled slashes.
      const auto last = segments.back();
      const auto kept = std::remove(segments.begin() + 1, segments.end() - 1, std::string_view{});
      segments.erase(kept, segments.end());
      segments.push_back(last);
    }
  }
  std::vector<std::string_view> resolved;
  for (const auto segment : segments) {
    if (segment == "..") {
      if (!resolved.empty()) resolved.pop_back();
    } else if (segment != ".") {
      resolved.push_back(segment);
    }
  }
  if (segments.back() == "." || segments.back() == "..") resolved.emplace_back();
  std::string out;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    if (i != 0) out += '/';
    out += resolved[i];
  }
  return out.empty() ? "/" : out;
}

// Percent-encodes every byte outside the unreserved set and `safe`.
std::string quote(std::string_view text, std::string_view safe) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (is_unreserved(c) || safe.find(c) != std::string_view::npos)
      out += c;
    else
      append_escape(out, static_cast<unsigned char>(c));
  }
  return out;
}

bool valid_escape_at(std::string_view text, std::size_t i) {
  return text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) && is_hex_digit(text[i + 2]);
}

// Where the authority after "scheme://" begins and ends, or npos when the
// address does not start with a scheme and "//".
std::pair<std::size_t, std::size_t> authority_span(std::string_view url) {
  const auto marker = url.find("://");
  if (marker == std::string_view::npos || marker == 0 || !is_alpha(url[0]) ||
      !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(marker), is_scheme_char))
    return {std::string_view::npos, std::string_view::npos};
  const auto begin = marker + 3;
  return {begin, std::min(url.find_first_of("/?#", begin), url.size())};
}

}  // namespace

UrlJoiner::UrlJoiner(std::string_view base) : m_base(base) {
  try {
    m_parts = std::make_unique<const UrlParts>(url_parse(base, ""));
  } catch (const std::invalid_argument& rejected) {
    m_rejection = rejected.what();
  }
}

UrlJoiner::~UrlJoiner() = default;

std::string urljoin(std::string_view base, std::string_view url) { return UrlJoiner(base).join(url); }

std::string UrlJoiner::join(std::string_view url) const {
  if (m_base.empty()) return std::string(url);
  if (url.empty()) return m_base;
  if (!m_parts) throw std::invalid_argument(m_rejection);
  const UrlParts& b = *m_parts;
  UrlParts u = url_parse(url, b.scheme);
  if (u.scheme != b.scheme || !listed(kUsesRelative, u.scheme)) return std::string(url);
  if (listed(kUsesNetloc, u.scheme)) {
    if (!u.netloc.empty()) return url_unparse(u);
    u.netloc = b.netloc;
  }
  if (u.path.empty() && u.params.empty()) {
    u.path = b.path;
    u.params = b.params;
    if (u.query.empty()) u.query = b.query;
    return url_unparse(u);
  }
  u.path = merge_paths(b.path, u.path);
  return url_unparse(u);
}

std::string quote_plus(std::string_view query) {
  std::string out = quote(query, " ");
  std::replace(out.begin(), out.end(), ' ', '+');
  return out;
}

bool has_http_scheme(std::string_view url) {
  const auto starts = [url](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (to_lower(url[i]) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

namespace {

// Where ".com" goes in a typed address, if anywhere: at the end of the host
// name, and only when the text holds no "." at all. A dot anywhere (in the
// path or the query too) means the user gave a full name. Names that resolve
// as they are never get it: localhost, an IP literal, and a host typed with a
// port, which is a machine on the local network rather than a web site.
std::optional<std::size_t> com_suffix_place(std::string_view address) {
  if (address.find('.') != std::string_view::npos) return std::nullopt;
  // The host follows any "user@" of the authority; a ":" after it starts a port.
  const auto host_begin = address.find("://") + 3;
  const auto host_end = std::min(address.find_first_of("/?#", host_begin), address.size());
  std::string_view host = address.substr(host_begin, host_end - host_begin);
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.empty() || host.starts_with('[') || host.find(':') != std::string_view::npos) return std::nullopt;
  // A host of digits alone is an IPv4 address in its one-number form.
  if (std::all_of(host.begin(), host.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  if (ascii::to_lower(host) == "localhost") return std::nullopt;
  return static_cast<std::size_t>(host.data() - address.data()) + host.size();
}

}  // namespace

std::string normalize_typed_address(std::string_view typed) {
  typed = ascii::trim(typed, ascii::is_space);
  if (typed.empty()) return {};
  std::string address = has_http_scheme(typed) ? std::string(typed) : "https://" + std::string(typed);

  if (const auto name_end = com_suffix_place(address)) address.insert(*name_end, ".com");

  static constexpr std::string_view kReserved = ":/?#[]@!$&'()*+,;=";
  std::string out;
  out.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (c == '%' ? valid_escape_at(address, i)
                 : is_unreserved(c) || kReserved.find(c) != std::string_view::npos)
      out += c;
    else
      append_escape(out, static_cast<unsigned char>(c));
  }
  return out;
}

std::string requote_address(std::string_view url) {
  static constexpr std::string_view kSafe = "!#$&'()*+,/:;=?@[]~";
  const auto [host_begin, host_end] = authority_span(url);
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (i >= host_begin && i < host_end) {
      out += c;
    } else if (c == '%' && valid_escape_at(url, i)) {
      const auto decoded = static_cast<char>(ascii::hex_value(url[i + 1]) * 16 + ascii::hex_value(url[i + 2]));
      if (is_unreserved(decoded))
        out += decoded;
      else
        out.append(url.substr(i, 3));
      i += 2;
    } else if (is_unreserved(c) || kSafe.find(c) != std::string_view::npos) {
      out += c;
    } else {
      append_escape(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

}  // namespace velmora
