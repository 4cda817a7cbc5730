/*
 * Forwards to the shared CBC code with a 16-byte key, padding on encryption but not stripping it
 * on decryption.
 */
#include "AES256Encrypt.h"

#include "AesCbc.h"

QByteArray AES256Encrypt::encryptData(const QByteArray& data, const QByteArray& key,
                                      const QByteArray& iv) {
  return aescbc::encrypt(data, key, iv, 16, aescbc::Padding::Pkcs7);
}

QByteArray AES256Encrypt::decryptData(const QByteArray& data, const QByteArray& key,
                                      const QByteArray& iv) {
  // A 5-byte text encrypted above comes back as 16 bytes, the last eleven being padding.
  return aescbc::decrypt(data, key, iv, 16, aescbc::Padding::None);
}
