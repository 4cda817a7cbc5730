/*
 * Checks the texts made for byte counts, speeds and durations against tables of inputs that sit at
 * unit and rounding boundaries.
 */
#include <gtest/gtest.h>

#include "StringHumanReadable.h"

namespace {

struct Case {
  qint64 value;
  const char* text;
};

// Units are decimal, and a value must exceed 1000 of one unit to reach the next: 1000000 stays
// "1000.0 KB", 1000001 becomes "1.0 MB".
TEST(StringHumanReadable, FileSizes) {
  const Case cases[] = {{-7, "0.0 KB"},
                        {0, "0.0 KB"},
                        {999, "1.0 KB"},
                        {1000000, "1000.0 KB"},
                        {1000001, "1.0 MB"},
                        {1500000, "1.5 MB"},
                        {1000000000, "1000.0 MB"},
                        {2500000000LL, "2.5 GB"}};
  // A mismatch doesn't end the loop; the streamed value tells which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(stringWithFilesize(c.value), QString::fromUtf8(c.text)) << c.value;
}

// Rounding happens at each unit step: 1499999 becomes 1500 KB, then 2 MB, though it is nearer to 1
// MB.
TEST(StringHumanReadable, Speeds) {
  const Case cases[] = {{-1, "0 KB/S"},           {0, "0 KB/S"},          {499, "0 KB/S"},
                        {500, "1 KB/S"},          {1000000, "1000 KB/S"}, {1499999, "2 MB/S"},
                        {2499999, "3 MB/S"},      {1500000000, "2 GB/S"}, {1499999999, "2 GB/S"},
                        {1498999999, "1499 MB/S"}};
  for (const Case& c : cases)
    EXPECT_EQ(stringWithSpeed(c.value), QString::fromUtf8(c.text)) << c.value;
}

// The unit is picked before rounding, so 3599 gives "60.0 minutes", not "1.0 hours".
TEST(StringHumanReadable, SecondsInWords) {
  const Case cases[] = {{-5, "1 second"},    {0, "1 second"},        {1, "1 second"},
                        {2, "2 seconds"},    {59, "59 seconds"},     {60, "1.0 minutes"},
                        {90, "1.5 minutes"}, {3599, "60.0 minutes"}, {3600, "1.0 hours"},
                        {5400, "1.5 hours"}};
  for (const Case& c : cases)
    EXPECT_EQ(stringWithSeconds(c.value), QString::fromUtf8(c.text)) << c.value;
}

// Division truncates toward zero, so -61 gives -1 in both fields.
TEST(StringHumanReadable, ClockText) {
  const Case cases[] = {{0, "00:00"},        {61, "01:01"},  {3599, "59:59"},    {3600, "01:00:00"},
                        {86399, "23:59:59"}, {-61, "-1:-1"}, {-3661, "-1:-1:-1"}};
  for (const Case& c : cases)
    EXPECT_EQ(stringWithDuration(c.value), QString::fromUtf8(c.text)) << c.value;
}

}  // namespace
