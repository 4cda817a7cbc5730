#pragma once
// Base64 (RFC 4648 alphabet, "=" padding) and byte-prefix tests on data.

#include <QByteArray>
#include <QString>

#include <cstddef>

// Decodes Base64 text leniently: characters outside the alphabet (spaces,
// line breaks, anything else) are skipped; decoding ends at the first "=";
// a partial group at the end without "=" is dropped. A null string gives
// empty data.
QByteArray dataWithBase64EncodedString(const QString& text);
// The same decoding (the initialiser form).
QByteArray initWithBase64EncodedString(const QString& text);

// base64EncodingWithLineLength(data, 0).
QString base64Encoding(const QByteArray& data);

// The encoded text; with lineLength above 0 a "\n" follows each group of four
// characters after which the line holds at least lineLength characters.
QString base64EncodingWithLineLength(const QByteArray& data, unsigned lineLength);

// Whether data begins / ends with the given bytes; false for a null pointer
// or a length of 0.
bool hasPrefixBytes(const QByteArray& data, const void* bytes, std::size_t length);
bool hasSuffixBytes(const QByteArray& data, const void* bytes, std::size_t length);
