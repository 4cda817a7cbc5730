/*
 * Pins down the edge behaviour of free string helpers: packing four bytes into an integer,
 * trimming, splitting, matching, comparing, joining paths, ordering versions and finding dates in
 * prose. Each test feeds literals to the helpers and compares the results, and the tests share no
 * state. Null and empty arguments are often tried side by side, because a QString tells them apart
 * while these pairs expect one outcome.
 */
#include "StringEnhance.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(StringEnhance, FourCharCodeRoundTripAndShortStrings) {
  for (const char* code : {"avc1", "mp4a", "H264", "ac-3", "    "}) {
    const uint32_t value = fourCharCode(u(code));
    EXPECT_EQ(stringWithFourCharCode(value), u(code)) << code;
    // The first character lands in the top byte: 'a' of "avc1" is 0x61, and so is value >> 24.
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended.
    EXPECT_EQ(value >> 24, static_cast<uint32_t>(static_cast<unsigned char>(code[0]))) << code;
  }
  EXPECT_EQ(fourCharCode("avc1"), 0x61766331u);
  EXPECT_EQ(stringWithFourCharCode(0x6D703476u), "mp4v");
  // Fewer than four bytes are padded with zero bytes, never read beyond the text.
  EXPECT_EQ(fourCharCode(""), 0u);
  EXPECT_EQ(fourCharCode("a"), 0x61000000u);
  EXPECT_EQ(fourCharCode("ac3"), 0x61633300u);
  // The zero byte that pads "ac3" to 0x61633300 must not come back as a fourth character.
  EXPECT_EQ(stringWithFourCharCode(fourCharCode("ac3")), "ac3");
  // Bytes after the fourth are ignored, so this is the code of "mpeg".
  EXPECT_EQ(fourCharCode("mpeg4"), 0x6D706567u);
  EXPECT_EQ(fourCharCode(u("\u00E9a")), 0xC3A96100u);  // UTF-8 bytes
}

TEST(StringEnhance, Trimming) {
  EXPECT_EQ(trim(u(" \t\n name \r\n")), "name");
  EXPECT_EQ(trimStart("prefix-name", "prefix-"), "name");
  EXPECT_EQ(trimStart("name", "prefix-"), "name");
  EXPECT_EQ(trimStart("name", QString()), "name");
  EXPECT_EQ(trimStart("name", ""), "name");
  // trimEnd cuts at the first occurrence of the suffix, also when it lies earlier.
  EXPECT_EQ(trimEnd("movie.mp4", ".mp4"), "movie");
  EXPECT_EQ(trimEnd("a.mp4.b.mp4", ".mp4"), "a");
  EXPECT_EQ(trimEnd("movie.mov", ".mp4"), "movie.mov");
  EXPECT_EQ(trimEnd("movie", ""), "movie");
  // Every double quote goes, including the inner ones, not just an outer pair.
  EXPECT_EQ(trimQuotedString("\"a\" \"b\"c\""), "a bc");
}

TEST(StringEnhance, SplittingAndMatching) {
  // The text between the first start marker and the first end marker after it is returned. If
  // either is missing or empty, the whole input comes back, so a caller can't tell that case from
  // a real match by the result alone.
  EXPECT_EQ(splitEnd("<a>value</a><a>other</a>", "<a>", "</a>"), "value");
  EXPECT_EQ(splitEnd("key=[x] tail]", "[", "]"), "x");
  EXPECT_EQ(splitEnd("]before[after", "[", "]"), "]before[after");  // no end marker after the start
  EXPECT_EQ(splitEnd("abc", "x", "c"), "abc");
  EXPECT_EQ(splitEnd("abc", QString(), "c"), "abc");
  EXPECT_EQ(splitEnd("abc", "a", QString()), "abc");

  // Adjacent separators keep the empty piece between them, and empty input gives a list of one
  // empty string, not an empty list.
  EXPECT_EQ(split("a,b,,c", ","), QStringList({"a", "b", "", "c"}));
  EXPECT_EQ(split("abc", QString()), QStringList({"abc"}));
  EXPECT_EQ(split("abc", ""), QStringList({"abc"}));
  EXPECT_EQ(split("", ","), QStringList({""}));

  EXPECT_TRUE(isMatch("1280x720", "\\d+x\\d+"));
  EXPECT_FALSE(isMatch("size 1280x720", "\\d+x\\d+"));  // the whole text must match
  EXPECT_FALSE(isMatch("1280x720 ", "\\d+x\\d+"));
  // A null pattern and one that doesn't compile both count as no match.
  EXPECT_FALSE(isMatch("abc", QString()));
  EXPECT_FALSE(isMatch("abc", "(unclosed"));
  EXPECT_TRUE(isMatch("a|b", "a\\|b"));
}

