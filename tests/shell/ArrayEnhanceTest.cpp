/*
 * Checks how find picks the smallest element under a caller's three-way comparison, and how
 * firstObject and trimObject treat lists, including empty ones.
 */
#include "ArrayEnhance.h"

#include <gtest/gtest.h>

#include <QString>

TEST(ArrayEnhance, FirstObjectAndFind) {
  EXPECT_FALSE(firstObject({}).isValid());
  EXPECT_EQ(firstObject({QString("a"), QString("b")}).toString(), "a");

  const auto byNumber = [](const QVariant& a, const QVariant& b) {
    return a.toInt() < b.toInt() ? -1 : (a.toInt() > b.toInt() ? 1 : 0);
  };
  EXPECT_EQ(find({5, 3, 9, 1, 4}, byNumber).toInt(), 1);
  EXPECT_EQ(find({7}, byNumber).toInt(), 7);
  EXPECT_FALSE(find({}, byNumber).isValid());
  // A default-built comparison has nothing to call, so the answer is an invalid value although the
  // list has elements.
  EXPECT_FALSE(find({1, 2}, VariantComparison()).isValid());

  // Of equal smallest elements the first one comes back (the compare looks at length only).
  const auto byLength = [](const QVariant& a, const QVariant& b) {
    return int(a.toString().size()) - int(b.toString().size());
  };
  EXPECT_EQ(find({QString("ccc"), QString("ab"), QString("xy"), QString("dddd")}, byLength).toString(), "ab");
  // A reversed comparison finds the largest.
  EXPECT_EQ(find({5, 3, 9, 1}, [&](const QVariant& a, const QVariant& b) { return byNumber(b, a); }).toInt(), 9);
}

TEST(ArrayEnhance, TrimObjectDropsEmptyStrings) {
  // Strings are trimmed first and dropped if nothing is left, as with the newline; 42 is not a
  // string and passes through, so six elements become four.
  const QVariantList in{QString(" a "), QString("\n"), QString(""), QString("b\t"), 42, QString("  c d ")};
  const QVariantList out = trimObject(in);
  ASSERT_EQ(out.size(), 4);
  EXPECT_EQ(out[0].toString(), "a");
  EXPECT_EQ(out[1].toString(), "b");
  EXPECT_EQ(out[2].toInt(), 42);
  EXPECT_EQ(out[3].toString(), "c d");
  EXPECT_TRUE(trimObject({}).isEmpty());
}
