// Tests of joining, escaping and requoting addresses.
#include "core/logic/url.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {
namespace {

using namespace std::literals;

struct JoinCase {
  std::string_view base;
  std::string_view url;
  std::string_view expected;
};

void expect_joins(std::initializer_list<JoinCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("base '" + std::string(c.base) + "', url '" + std::string(c.url) + "'");
    EXPECT_EQ(urljoin(c.base, c.url), c.expected);
  }
}

TEST(Urljoin, PageLinks) {
  constexpr auto page = "http://host/dir/page.html"sv;
  expect_joins({
      {page, "intro.html", "http://host/dir/intro.html"},
      {page, "../up.html", "http://host/up.html"},
      {page, "#top", "http://host/dir/page.html#top"},
      {page, "//cdn/x.js", "http://cdn/x.js"},
      {page, "https://other/x", "https://other/x"},
      {page, "/index.html", "http://host/index.html"},
  });
}

TEST(Urljoin, Rfc3986NormalExamples) {
  constexpr auto b = "http://a/b/c/d;p?q"sv;
  expect_joins({
      {b, "g:h", "g:h"},           {b, "g", "http://a/b/c/g"},
      {b, "./g", "http://a/b/c/g"}, {b, "g/", "http://a/b/c/g/"},
      {b, "/g", "http://a/g"},      {b, "//g", "http://g"},
      {b, "?y", "http://a/b/c/d;p?y"}, {b, "g?y", "http://a/b/c/g?y"},
      {b, "#s", "http://a/b/c/d;p?q#s"}, {b, "g#s", "http://a/b/c/g#s"},
      {b, "g?y#s", "http://a/b/c/g?y#s"}, {b, ";x", "http://a/b/c/;x"},
      {b, "g;x", "http://a/b/c/g;x"}, {b, "g;x?y#s", "http://a/b/c/g;x?y#s"},
      {b, "", "http://a/b/c/d;p?q"}, {b, ".", "http://a/b/c/"},
      {b, "./", "http://a/b/c/"},   {b, "..", "http://a/b/"},
      {b, "../", "http://a/b/"},    {b, "../g", "http://a/b/g"},
      {b, "../..", "http://a/"},    {b, "../../", "http://a/"},
      {b, "../../g", "http://a/g"},
  });
}

TEST(Urljoin, Rfc3986AbnormalExamples) {
  constexpr auto b = "http://a/b/c/d;p?q"sv;
  expect_joins({
      {b, "../../../g", "http://a/g"},    {b, "../../../../g", "http://a/g"},
      {b, "/./g", "http://a/g"},          {b, "/../g", "http://a/g"},
      {b, "g.", "http://a/b/c/g."},       {b, ".g", "http://a/b/c/.g"},
      {b, "g..", "http://a/b/c/g.."},     {b, "..g", "http://a/b/c/..g"},
      {b, "./../g", "http://a/b/g"},      {b, "./g/.", "http://a/b/c/g/"},
      {b, "g/./h", "http://a/b/c/g/h"},   {b, "g/../h", "http://a/b/c/h"},
      {b, "g;x=1/./y", "http://a/b/c/g;x=1/y"}, {b, "g;x=1/../y", "http://a/b/c/y"},
      {b, "g?y/./x", "http://a/b/c/g?y/./x"},   {b, "g?y/../x", "http://a/b/c/g?y/../x"},
      {b, "g#s/./x", "http://a/b/c/g#s/./x"},   {b, "g#s/../x", "http://a/b/c/g#s/../x"},
      {b, "http:g", "http://a/b/c/g"},
  });
}

TEST(Urljoin, SchemesThatAreNotJoined) {
  constexpr auto b = "http://a/b"sv;
  expect_joins({
      {b, "mailto:x@y", "mailto:x@y"},
      {b, "javascript:void(0)", "javascript:void(0)"},
      {b, "data:text/plain,hi", "data:text/plain,hi"},
      {b, "ftp:x", "ftp:x"},
      {b, "ws:x", "ws:x"},
      {b, "a:b:c", "a:b:c"},
      {b, "x+y:z", "x+y:z"},
      // Not a scheme: it must start with a letter.
      {b, "1http:x", "http://a/1http:x"},
      {b, "-x:y", "http://a/-x:y"},
      // A relative link on a page without hierarchy is returned as it is.
      {"mailto:x", "y", "y"},
      {"tel:123", "456", "456"},
      // The unjoined link comes back untouched, blanks and tabs included.
      {b, "\tjavascript:x", "\tjavascript:x"},
  });
}

