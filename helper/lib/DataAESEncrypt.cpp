#include "DataAESEncrypt.h"

#include "AES256Encrypt.h"
#include "Md5Encrypt.h"
#include "OVFAES256Encrypt.h"
#include "OVFMd5Encrypt.h"

namespace {

// The key text's MD5 (32 lower-case hexadecimal digits); null for no key.
QString digestOf(const QString& key, bool viaOVF) {
  const QString m = viaOVF ? OVFMd5Encrypt::encryptString(key) : Md5Encrypt::encryptString(key);
  return m.size() == 32 ? m : QString();
}

}  // namespace

QByteArray encryptWithKey(const QByteArray& data, const QString& key) {
  const QString m = digestOf(key, false);
  if (m.isNull()) return {};
  return AES256Encrypt::encryptData(data, m.left(16).toUtf8(), m.right(16).toUtf8());
}

QByteArray decryptWithKey(const QByteArray& data, const QString& key) {
  const QString m = digestOf(key, false);
  if (m.isNull()) return {};
  return AES256Encrypt::decryptData(data, m.left(16).toUtf8(), m.right(16).toUtf8());
}

QByteArray encryptForAESPadingWithKey(const QByteArray& data, const QString& key) {
  const QString m = digestOf(key, true);
  if (m.isNull()) return {};
  return OVFAES256Encrypt::encryptDataForPading(data, m.toUtf8(), m.right(16).toUtf8());
}

QByteArray decryptForAESPadingWithKey(const QByteArray& data, const QString& key) {
  const QString m = digestOf(key, true);
  if (m.isNull()) return {};
  return OVFAES256Encrypt::decryptDataForPading(data, m.toUtf8(), m.right(16).toUtf8());
}
