#include "VuvavadorFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VuvavadorFunctions, FourCCRoundTripAndByteOrder) {
  struct Case { uint32_t code; const char* text; };
  const Case cases[] = {
      {0x61766331u, "avc1"}, {0x6D703476u, "mp4v"}, {0x48323634u, "H264"},
      {0x20202020u, "    "}, {0x6D703420u, "mp4 "}, {0x7E212F30u, "~!/0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FourCCToString(c.code), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(StringToFourCC(QString::fromLatin1(c.text)), c.code) << c.text;
  }
  // Most significant byte first.
  EXPECT_EQ(StringToFourCC("abcd") >> 24, static_cast<uint32_t>('a'));
  // Bytes that are not printable come out as '?'.
  EXPECT_EQ(FourCCToString(0x00614101u), "?aA?");
  EXPECT_EQ(FourCCToString(0xFF7F2020u), "??  ");
}

TEST(VuvavadorFunctions, StringToFourCCPadsAndReplaces) {
  EXPECT_EQ(StringToFourCC(""), 0x20202020u);
  EXPECT_EQ(StringToFourCC("ac3"), 0x61633320u);
  EXPECT_EQ(StringToFourCC("mpeg4video"), 0x6D706567u);  // only the first four count
  EXPECT_EQ(StringToFourCC(QString::fromUtf8("a\u00E9bc")), 0x61E96263u);  // Latin-1 kept
  EXPECT_EQ(StringToFourCC(QString::fromUtf8("\u4E2Dxyz")), 0x3F78797Au);   // beyond: '?'
}

TEST(VuvavadorFunctions, TimeStrings) {
  struct Case { double seconds; const char* text; };
  const Case cases[] = {
      {0, "00:00:00"},        {59.99, "00:00:59"},     {60, "00:01:00"},
      {3599, "00:59:59"},     {3600, "01:00:00"},      {3723.5, "01:02:03"},
      {86400, "24:00:00"},    {360000, "100:00:00"},   {-5, "00:00:00"},
      {std::nan(""), "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTimeString(c.seconds), c.text) << c.seconds;
  // Absurd values do not overflow into negative hours.
  EXPECT_FALSE(GetTimeString(std::numeric_limits<double>::infinity()).startsWith('-'));
  EXPECT_FALSE(GetTimeString(1e300).contains('-'));
}

TEST(VuvavadorFunctions, WideTextRoundTripIncludingNonBmp) {
  // "Ä", CJK, an emoji (U+1F3AC) and a musical symbol (U+1D11E) outside the BMP.
  const QString text = QString::fromUtf8("A\u00C4\u4E2D \U0001F3AC\U0001D11E!");
  char32_t field[32];
  const std::size_t n = StringToWChar(text, field);
  ASSERT_EQ(n, 7u);  // seven characters, the two non-BMP ones as one unit each
  EXPECT_EQ(field[4], U'\U0001F3AC');
  EXPECT_EQ(field[5], U'\U0001D11E');
  EXPECT_EQ(field[7], U'\0');
  EXPECT_EQ(WCharToString(field), text);
}

TEST(VuvavadorFunctions, StringToWCharTruncatesIntoSmallFields) {
  char32_t field[4];
  std::fill(std::begin(field), std::end(field), U'x');
  EXPECT_EQ(StringToWChar(QStringLiteral("abcdef"), field), 3u);
  EXPECT_EQ(WCharToString(field), "abc");
  EXPECT_EQ(field[3], U'\0');

  // A surrogate pair is never split: it either fits whole or is left out.
  const QString emoji = QString::fromUtf8("ab\U0001F3AC");
  char32_t three[3];
  EXPECT_EQ(StringToWChar(emoji, three), 2u);
  EXPECT_EQ(WCharToString(three), "ab");
  char32_t four[4];
  EXPECT_EQ(StringToWChar(emoji, four), 3u);
  EXPECT_EQ(WCharToString(four), emoji);

  char32_t one[1] = {U'x'};
  EXPECT_EQ(StringToWChar(QStringLiteral("abc"), one), 0u);
  EXPECT_EQ(one[0], U'\0');

  char32_t untouched = U'x';
  EXPECT_EQ(StringToWChar(QStringLiteral("abc"), &untouched, 0), 0u);
  EXPECT_EQ(untouched, U'x');
  EXPECT_EQ(StringToWChar(QStringLiteral("abc"), nullptr, 8), 0u);
}

TEST(VuvavadorFunctions, WCharToStringBoundsAndBadInput) {
  const char32_t unterminated[3] = {U'a', U'b', U'c'};  // a full fixed field without terminator
  EXPECT_EQ(WCharToString(unterminated, 3), "abc");
  EXPECT_EQ(WCharToString(unterminated, 2), "ab");
  EXPECT_EQ(WCharToString(nullptr), "");
  EXPECT_TRUE(WCharToString(nullptr).isEmpty());

  const char32_t bad[] = {U'a', 0xD800, 0x110000, U'b', 0};
  EXPECT_EQ(WCharToString(bad), QString::fromUtf8("a\uFFFD\uFFFDb"));

  // A lone surrogate in the QString becomes U+FFFD rather than an invalid scalar.
  QString lone = QStringLiteral("x");
  lone.append(QChar(char16_t(0xDC00)));
  char32_t field[4];
  ASSERT_EQ(StringToWChar(lone, field), 2u);
  EXPECT_EQ(field[1], char32_t(0xFFFD));
}