TEST(Urljoin, OddInputs) {
  expect_joins({
      {"", "g", "g"},
      {"", "//[::1/x", "//[::1/x"},  // an empty base returns the link unparsed
      {"http://a/b", "", "http://a/b"},
      {"http://a/b", "  g", "http://a/g"},
      {"http://a/b", " \x01g", "http://a/g"},
      {"http://a/b", "\0\x1f http://x/"sv, "http://x/"},
      {"http://a/b", "g\th\ni\rj", "http://a/ghij"},
      {"http://a/b", "g  ", "http://a/g  "},
      {"HTTP://a/b", "g", "http://a/g"},
      {"http://a/b", "HTTP://c/d", "http://c/d"},
      {"http://a/b", "HTTP:g", "http://a/g"},
      {"http://a/b/", "g/../..", "http://a/"},
      {"http://a", "g", "http://a/g"},
      {"http://a", "../g", "http://a/g"},
      {"http://a/b/c/", "../../../..", "http://a/"},
      {"http://a/b?q#f", "#", "http://a/b?q"},
      {"http://a/b?q#f", "?", "http://a/b?q"},
      {"http://a/b", "g?a#b?c", "http://a/g?a#b?c"},
      {"ftp://a/b/c", "d", "ftp://a/b/d"},
      {"file:///etc/x", "y", "file:///etc/y"},
      {"http://a/b;p", "g;q", "http://a/g;q"},
      {"http://a//b//c", "d", "http://a/b/d"},
      {"http://a/b/c/d", "/a//b/../c", "http://a/a//c"},
      {"http://a/b/c", "//", "http://a/b/c"},
      {"http://a/b", "///x", "http://a/x"},
      {"http://a/b", "http://a/../c", "http://a/../c"},
      {"http:/a/b", "c", "http:///a/c"},
      {"http:a/b", "c", "http:///a/c"},
      {"http://a/b", "ü/ß", "http://a/ü/ß"},
      {"http://ä/b", "c", "http://ä/c"},
      {"http://a/b", "//[::1]:8080/x", "http://[::1]:8080/x"},
      {"http://a/b", "//[::1%eth0]/", "http://[::1%eth0]/"},
      {"http://a/b", "//[::ffff:1.2.3.4]/", "http://[::ffff:1.2.3.4]/"},
      {"http://a/b", "//[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
      {"http://a/b", "//[1:2:3:4:5:6:7::]/", "http://[1:2:3:4:5:6:7::]/"},
      {"http://a/b", "//[v1.x]/", "http://[v1.x]/"},
      {"http://a/b", "g[x", "http://a/g[x"},
  });
}

TEST(Urljoin, RejectsBadHosts) {
  struct Case {
    std::string_view base;
    std::string_view url;
    std::string_view message;
  };
  const Case cases[] = {
      {"http://a/b", "//[::1/x", "Invalid IPv6 URL"},
      {"http://a/b", "//::1]/x", "Invalid IPv6 URL"},
      {"http://[::1/", "g", "Invalid IPv6 URL"},
      {"http://a/b", "//[foo]/", "'foo' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//a]b[c/", "'c' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[]/", "'' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[::ffff:1.2.3.04]/",
       "'::ffff:1.2.3.04' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[1:2:3:4:5:6:7:8:9]/",
       "'1:2:3:4:5:6:7:8:9' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[::1::]/", "'::1::' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[:1::2]/", "':1::2' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[12345::]/", "'12345::' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[::1%]/", "'::1%' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[fe80::1%a%b]/",
       "'fe80::1%a%b' does not appear to be an IPv4 or IPv6 address"},
      {"http://a/b", "//[1.2.3.4]/", "An IPv4 address cannot be in brackets"},
      {"http://a/b", "//[vz.x]/", "IPvFuture address is invalid"},
      {"http://a/b", "//[v1.]/", "IPvFuture address is invalid"},
      {"http://a/b", "//x℀y/",
       "netloc 'x℀y' contains invalid characters under NFKC normalization"},
      {"http://a/b", "//x／y/",
       "netloc 'x／y' contains invalid characters under NFKC normalization"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("base '" + std::string(c.base) + "', url '" + std::string(c.url) + "'");
    try {
      const std::string joined = urljoin(c.base, c.url);
      ADD_FAILURE() << "no error, gave " << joined;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

struct TextCase {
  std::string_view input;
  std::string_view expected;
};

TEST(QuotePlus, FormEncodesQueries) {
  const TextCase cases[] = {
      {"cats and dogs", "cats+and+dogs"}, {"1+1 / 2", "1%2B1+%2F+2"},
      {"a&b=c", "a%26b%3Dc"},             {"50%", "50%25"},
      {"grüße", "gr%C3%BC%C3%9Fe"},       {"", ""},
      {"a*b~c-d_e.f", "a%2Ab~c-d_e.f"},   {"\t\n", "%09%0A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(quote_plus(c.input), c.expected);
  }
}

TEST(NormalizeTypedAddress, Table) {
  const TextCase cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n", ""},
      {"example", "https://example.com"},
      {"example.org", "https://example.org"},
      {"http://example.org", "http://example.org"},
      {"HTTP://example.org", "HTTP://example.org"},
      {"hTTpS://example.org", "hTTpS://example.org"},
      {"example/page", "https://example.com/page"},
      {"HTTP://example", "HTTP://example.com"},
      {"a@b@host/", "https://a@b@host.com/"},
      {"user:pw@intranet/", "https://user:pw@intranet.com/"},
      // A dot anywhere in the text, not only in the host, means no suffix.
      {"example?q=a.b", "https://example?q=a.b"},
      {"example#x.y", "https://example#x.y"},
      {"http://intranet/index.html", "http://intranet/index.html"},
      // Names that resolve as typed: localhost, IP literals, a host with its port.
      {"localhost", "https://localhost"},
      {"LocalHost/a", "https://LocalHost/a"},
      {"http://localhost/a", "http://localhost/a"},
      {"user@localhost", "https://user@localhost"},
      {"localhost:8000/x", "https://localhost:8000/x"},
      {"http://localhost:8000/index.html", "http://localhost:8000/index.html"},
      {"user.name:pw@localhost:81/", "https://user.name:pw@localhost:81/"},
      {"intranet:8080", "https://intranet:8080"},
      {"http://[::1]:8000/", "http://[::1]:8000/"},
      {"[::1]/x", "https://[::1]/x"},
      {"2130706433/x", "https://2130706433/x"},
      {"[::1]:8080/x", "https://[::1]:8080/x"},
      {"http:///path", "http:///path"},
      {"example.org/a b", "https://example.org/a%20b"},
      {"example.org/q?x=a%20b", "https://example.org/q?x=a%20b"},
      {"example.org/p#top", "https://example.org/p#top"},
      {"example.org/?a=1+2;b", "https://example.org/?a=1+2;b"},
      {"example.org/!$&'()*,=@[]~-_.", "https://example.org/!$&'()*,=@[]~-_."},
      {"exämple.org", "https://ex%C3%A4mple.org"},
      {" example.org ", "https://example.org"},
      {"example.org/50%", "https://example.org/50%25"},
      {"example.org/%zz%4", "https://example.org/%25zz%254"},
      {"example.org/%e4", "https://example.org/%e4"},
      {"example.org/\"<>\\^`{|}", "https://example.org/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"example.org/a\tb\x7f", "https://example.org/a%09b%7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(normalize_typed_address(c.input), c.expected);
  }
}

TEST(HasHttpScheme, Table) {
  const std::pair<std::string_view, bool> cases[] = {
      {"http://a", true},  {"https://a", true}, {"HTTP://a", true}, {"HtTpS://a", true},
      {"http:/a", false},  {"ftp://a", false},  {"", false},        {"https:", false},
      {" http://a", false}, {"httpx://a", false},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(std::string(url));
    EXPECT_EQ(has_http_scheme(url), expected);
  }
}

TEST(RequoteAddress, Table) {
  const TextCase cases[] = {
      {"http://h/a b", "http://h/a%20b"},
      {"http://h/%7Euser", "http://h/~user"},
      {"http://h/%7e%41%2d", "http://h/~A-"},
      {"http://h/%2F", "http://h/%2F"},
      {"http://h/%2f%20", "http://h/%2f%20"},
      {"http://h/ü", "http://h/%C3%BC"},
      {"http://h/50%", "http://h/50%25"},
      {"http://h/%zz%7E", "http://h/%25zz~"},
      {"http://h/%4", "http://h/%254"},
      {"http://h/!#$&'()*+,/:;=?@[]~", "http://h/!#$&'()*+,/:;=?@[]~"},
      {"http://h/\"<>\\^`{|}\x7f", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D%7F"},
      {"http://h/?q=a b#frag ment", "http://h/?q=a%20b#frag%20ment"},
      // The host is the HTTP library's to resolve.
      {"http://bücher.example/ü", "http://bücher.example/%C3%BC"},
      {"https://user:p w@h%7E:8080?x y", "https://user:p w@h%7E:8080?x%20y"},
      {"http://ä", "http://ä"},
      {"no scheme/ä b", "no%20scheme/%C3%A4%20b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(requote_address(c.input), c.expected);
  }
}

}  // namespace
}  // namespace velmora
