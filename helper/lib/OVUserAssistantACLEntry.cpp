#include "OVUserAssistantACLEntry.h"

#include <QDomDocument>
#include <QDomElement>
#include <optional>

#include "Bundle.h"
#include "DataAESEncrypt.h"
#include "IM_Logger.h"
#include "OVHPXMLHelper.h"
#include "OVUserAssistantErrorLogService.h"
#include "OVUserAssistantHttp.h"
#include "StringBoolValue.h"

namespace {
const char kBuiltInFtpHost[] = "res-upload.zivezoz.example";
constexpr qint64 kDefaultResourceLimit = qint64(1) << 30;

// The element at a "a/b" path below root; null when absent.
QDomElement elementAt(const QDomElement& root, const QString& path) {
  QDomElement e = root;
  for (const QString& name : path.split(u'/')) {
    e = e.firstChildElement(name);
    if (e.isNull()) return e;
  }
  return e;
}
}  // namespace

OVUserAssistantACLEntry& OVUserAssistantACLEntry::global() {
  static OVUserAssistantACLEntry* instance = new OVUserAssistantACLEntry;
  return *instance;
}

OVUserAssistantACLEntry::OVUserAssistantACLEntry() { resetForTesting(); }

void OVUserAssistantACLEntry::resetForTesting() {
  QMutexLocker lock(&mutex_);
  commDataCollectEnabled_ = true;
  ftpAddr_ = defaultFtpHost();
  ftpUsername_.clear();
  ftpPassword_.clear();
  productAcls_.clear();
}

QString OVUserAssistantACLEntry::logKey() {
  return QStringLiteral("QXmarbleoxens{3C71D0B4-9E2A-4f8d-A6C3-51B7E92F04D6}marbleoxens");
}

QString OVUserAssistantACLEntry::defaultFtpHost() {
  const QString host = platform::Bundle::main()
                           .objectForInfoDictionaryKey(QStringLiteral("res-upload-ftp-host"))
                           .toString()
                           .trimmed();
  return host.isEmpty() ? QString::fromLatin1(kBuiltInFtpHost) : host;
}

QString OVUserAssistantACLEntry::encipherValue(const QString& plain) {
  return QString::fromLatin1(encryptWithKey(plain.toUtf8(), logKey()).toBase64());
}

QString OVUserAssistantACLEntry::decipherValue(const QString& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % 16 != 0) return text;
  QByteArray plain = decryptWithKey(decoded.decoded, logKey());
  if (plain.isEmpty()) return text;
  const qsizetype nul = plain.indexOf('\0');
  if (nul >= 0) plain.truncate(nul);
  // PKCS#7 padding bytes of an enciphered text are control bytes; drop them.
  while (!plain.isEmpty() && quint8(plain.back()) <= 16 && quint8(plain.back()) > 0) plain.chop(1);
  return QString::fromUtf8(plain);
}

bool OVUserAssistantACLEntry::loadProdctAclFrom(const QUrl& url) {
  if (url.isEmpty()) return false;
  const QByteArray answer =
      OVUserAssistantHttp::get(url, OVUserAssistantErrorLogService::requestTimeoutMs());
  if (answer.isEmpty()) {
    IM_Logger::share().info("no access settings from the user-assistant service");
    return true;
  }
  loadProdctAclFromData(answer);
  return true;
}

void OVUserAssistantACLEntry::loadProdctAclFromData(const QByteArray& xml) {
  if (xml.isEmpty()) return;
  QDomDocument doc;
  if (!OVHPXMLHelper::setBoundedContent(doc, xml)) {
    IM_Logger::share().info("the user-assistant service's access settings cannot be read");
    return;
  }
  const QDomElement root = doc.documentElement();
  std::optional<bool> common;
  const QDomElement commonElement = root.firstChildElement(QStringLiteral("Common"));
  if (!commonElement.isNull() && commonElement.hasAttribute(QStringLiteral("status")))
    common = commonElement.attribute(QStringLiteral("status")) == QLatin1String("on");
  auto ftpValue = [&](const char* name) -> std::optional<QString> {
    const QDomElement e =
        elementAt(root, QStringLiteral("ResourceUpload/") + QString::fromLatin1(name));
    if (e.isNull()) return std::nullopt;
    return decipherValue(e.text());
  };
  const auto host = ftpValue("ResourceUploadFtpIP");
  const auto user = ftpValue("ResourceUploadFtpUsername");
  const auto password = ftpValue("ResourceUploadFtpPassword");
  QList<QMap<QString, QString>> entries;
  const QDomElement infos = root.firstChildElement(QStringLiteral("infos"));
  for (QDomElement info = infos.firstChildElement(QStringLiteral("info")); !info.isNull();
       info = info.nextSiblingElement(QStringLiteral("info"))) {
    QMap<QString, QString> entry;
    for (QDomElement c = info.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
      entry.insert(c.tagName(), c.text());
    entries.append(entry);
  }
  QMutexLocker lock(&mutex_);
  if (common) commDataCollectEnabled_ = *common;
  if (host) ftpAddr_ = *host;
  if (user) ftpUsername_ = *user;
  if (password) ftpPassword_ = *password;
  productAcls_ += entries;
}

QString OVUserAssistantACLEntry::flagOf(int productId, const QString& version,
                                        const QString& key) const {
  QMutexLocker lock(&mutex_);
  for (const auto& entry : productAcls_) {
    const QString pid = entry.value(QStringLiteral("product_id"));
    const QString ver = entry.value(QStringLiteral("version_name"));
    if (pid.isEmpty() || ver.isEmpty()) continue;
    bool ok = false;
    if (pid.trimmed().toInt(&ok) != productId || !ok || ver != version) continue;
    if (!entry.contains(key)) continue;
    return entry.value(key);
  }
  return QString();
}

bool OVUserAssistantACLEntry::errorDataUploadEnabledForProduct(int productId,
                                                               const QString& version) const {
  const QString v = flagOf(productId, version, QStringLiteral("CutDown"));
  return v.isNull() ? true : stringBoolValue(v);
}

bool OVUserAssistantACLEntry::experienceDataUploadEnabledForProduct(int productId,
                                                                    const QString& version) const {
  const QString v = flagOf(productId, version, QStringLiteral("Experience"));
  return v.isNull() ? true : stringBoolValue(v);
}

qint64 OVUserAssistantACLEntry::maxErrorLogResouceSizeForProduct(int productId,
                                                                 const QString& version) const {
  const QString v = flagOf(productId, version, QStringLiteral("ErrorLogResourceSize"));
  if (v.isNull()) return kDefaultResourceLimit;
  bool ok = false;
  const qint64 mib = v.trimmed().toLongLong(&ok);
  if (!ok || mib < 0 || mib > (qint64(1) << 40)) return 0;
  return mib << 20;
}

bool OVUserAssistantACLEntry::commDataCollectEnabled() const {
  QMutexLocker lock(&mutex_);
  return commDataCollectEnabled_;
}
QString OVUserAssistantACLEntry::ftpAddr() const {
  QMutexLocker lock(&mutex_);
  return ftpAddr_;
}
QString OVUserAssistantACLEntry::ftpUsername() const {
  QMutexLocker lock(&mutex_);
  return ftpUsername_;
}
QString OVUserAssistantACLEntry::ftpPassword() const {
  QMutexLocker lock(&mutex_);
  return ftpPassword_;
}
