/*
 * Checks conversion between QString and zero-terminated UTF-32 in both directions, including null
 * input and invalid values.
 */
#include "StringFSRef.h"

#include <gtest/gtest.h>

TEST(StringFSRef, Utf32RoundTripOutsideTheBmp) {
  const QString text = QString::fromUtf8("Film \u00E9\u4E2D \U0001F3AC\U00010400");
  const std::u32string wide = utf32String(text);
  // Five characters for "Film " with its space, two letters, a space and two symbols make ten; in
  // UTF-16 the symbols would need two units each, twelve in all.
  ASSERT_EQ(wide.size(), 10u);
  EXPECT_EQ(wide[8], U'\U0001F3AC');
  EXPECT_EQ(wide[9], U'\U00010400');
  EXPECT_EQ(wide.c_str()[10], U'\0');  // zero-terminated array
  EXPECT_EQ(stringWithUtf32string(wide.c_str()), text);
  EXPECT_EQ(stringWithUtf32string(wide), text);

  EXPECT_TRUE(utf32String(QString()).empty());
  EXPECT_EQ(stringWithUtf32string(static_cast<const char32_t*>(nullptr)), "");

  // A terminator inside the array ends the text; invalid values become U+FFFD.
  const char32_t raw[] = {U'a', 0x110000, U'b', 0, U'c', 0};
  EXPECT_EQ(stringWithUtf32string(raw), QString::fromUtf8("a\uFFFDb"));
}