TEST(StringEnhance, ReverseContainsAndCompare) {
  EXPECT_EQ(stringReverse("abc"), "cba");
  EXPECT_EQ(stringReverse(""), "");
  // The middle character takes two UTF-16 units; reversing unit by unit would swap them and leave
  // invalid text.
  EXPECT_EQ(stringReverse(u("a\U0001F3ACb")), u("b\U0001F3ACa"));  // pairs stay valid

  EXPECT_TRUE(isNullOrEmpty(QString()));
  EXPECT_TRUE(isNullOrEmpty(""));
  EXPECT_FALSE(isNullOrEmpty(" "));

  EXPECT_TRUE(contains("conversion", "vers"));
  EXPECT_FALSE(contains("conversion", "Vers"));
  // An empty needle is never found here, whereas QString::contains would answer true. startsWith
  // below differs from Qt's own in the same way.
  EXPECT_FALSE(contains("conversion", QString()));
  EXPECT_FALSE(contains("conversion", ""));

  // strCompare ignores surrounding spaces as well as case; inCaseCompare ignores case only, so a
  // trailing space makes it fail. For both, an empty string doesn't equal a null one.
  EXPECT_TRUE(strCompare("  MP4 ", "mp4"));
  EXPECT_FALSE(strCompare("mp4", "mp3"));
  EXPECT_FALSE(strCompare("", QString()));
  EXPECT_TRUE(inCaseCompare("Convert", "cONVERT"));
  EXPECT_FALSE(inCaseCompare("Convert ", "convert"));
  EXPECT_FALSE(inCaseCompare("", QString()));

  EXPECT_TRUE(startsWith("HTTP://x", "http"));
  EXPECT_FALSE(startsWith("x", ""));
  EXPECT_FALSE(startsWith("ab", "abc"));
}

TEST(StringEnhance, HexChineseAndPaths) {
  // Two upper-case digits per UTF-8 byte, with the leading zero kept: the newline is 0A.
  EXPECT_EQ(hexString("Az\n"), "417A0A");
  EXPECT_EQ(hexString(u("\u00E9")), "C3A9");
  EXPECT_EQ(hexString(""), "");

  // Every character must lie in U+4E00 to U+9FA5, both ends included. One Latin letter or U+9FA6
  // is enough for false, and so is empty text.
  EXPECT_TRUE(hasChineseChar(u("\u4E2D\u6587")));
  EXPECT_TRUE(hasChineseChar(u("\u4E00\u9FA5")));
  EXPECT_FALSE(hasChineseChar(u("\u4E2Da")));
  EXPECT_FALSE(hasChineseChar(u("\u9FA6")));
  EXPECT_FALSE(hasChineseChar(""));

  // Exactly one slash joins the parts, whether both, one or neither brings it; an empty part adds
  // none.
  EXPECT_EQ(pathCombine("/home/user", "Videos"), "/home/user/Videos");
  EXPECT_EQ(pathCombine("/home/user/", "/Videos"), "/home/user/Videos");
  EXPECT_EQ(pathCombine("/", "tmp"), "/tmp");
  EXPECT_EQ(pathCombine("", "tmp"), "tmp");
  EXPECT_EQ(pathCombine("/home", ""), "/home");
  EXPECT_EQ(pathCombine("/home", QString()), "/home");
}

TEST(StringEnhance, SystemVersionOrdering) {
  EXPECT_TRUE(isVersionAtLeast(10, 7, 10, 7));
  EXPECT_TRUE(isVersionAtLeast(10, 15, 10, 7));
  EXPECT_TRUE(isVersionAtLeast(11, 0, 10, 7));  // a new major with a low minor is still later
  EXPECT_TRUE(isVersionAtLeast(14, 2, 10, 13));
  EXPECT_FALSE(isVersionAtLeast(10, 6, 10, 7));
  // The major number decides first: 9 is below 10, so the higher minor 9 doesn't help.
  EXPECT_FALSE(isVersionAtLeast(9, 9, 10, 7));
  EXPECT_TRUE(isOSOfLionLater());
}

TEST(StringEnhance, DateValueFindsTheLastDate) {
  // Slashed dates are read month first when that is possible: 05/06/2007 is 6 May. 31/12/2024 can
  // only be day first, since there is no month 31.
  const struct {
    const char* text;
    QDateTime expected;
  } cases[] = {
      {"Released 2019-03-08", QDateTime(QDate(2019, 3, 8), QTime(0, 0))},
      {"at 2019-03-08 14:05:09 UTC", QDateTime(QDate(2019, 3, 8), QTime(14, 5, 9))},
      {"2019-03-08T07:30", QDateTime(QDate(2019, 3, 8), QTime(7, 30))},
      {"from 2001/02/03 to 05/06/2007", QDateTime(QDate(2007, 5, 6), QTime(0, 0))},
      {"due 31/12/2024", QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
      {"am 24.12.2023 um 18:00", QDateTime(QDate(2023, 12, 24), QTime(0, 0))},
      {"Published May 1, 2024 at 1:45 pm", QDateTime(QDate(2024, 5, 1), QTime(13, 45))},
      {"on 3rd September 2022", QDateTime(QDate(2022, 9, 3), QTime(0, 0))},
      {"Jan 5 2020, then 2021-01-02 12:00 am", QDateTime(QDate(2021, 1, 2), QTime(0, 0))},
  };
  // A date without a recognised time gets midnight, and 18:00 after the word "um" is not
  // recognised. With am and pm, 1:45 pm is 13:45 and 12:00 am is 0:00.
  for (const auto& c : cases) EXPECT_EQ(dateValue(QString::fromUtf8(c.text)), c.expected) << c.text;

  // Impossible dates are refused, not rolled over: 30 February doesn't become 1 March. In the last
  // text, 2345-06-07 inside the longer digit run must not be picked out.
  for (const char* none : {"", "no date here", "2019-13-40", "version 1.2.3", "call 555-1234",
                           "Feb 30, 2020", "12345-06-07x"})
    EXPECT_FALSE(dateValue(QString::fromUtf8(none)).isValid()) << none;
}
