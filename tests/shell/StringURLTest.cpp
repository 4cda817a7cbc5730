/*
 * Pins down how free functions escape, unescape, validate, normalise and compare web addresses,
 * and how they tidy text taken from them. Most tests walk a table of input and expected output,
 * converting both sides from UTF-8, and print the failing input. The functions treat letter case
 * differently from one another, so many rows vary only in case.
 */
#include "StringURL.h"

#include <gtest/gtest.h>

namespace {
struct Pair {
  const char* in;
  const char* out;
};
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(StringURL, EncodeURIEscapesEverythingButUnreserved) {
  const Pair cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"a b&c=d/\u00E9\u4E2D", "a%20b%26c%3Dd%2F%C3%A9%E4%B8%AD"},
      {"\U0001F3AC", "%F0%9F%8E%AC"},
      {"", ""},
  };
  // Escaping works on UTF-8 bytes, so one character can give four escapes. The percent sign is
  // escaped too, so encoding a text twice changes it again.
  for (const Pair& c : cases) EXPECT_EQ(encodeURI(u(c.in)), u(c.out)) << c.in;
}

TEST(StringURL, DecodeURLReplacesPlusThenPercentEscapes) {
  const Pair cases[] = {
      {"a+b%20c", "a b c"},
      {"%E4%B8%AD%e6%96%87", "\u4E2D\u6587"},
      {"a%2Bb", "a+b"},  // an escaped plus stays a plus
      {"\u00E9t\u00E9+%C3%A9", "\u00E9t\u00E9 \u00E9"},
      {"", ""},
  };
  // Plus signs must be replaced before the escapes are decoded. In the other order "a%2Bb" would
  // first become "a+b" and then "a b".
  for (const Pair& c : cases) EXPECT_EQ(decodeURL(u(c.in)), u(c.out)) << c.in;
  // Malformed escapes and bytes that are not UTF-8 give no string.
  for (const char* bad : {"%zz", "100%", "%4", "%E4%B8", "%FF"}) EXPECT_TRUE(decodeURL(u(bad)).isNull()) << bad;
  // A null result means failure, so decoding empty text must give an empty string that is not
  // null. Callers have to test isNull, not isEmpty.
  EXPECT_FALSE(decodeURL(QStringLiteral("")).isNull());
}

TEST(StringURL, UTF8URLKeepsAddressDelimiters) {
  EXPECT_EQ(UTF8URL(u("http://example.com/a b?q=\u4E2D&x=1#top")),
            "http://example.com/a%20b?q=%E4%B8%AD&x=1#top");
  // A percent sign is escaped here as well, so an address that already holds escapes would get
  // them escaped again.
  EXPECT_EQ(UTF8URL(u("50% \"off\" <now>")), "50%25%20%22off%22%20%3Cnow%3E");
  EXPECT_EQ(UTF8URL(u("https://user@host:8080/p;v,w!*'()+$")), "https://user@host:8080/p;v,w!*'()+$");
}

TEST(StringURL, IsValidURL) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"http://example.com", true},     {"HTTP://EXAMPLE", true},       {"  https://x  ", true},
      {"ftp://files", true},            {"smtp://m", true},             {"telnet://h", true},
      {"pop3://m", true},               {"file:///tmp/a", true},        {"www.example.com", true},
      {"WWW.EXAMPLE.COM", false},       {"example.", false},            {"example", false},
      {"page.html", true},              {"site.co.uk", true},           {"foo.bar", false},
      {"mailto:me@example.org", true},  {"gopher://x", false},          {"", false},
      {"a.museum", true},               {"a.asp", true},                {"a.Com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidURL(u(c.text)), c.valid) << c.text;
}

TEST(StringURL, HttpURLNormalises) {
  const Pair cases[] = {
      {"example.com", "http://www.example.com/"},
      {"https://www.example.com", "https://www.example.com/"},
      {"http://example.com/path", "http://www.example.com/path/"},
      {"http://www.example.com/", "http://www.example.com/"},
      {"HTTP://Example.com", "HTTP://www.Example.com/"},
      {"www.example.com", "http://www.example.com/"},
  };
  for (const Pair& c : cases) EXPECT_EQ(httpURL(u(c.in)), u(c.out)) << c.in;
}

TEST(StringURL, UrlTitleAndDomain) {
  const Pair titles[] = {
      {"http://www.name.com/page.html", "com/page"},  // the path is split at its dots too
      {"http://name.com", "name"},
      {"https://www.youtube.com/", "youtube"},
      {"vimeo.com", "vimeo"},
      {"https://localhost", "https://localhost"},  // one part: the text with its scheme
      {"HTTP://www.name.com", "name"},
  };
  for (const Pair& c : titles) EXPECT_EQ(urlTitle(u(c.in)), u(c.out)) << c.in;

  const Pair domains[] = {
      {"HTTPS://WWW.Example.COM/watch?v=1", "https://WWW.Example.COM"},
      {"Example.COM/path/x", "example.com"},
      {"ftp://Files.Host/dir", "ftp://Files.Host"},
      {"http://host", "http://host"},
      {"file:///tmp/x", "file://"},
  };
  for (const Pair& c : domains) EXPECT_EQ(urlDomain(u(c.in)), u(c.out)) << c.in;
}

TEST(StringURL, PrefixComparisonAndFirstDomain) {
  const Pair prefixes[] = {
      {"http://a.com", "a.com"}, {"https://a.com", "a.com"},      {"HTTP://a.com", "HTTP://a.com"},
      {"ftp://a", "ftp://a"},    {"http://http://a", "http://a"},
  };
  for (const Pair& c : prefixes) EXPECT_EQ(removeHttpPrefix(u(c.in)), u(c.out)) << c.in;

  EXPECT_TRUE(urlCompare("example.com", "http://www.example.com/"));
  EXPECT_TRUE(urlCompare("https://www.Example.com", "http://example.com"));
  EXPECT_FALSE(urlCompare("a.com", "b.com"));
  EXPECT_FALSE(urlCompare("a.com", QString()));

  EXPECT_TRUE(isFirstDomain("http://example.com"));
  EXPECT_TRUE(isFirstDomain("http://example.com/"));
  EXPECT_FALSE(isFirstDomain("http://example.com/watch"));
  // A lone slash after the host is not a path, but "/a/" is.
  EXPECT_FALSE(isFirstDomain("example.com/a/"));
  EXPECT_TRUE(isFirstDomain("https://example.com"));
}

TEST(StringURL, TextCleanUps) {
  EXPECT_EQ(stringByReplaceSymbolsWithSpace(u("a%b:c;d,e'f(g)h*i!j~k+l/m=n?o&p\"q_r")),
            "a b c d e f g h i j k l m n o p q r");
  // Each symbol becomes one space and runs are not merged, so the space and bracket before the 2
  // give two spaces. The dot is not among the symbols.
  EXPECT_EQ(stringByReplaceSymbolsWithSpace(u("My_Video (2).mp4")), "My Video  2 .mp4");

  const Pair splits[] = {
      {"myHomeVideo", "my Home Video"},
      {"ABC", "A B C"},
      {"", ""},
      {"lower case", "lower case"},
      {"Home Video", "Home Video"},
      {"\u00C4pfelBirnen", "\u00C4pfel Birnen"},
      {"mp4ToHD Video", "mp4 To H D Video"},
  };
  // A space goes before each capital unless it starts the text or already follows a space.
  // Capitals in a row are therefore split too: "HD" becomes "H D".
  for (const Pair& c : splits) EXPECT_EQ(stringSeparatedByUpperCharacter(u(c.in)), u(c.out)) << c.in;
}
