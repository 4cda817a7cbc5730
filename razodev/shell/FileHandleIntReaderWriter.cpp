/*
 * Moves an int32_t to and from a device as raw bytes, treating a short transfer as failure.
 */
#include "FileHandleIntReaderWriter.h"

#include <cstring>

bool writeInt(QIODevice& device, int32_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  return device.write(bytes, sizeof bytes) == static_cast<qint64>(sizeof bytes);
}

int32_t readInt32(QIODevice& device, bool* ok) {
  char bytes[sizeof(int32_t)];
  qint64 got = 0;
  while (got < static_cast<qint64>(sizeof bytes)) {
    const qint64 n = device.read(bytes + got, static_cast<qint64>(sizeof bytes) - got);
    // Reading 0 bytes may mean that no data has arrived yet, so it waits without limit and
    // retries; an error or a failed wait ends the loop.
    if (n <= 0 && !(n == 0 && device.waitForReadyRead(-1))) break;
    if (n > 0) got += n;
  }
  if (got != static_cast<qint64>(sizeof bytes)) {
    if (ok) *ok = false;
    return 0;
  }
  int32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if (ok) *ok = true;
  return value;
}
