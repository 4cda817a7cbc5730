#pragma once
// AES in CBC mode through OpenSSL's EVP interface, shared by the AES classes.

#include <QByteArray>

namespace aescbc {

enum class Padding { None, Pkcs7 };

// keyBytes 16 (AES-128) or 32 (AES-256). The key and the 16-byte IV are the
// leading bytes of key and iv, zero-filled. Null on any failure (including
// data that is not whole blocks when there is no padding, or bad padding).
QByteArray encrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv,
                   int keyBytes, Padding padding);
QByteArray decrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv,
                   int keyBytes, Padding padding);

}  // namespace aescbc
