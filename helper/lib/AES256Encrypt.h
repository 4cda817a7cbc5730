#pragma once
// AES-128 in CBC mode (whatever the name says), through OpenSSL.
//
// The key is the first 16 bytes of the key data (missing bytes are zero),
// the IV the first 16 bytes of the IV data (zero bytes when there is none or
// it is shorter). Null data or key, or empty ones, give a null result, as
// does a failure of the cipher.

#include <QByteArray>

class AES256Encrypt {
 public:
  // Encrypts with PKCS#7 padding.
  static QByteArray encryptData(const QByteArray& data, const QByteArray& key,
                                const QByteArray& iv = QByteArray());
  // Decrypts without removing any padding: every decrypted byte is returned.
  // The data must be whole blocks.
  static QByteArray decryptData(const QByteArray& data, const QByteArray& key,
                                const QByteArray& iv = QByteArray());
};
