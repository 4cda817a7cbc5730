#include "OVHPMachineId.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstring>

namespace {

const char kDefaultPath[] = "/etc/machine-id";

QMutex& pathMutex() {
  static QMutex m;
  return m;
}

QString& overridePath() {
  static QString p;
  return p;
}

}  // namespace

QString OVHPMachineId::machineIdPath() {
  QMutexLocker lock(&pathMutex());
  return overridePath().isEmpty() ? QString::fromLatin1(kDefaultPath) : overridePath();
}

void OVHPMachineId::setMachineIdPathForTesting(const QString& path) {
  QMutexLocker lock(&pathMutex());
  overridePath() = path;
}

QString OVHPMachineId::appSpecificIdFromText(const QByteArray& machineIdText) {
  // The file holds 32 hexadecimal digits and a line end; an empty file or
  // "uninitialized" (an image not yet booted) is no machine id.
  const QByteArray text = machineIdText.trimmed();
  if (text.size() != 32) return {};
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return {};
  }
  const QByteArray machineId = QByteArray::fromHex(text);
  if (machineId.count('\0') == machineId.size()) return {};

  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (HMAC(EVP_sha256(), machineId.constData(), int(machineId.size()),
           reinterpret_cast<const unsigned char*>(kAppId), std::strlen(kAppId), mac,
           &macLength) == nullptr ||
      macLength < 16) {
    return {};
  }
  // A version 4 UUID of the variant of RFC 4122, as systemd marks its
  // application-specific machine ids.
  mac[6] = static_cast<unsigned char>((mac[6] & 0x0f) | 0x40);
  mac[8] = static_cast<unsigned char>((mac[8] & 0x3f) | 0x80);
  const QByteArray hex = QByteArray(reinterpret_cast<const char*>(mac), 16).toHex().toUpper();
  return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                             hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

QString OVHPMachineId::appSpecificId() {
  QFile file(machineIdPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return appSpecificIdFromText(file.read(256));
}
