#pragma once
// A scratch world for the user-assistant tests: temporary, state and
// configuration folders of their own, the helper's information list pointing
// at a loopback user-assistant API, and the attached files the error-log
// service hands to the upload queue recorded.

#include <QDir>
#include <QMutex>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "Bundle.h"
#include "DataAESEncrypt.h"
#include "FakeUserAssistantApi.h"
#include "OVUserAssistantACLEntry.h"
#include "OVUserAssistantErrorLogService.h"
#include "OVUserAssistantService.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace assisttest {

inline QByteArray sealForApi(const QByteArray& plain) {
  return encryptWithKey(plain, OVUserAssistantACLEntry::logKey());
}

// The plain bytes of an enciphered copy (the PKCS#7 padding removed).
inline QByteArray openSealed(const QByteArray& sealed) {
  QByteArray plain = decryptWithKey(sealed, OVUserAssistantACLEntry::logKey());
  if (plain.isEmpty()) return plain;
  const int pad = quint8(plain.back());
  if (pad < 1 || pad > 16 || pad > plain.size()) return QByteArray("<bad padding>");
  plain.chop(pad);
  return plain;
}

struct Queued {
  QString source;
  QString target;
  QString name;  // the remote name when it is not the file's own
};

class AssistWorld {
 public:
  AssistWorld() {
    for (const char* name : {"TMPDIR", "RAZODEV_RESOURCES", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      guards_.emplace_back(std::make_unique<testsupport::EnvGuard>(name));
      QDir().mkpath(scratch_.filePath(QString::fromLatin1(name)));
      ::setenv(name, QFile::encodeName(scratch_.filePath(QString::fromLatin1(name))).constData(),
               1);
    }
    api = std::make_unique<testsupport::FakeUserAssistantApi>(
        QString::fromLatin1(OVUserAssistantService::kApiKey),
        QString::fromLatin1(OVUserAssistantService::kApiFingerprint), &sealForApi);
    QVariantMap info = api->infoPlistEntries();
    info.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.zivezoz.helper"));
    info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("1.0.0.1"));
    info.insert(QStringLiteral("client ID"), QStringLiteral("CLIENT-7"));
    platform::PropertyList::writeFile(
        scratch_.filePath(QStringLiteral("RAZODEV_RESOURCES/Info.plist")), info,
        platform::PropertyList::Format::Xml);
    platform::Bundle::main().reload();
    platform::UserDefaults::resetStandardUserDefaults();
    OVUserAssistantACLEntry::global().resetForTesting();
    OVUserAssistantService::share().resetForTesting();
    OVUserAssistantErrorLogService::setRequestTimeoutMsForTesting(10000);
    OVUserAssistantErrorLogService::setResourceQueue(
        [this](const QString& source, const QString& target, const QString& name) {
          QMutexLocker lock(&mutex_);
          queued_.append({source, target, name});
        });
  }
  ~AssistWorld() {
    OVUserAssistantService::share().waitUntilIdle(60000);
    OVUserAssistantService::share().resetForTesting();
    OVUserAssistantErrorLogService::setResourceQueue({});
    OVUserAssistantErrorLogService::setRequestTimeoutMsForTesting(0);
    OVUserAssistantACLEntry::global().resetForTesting();
    api.reset();
    guards_.clear();
    platform::Bundle::main().reload();
    platform::UserDefaults::resetStandardUserDefaults();
  }

  QString path(const QString& name) const { return scratch_.filePath(name); }
  QList<Queued> queued() const {
    QMutexLocker lock(&mutex_);
    return queued_;
  }
  // Every file left in the error-log working folders.
  static QStringList workingCopies() {
    QStringList out;
    for (const char* sub : {"Indexs", "Logs", "Notices", "CrashReports"}) {
      const QDir dir(OVUserAssistantErrorLogService::workFolder(sub));
      for (const QString& name : dir.entryList(QDir::Files)) out << dir.filePath(name);
    }
    return out;
  }

  std::unique_ptr<testsupport::FakeUserAssistantApi> api;

 private:
  QTemporaryDir scratch_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> guards_;
  mutable QMutex mutex_;
  QList<Queued> queued_;
};

}  // namespace assisttest
