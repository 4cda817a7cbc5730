#include "DataAdditions.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
const struct {
  const char* plain;
  const char* encoded;
} kVectors[] = {
    {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};
}  // namespace

TEST(DataAdditions, EncodesAndDecodesTheStandardVectors) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(base64Encoding(QByteArray(v.plain)), QString::fromLatin1(v.encoded)) << v.plain;
    EXPECT_EQ(dataWithBase64EncodedString(QString::fromLatin1(v.encoded)), QByteArray(v.plain)) << v.encoded;
  }
  // Every byte value, against Qt's own encoder, and back.
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  for (int len : {0, 1, 2, 3, 100, 255, 256}) {
    const QByteArray data = all.left(len);
    const QString encoded = base64Encoding(data);
    EXPECT_EQ(encoded.toLatin1(), data.toBase64()) << len;
    EXPECT_EQ(dataWithBase64EncodedString(encoded), data) << len;
    EXPECT_EQ(initWithBase64EncodedString(encoded), data) << len;
  }
}

TEST(DataAdditions, DecodingRules) {
  const struct {
    const char* text;
    QByteArray expected;
  } cases[] = {
      {"Zm9v YmFy\n", "foobar"},           // spaces and line feeds are skipped
      {" Z m\r\n9\tv ", "foo"},
      {"Zm9v\nYmFy\n", "foobar"},
      {"Zg==Zm9v", "f"},                    // everything after the first "=" is ignored
      {"Zm9=junk", "fo"},                   // three values, then "=": two bytes
      {"Zm9vYg", "foo"},                    // a partial group without "=" is dropped
      {"Zm9vY", "foo"},
      {"Z=", "d"},                          // one value held gives one byte
      {"Zm9v-_*YmFy", "foobar"},            // characters outside the alphabet are skipped
      {"=Zm9v", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dataWithBase64EncodedString(QString::fromLatin1(c.text)), c.expected) << c.text;
  EXPECT_EQ(dataWithBase64EncodedString(QString::fromUtf8("Zm9v\u00E9\u4E2DYmFy")), "foobar");  // non-ASCII skipped
  EXPECT_TRUE(dataWithBase64EncodedString(QString()).isEmpty());
}

TEST(DataAdditions, EncodingWithLineLength) {
  EXPECT_EQ(base64EncodingWithLineLength("foo", 0), "Zm9v");
  EXPECT_EQ(base64EncodingWithLineLength("foo", 4), "Zm9v\n");
  EXPECT_EQ(base64EncodingWithLineLength("foobar", 4), "Zm9v\nYmFy\n");
  EXPECT_EQ(base64EncodingWithLineLength("foobar", 6), "Zm9vYmFy\n");  // a line break only after a whole group
  EXPECT_EQ(base64EncodingWithLineLength("foobarf", 8), "Zm9vYmFy\nZg==");
  EXPECT_EQ(base64EncodingWithLineLength("", 4), "");

  const QByteArray data(60, 'x');  // 80 characters: one line of 76, then 4
  const QString text = base64EncodingWithLineLength(data, 76);
  const QStringList lines = text.split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].size(), 76);
  EXPECT_EQ(lines[1].size(), 4);
  EXPECT_EQ(dataWithBase64EncodedString(text), data);  // the line feeds decode away
}

TEST(DataAdditions, PrefixAndSuffixBytes) {
  const QByteArray data("\x89PNG\r\n\x1a\n...IEND", 15);
  EXPECT_TRUE(hasPrefixBytes(data, "\x89PNG", 4));
  EXPECT_FALSE(hasPrefixBytes(data, "PNG", 3));
  EXPECT_TRUE(hasSuffixBytes(data, "IEND", 4));
  EXPECT_FALSE(hasSuffixBytes(data, "IEN", 3));
  EXPECT_TRUE(hasPrefixBytes(data, data.constData(), 15));
  EXPECT_FALSE(hasPrefixBytes(data, "\x89PNG\r\n\x1a\n...IEND!", 16));  // longer than the data
  EXPECT_FALSE(hasSuffixBytes(data, "xIEND", 16));
  EXPECT_FALSE(hasPrefixBytes(data, nullptr, 4));
  EXPECT_FALSE(hasPrefixBytes(data, "\x89", 0));
  EXPECT_FALSE(hasSuffixBytes(data, nullptr, 4));
  EXPECT_FALSE(hasSuffixBytes(data, "D", 0));
  EXPECT_FALSE(hasPrefixBytes(QByteArray(), "a", 1));
}
