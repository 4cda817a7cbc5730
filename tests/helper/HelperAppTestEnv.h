#pragma once
// Surroundings of the helper program's tests: the helper's own information
// list (with values a test sets), fake client products (a defaults file and
// an application folder), a client that runs (a held one-copy lock), the
// program itself in an application folder of the test's own.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "Bundle.h"
#include "OVHPProductManager.h"
#include "PropertyList.h"
#include "SingleInstance.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace helperapp {

inline QString builtHelperFolder() { return testsupport::binDir() + QStringLiteral("/zivezoz"); }

inline bool writePlist(const QString& path, const QVariantMap& map) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return platform::PropertyList::writeFile(path, map, platform::PropertyList::Format::Xml);
}

inline QVariantMap readPlist(const QString& path) {
  const auto v = platform::PropertyList::readFile(path);
  return v ? v->toMap() : QVariantMap();
}

// A copy of the built helper's resources in folder, its Info.plist with the
// overrides (an invalid value removes a key).
inline void copyHelperResources(const QString& folder, const QVariantMap& overrides) {
  const QString src = builtHelperFolder() + QStringLiteral("/resources");
  QDir().mkpath(folder);
  for (const QFileInfo& f : QDir(src).entryInfoList(QDir::Files)) {
    if (f.fileName() == QLatin1String("Info.plist") || f.fileName() == QLatin1String("install"))
      continue;
    QFile::remove(folder + QLatin1Char('/') + f.fileName());
    QFile::copy(f.absoluteFilePath(), folder + QLatin1Char('/') + f.fileName());
  }
  QVariantMap info = readPlist(src + QStringLiteral("/Info.plist"));
  // No test reaches out: unless a test names a service of its own, every
  // service address is a loopback port where nothing listens, so a request
  // is refused at once instead of waiting on a name lookup.
  const QString nowhere = QStringLiteral("http://127.0.0.1:9/");
  info.insert(QStringLiteral("Service URL"), nowhere);
  info.insert(QStringLiteral("Org Sevice URL"), true);
  info.insert(QStringLiteral("Test Service URL"), nowhere);
  info.insert(QStringLiteral("FTP Service URL"), nowhere);
  info.insert(QStringLiteral("Statistics Host"), QStringLiteral("127.0.0.1:9"));
  // The user-assistant API and its default FTP host for attached files.
  info.insert(QStringLiteral("api-root-url"), QStringLiteral("http://127.0.0.1:9"));
  info.insert(QStringLiteral("res-upload-ftp-host"), QStringLiteral("127.0.0.1:9"));
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    if (it.value().isValid())
      info.insert(it.key(), it.value());
    else
      info.remove(it.key());
  }
  writePlist(folder + QStringLiteral("/Info.plist"), info);
}

// Makes the helper's information list (with the overrides) the main bundle of
// this test process, with fresh user defaults of its domain.
inline void useHelperBundle(const QVariantMap& overrides = {}) {
  static int n = 0;
  // An application folder of its own: the login item names its folder.
  const QString folder =
      testsupport::homeDir() + QStringLiteral("/helper-app-%1/resources").arg(++n);
  copyHelperResources(folder, overrides);
  ::setenv("RAZODEV_RESOURCES", QFile::encodeName(folder).constData(), 1);
  platform::Bundle::main().reload();
  platform::UserDefaults::resetStandardUserDefaults();
}

// A client product of the family: its defaults file, and its application
// folder with resources/Info.plist ("TipsEnable" when given).
inline QString installFakeProduct(const QString& bundleId, const QString& pid,
                                  const QString& version, std::optional<bool> tipsEnable) {
  const QString app = testsupport::homeDir() + QStringLiteral("/apps/") + bundleId;
  QVariantMap info{{QStringLiteral("CFBundleIdentifier"), bundleId},
                   {QStringLiteral("PID"), pid},
                   {QStringLiteral("CFBundleVersion"), version}};
  if (tipsEnable) info.insert(QStringLiteral("TipsEnable"), *tipsEnable);
  writePlist(app + QStringLiteral("/resources/Info.plist"), info);
  writePlist(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + bundleId +
                 QStringLiteral(".plist"),
             {{QStringLiteral("PID"), pid},
              {QStringLiteral("Version"), version},
              {QStringLiteral("ExecutableFile"), app},
              {QStringLiteral("CFBundleShortVersionString"), version}});
  return app;
}

inline void removeFakeProduct(const QString& bundleId) {
  QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + bundleId +
                QStringLiteral(".plist"));
  QDir(testsupport::homeDir() + QStringLiteral("/apps/") + bundleId).removeRecursively();
}

// A running client product: this process holds its one-copy lock.
inline std::unique_ptr<platform::SingleInstance> runClient(const QString& bundleId) {
  auto lock = std::make_unique<platform::SingleInstance>(
      platform::SingleInstance::keyForIdentifier(bundleId));
  if (!lock->tryBecomePrimary()) return nullptr;
  return lock;
}

inline QString autostartFile() {
  return qEnvironmentVariable("XDG_CONFIG_HOME") +
         QStringLiteral("/autostart/com.zadovizo.helper_compact.desktop");
}

// The program and the modules it loads, as built.
inline const QStringList& helperProgramFiles() {
  static const QStringList files{QStringLiteral("zivezoz-helper"),
                                 QStringLiteral("libzivezoz-helper-app.so"),
                                 QStringLiteral("libzivezoz-helper-web.so")};
  return files;
}

// One built file of the helper's folder linked (or copied) into folder.
inline void placeHelperFile(const QString& folder, const QString& name) {
  const QString from = builtHelperFolder() + QLatin1Char('/') + name;
  const QString to = folder + QLatin1Char('/') + name;
  QFile::remove(to);
  if (!QFileInfo::exists(from)) return;
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
  }
}

// The helper program in an application folder of the test's own (the
// program and its modules linked or copied, its resources with the
// overrides).
inline QString makeHelperApplication(const QString& folder, const QVariantMap& overrides) {
  QDir().mkpath(folder);
  for (const QString& name : helperProgramFiles()) placeHelperFile(folder, name);
  copyHelperResources(folder + QStringLiteral("/resources"), overrides);
  return folder + QStringLiteral("/zivezoz-helper");
}

// Every file below root with its size and modification time, by path.
inline QMap<QString, QString> fileTree(const QString& root) {
  QMap<QString, QString> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo f(it.next());
    out.insert(f.absoluteFilePath(),
               QStringLiteral("%1 %2").arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch()));
  }
  return out;
}

}  // namespace helperapp
