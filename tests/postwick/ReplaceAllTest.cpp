#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AuthNUploadObj.h"

namespace {

struct ReplaceCase {
  const char* text;
  const char* from;
  const char* to;
  const char* expected;
};

TEST(ReplaceAll, ReplacesAndEndsOnEveryKindOfPattern) {
  const ReplaceCase cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      // Shorter replacements that make a new occurrence are replaced too.
      {"aab", "ab", "b", "b"},
      {"aaaab", "ab", "b", "b"},
      {"xaabyaab", "ab", "b", "xbyb"},
      {"abcabc", "abc", "", ""},
      {"aaa", "aa", "a", "a"},
      // Replacements that hold from, or are as long, are not searched again.
      {"ab", "ab", "bbaa", "bbaa"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"abab", "ab", "ab", "abab"},
      {"aab", "ab", "ba", "aba"},
      // An empty from changes nothing.
      {"text", "", "x", "text"},
      {"", "", "x", ""},
      {"", "a", "b", ""},
      {"no match", "xyz", "q", "no match"},
      {"\xc3\xbc-\xc3\xbc", "\xc3\xbc", "ue", "ue-ue"},
  };
  for (const ReplaceCase& c : cases)
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected)
        << "\"" << c.text << "\" \"" << c.from << "\" -> \"" << c.to << "\"";
}

TEST(ReplaceAll, KeepsZeroBytesAndLongTexts) {
  const std::string withZero("a\0b\0c", 5);
  EXPECT_EQ(ReplaceAll(withZero, std::string("\0", 1), "-"), "a-b-c");
  // A long run that shrinks step by step still ends quickly.
  const std::string many = std::string(200000, 'a') + "b";
  EXPECT_EQ(ReplaceAll(many, "ab", "b"), "b");
  EXPECT_EQ(ReplaceAll(std::string(100000, 'x'), "x", "yy"), std::string(200000, 'y'));
}

TEST(PostwickSymbols, IdentifierAndVersion) {
  const unsigned char iid[16] = {0x2b, 0x61, 0x50, 0xb2, 0x8d, 0x97, 0xab, 0x41,
                                 0x98, 0x16, 0x93, 0xf0, 0x22, 0xc1, 0xb9, 0xe6};
  EXPECT_EQ(std::memcmp(IID_IRavelport, iid, 16), 0);
  EXPECT_EQ(PostwickVersionNumber, 1.0);
  EXPECT_STREQ(reinterpret_cast<const char*>(PostwickVersionString),
               "@(#)PROGRAM:Postwick  PROJECT:Postwick-1\n");
}

}  // namespace
