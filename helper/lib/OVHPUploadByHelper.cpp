#include "OVHPUploadByHelper.h"

#include <array>

#include "OVHPConfig.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPNewDataRecord.h"
#include "OVHPOldDataRecord.h"
#include "OVHPSuiteInfoManager.h"
#include "OVHPUploadCollectData.h"
#include "OVHPWebCommunicate.h"
#include "StringBoolValue.h"

namespace {
using Self = OVHPAppEventBase;
OVHPUploadByHelper& me(Self& self) { return static_cast<OVHPUploadByHelper&>(self); }
std::optional<QString> none() { return std::nullopt; }

// The size a client shows the error page in when it has no suite page.
constexpr int kNoSuiteWidth = 344;
constexpr int kNoSuiteHeight = 400;
}  // namespace

std::optional<QString> OVHPUploadByHelper::performSelector(const QString& selector,
                                                           const QStringList& args, bool* known) {
  static constexpr std::array<Selector, 8> table{{
      {"collectData:version:collectionType:target:keyID:value:",
       [](Self& s, const QStringList& a) {
         me(s).collectData(a[0], a[1], a[2], a[3], a[4], a[5]);
         return none();
       }},
      {"directUploadData:version:",
       [](Self& s, const QStringList& a) {
         me(s).directUploadData(a[0], a[1]);
         return none();
       }},
      {"setProductCollectStatus:version:status:",
       [](Self& s, const QStringList& a) {
         me(s).setProductCollectStatus(a[0], a[1], a[2]);
         return none();
       }},
      {"productCollectStatus:version:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         return me(s).productCollectStatus(a[0], a[1]);
       }},
      {"regSuiteInfo:version:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         return me(s).regSuiteInfo(a[0], a[1]);
       }},
      {"netErrorPagePath:version:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         return me(s).netErrorPagePath(a[0], a[1]);
       }},
      {"uploadLog:versionID:email:filePath:title:description:",
       [](Self& s, const QStringList& a) {
         me(s).uploadLog(a[0], a[1], a[2], a[3], a[4], a[5]);
         return none();
       }},
      {"uploadUserFile:versionID:email:filePath:title:description:",
       [](Self& s, const QStringList& a) {
         me(s).uploadUserFile(a[0], a[1], a[2], a[3], a[4], a[5]);
         return none();
       }},
  }};
  return performFromTable(table, selector, args, known);
}

void OVHPUploadByHelper::collectData(const QString& productId, const QString& version,
                                     const QString& type, const QString& target,
                                     const QString& keyID, const QString& value) {
  if (!OVHPConfig::productCollectSettings(productId, version)) return;
  if (type == QLatin1String("1")) {
    if (target.isEmpty())
      OVHPOldDataRecord::share().doCommIncrease(productId, version, target, keyID);
    else
      OVHPOldDataRecord::share().doAutoCreatedIncrease(productId, version, target, keyID);
  } else if (type == QLatin1String("2")) {
    OVHPOldDataRecord::share().doCustomStringDataCollect(productId, version, target, value);
  } else if (type == QLatin1String("3")) {
    OVHPNewDataRecord::share().doCommIncrease(productId, version, target, keyID);
  } else if (type == QLatin1String("4")) {
    OVHPNewDataRecord::share().doAutoCreatedIncrease(productId, version, target, keyID);
  } else if (type == QLatin1String("5")) {
    OVHPNewDataRecord::share().doCustomStringDataCollect(productId, version, target, value);
  }
}

void OVHPUploadByHelper::directUploadData(const QString& productId, const QString& version) {
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  OVHPUploadCollectData::share().uploadCurrentData(productId, version);
}

void OVHPUploadByHelper::setProductCollectStatus(const QString& productId, const QString& version,
                                                 const QString& status) {
  OVHPConfig::setProductCollectSettings(productId, version, stringBoolValue(status));
}

QString OVHPUploadByHelper::productCollectStatus(const QString& productId, const QString& version) {
  return OVHPConfig::productCollectSettings(productId, version) ? QStringLiteral("1")
                                                                : QStringLiteral("0");
}

QString OVHPUploadByHelper::regSuiteInfo(const QString& productId, const QString&) {
  const auto info = OVHPSuiteInfoManager::share().regSuiteInfoFormDict(productId);
  if (info && !info->URL().isEmpty())
    return QStringLiteral("%1###%2###%3").arg(info->URL()).arg(info->width()).arg(info->height());
  return QStringLiteral("%1###%2###%3")
      .arg(OVHPConfig::netConnectErrorPath())
      .arg(kNoSuiteWidth)
      .arg(kNoSuiteHeight);
}

QString OVHPUploadByHelper::netErrorPagePath(const QString&, const QString&) {
  return OVHPConfig::netConnectErrorPath();
}

void OVHPUploadByHelper::uploadLog(const QString& productId, const QString& version,
                                   const QString& email, const QString& filePath,
                                   const QString& title, const QString& description) {
  OVHPWebCommunicate::shareWebCommunicate().logUpload(QStringLiteral("log"), productId, version,
                                                      email, filePath, title, description);
}

void OVHPUploadByHelper::uploadUserFile(const QString& productId, const QString& version,
                                        const QString& email, const QString& filePath,
                                        const QString& title, const QString& description) {
  OVHPWebCommunicate::shareWebCommunicate().logUpload(QStringLiteral("data"), productId, version,
                                                      email, filePath, title, description);
}
