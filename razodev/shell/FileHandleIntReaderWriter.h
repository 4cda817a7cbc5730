#pragma once
// 32-bit integers in host byte order on a file or other device.

#include <QIODevice>

#include <cstdint>

// Writes the four bytes of value; false when they could not all be written.
bool writeInt(QIODevice& device, int32_t value);

// Reads four bytes as an integer; 0 (and *ok false) when fewer are available.
int32_t readInt32(QIODevice& device, bool* ok = nullptr);
