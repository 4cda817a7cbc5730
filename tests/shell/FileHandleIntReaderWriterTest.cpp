/*
 * Writes 32-bit integers to a device with writeInt and reads them back with readInt32, which
 * reports success through its ok flag and returns 0 on failure.
 */
#include "FileHandleIntReaderWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cstring>

TEST(FileHandleIntReaderWriter, WritesAndReadsHostOrderIntegers) {
  const QString path = testsupport::homeDir() + "/ints.bin";
  const int32_t values[] = {0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX};
  {
    // The block closes the file, which flushes its buffer before the raw bytes are read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int32_t v : values) EXPECT_TRUE(writeInt(file, v));
  }
  const QByteArray raw = testsupport::readFile(path);
  ASSERT_EQ(raw.size(), 24);
  int32_t third = 0;
  // Offset 12 is 3 × 4, the start of the fourth value.
  std::memcpy(&third, raw.constData() + 12, 4);
  EXPECT_EQ(third, 0x12345678);  // host byte order, four bytes each

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  for (int32_t v : values) {
    bool ok = false;
    EXPECT_EQ(readInt32(file, &ok), v);
    EXPECT_TRUE(ok);
  }
  // Starting from true shows that readInt32 itself clears the flag.
  bool ok = true;
  EXPECT_EQ(readInt32(file, &ok), 0);  // at the end
  EXPECT_FALSE(ok);
}

TEST(FileHandleIntReaderWriter, ShortReadsAndFailedWrites) {
  QByteArray three("\x01\x02\x03", 3);
  QBuffer buffer(&three);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  bool ok = true;
  // Three bytes are one short of an integer, and no partial value is returned.
  EXPECT_EQ(readInt32(buffer, &ok), 0);
  EXPECT_FALSE(ok);

  QFile closed(testsupport::homeDir() + "/never-opened");
  EXPECT_FALSE(writeInt(closed, 7));
}
