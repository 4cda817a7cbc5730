#pragma once
// Fixtures of the registry, process-list and login-item tests: application
// folders (a folder with resources/Info.plist), the helper's own folder made
// the main bundle, product defaults files and child processes that hold a
// product's single-instance lock from an application folder of their own.

#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "Bundle.h"
#include "Paths.h"
#include "PropertyList.h"
#include "SingleInstance.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace registrytest {

inline const QString kHelperId = QStringLiteral("com.zadovizo.helper_compact");

// Writes <folder>/resources/Info.plist; true on success.
inline bool makeApplicationFolder(const QString& folder, const QVariantMap& info) {
  if (!QDir().mkpath(folder + QStringLiteral("/resources"))) return false;
  return platform::PropertyList::writeFile(folder + QStringLiteral("/resources/Info.plist"), info,
                                           platform::PropertyList::Format::Xml);
}

inline QVariantMap helperInfo(const QString& version) {
  return {{QStringLiteral("CFBundleIdentifier"), kHelperId},
          {QStringLiteral("CFBundleName"), QStringLiteral("Zivezoz Helper")},
          {QStringLiteral("CFBundleExecutable"), QStringLiteral("zivezoz-helper")},
          {QStringLiteral("CFBundleVersion"), version},
          {QStringLiteral("PID"), QStringLiteral("3500")}};
}

// An application folder made the main bundle for the lifetime of the object
// (and the user defaults follow it); the previous main bundle comes back after.
class MainBundleScope {
 public:
  MainBundleScope(const QString& folder, const QVariantMap& info) {
    guard_.emplace("RAZODEV_RESOURCES");
    ok_ = makeApplicationFolder(folder, info);
    ::setenv("RAZODEV_RESOURCES",
             QFile::encodeName(folder + QStringLiteral("/resources")).constData(), 1);
    platform::Bundle::main().reload();
    platform::UserDefaults::resetStandardUserDefaults();
  }
  ~MainBundleScope() {
    platform::UserDefaults::resetStandardUserDefaults();
    guard_.reset();
    platform::Bundle::main().reload();
  }
  bool ok() const { return ok_; }

 private:
  std::optional<testsupport::EnvGuard> guard_;
  bool ok_ = false;
};

// Writes a product's defaults file in the configuration folder.
inline bool writeDomain(
    const QString& id, const QVariantMap& values,
    platform::PropertyList::Format format = platform::PropertyList::Format::Xml) {
  QDir().mkpath(platform::Paths::preferences());
  return platform::PropertyList::writeFile(
      platform::Paths::preferences() + QLatin1Char('/') + id + QStringLiteral(".plist"), values,
      format);
}

inline QString uniqueTail() {
  static int n = 0;
  return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('x') +
         QString::number(++n);
}

// A child process that dies with the test process.
inline void startChild(QProcess& p, const QString& program, const QStringList& args) {
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  p.start(program, args);
}

inline void endChild(QProcess& p) {
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(30000);
  }
}

// A copy of the platform test tool in an application folder of its own,
// holding the single-instance lock of bundleId while it runs.
class LockHolder {
 public:
  LockHolder(const QString& folder, const QVariantMap& info) : folder_(folder) {
    if (!makeApplicationFolder(folder, info)) return;
    program_ = folder + QStringLiteral("/lockholder");
    QFile::remove(program_);
    if (!QFile::copy(testsupport::binDir() + QStringLiteral("/platform-testtool"), program_)) {
      program_.clear();
      return;
    }
    QFile::setPermissions(program_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  ~LockHolder() { stop(); }

  // Starts it and waits until it holds the lock.
  bool start(const QString& bundleId) {
    if (program_.isEmpty()) return false;
    startChild(process_, program_,
               {QStringLiteral("single"), platform::SingleInstance::keyForIdentifier(bundleId),
                QStringLiteral("300"), QStringLiteral("0")});
    if (!process_.waitForStarted(30000)) return false;
    QByteArray out;
    const bool primary = testsupport::waitFor(
        [&] {
          out += process_.readAllStandardOutput();
          return out.contains("primary\n") || process_.state() == QProcess::NotRunning;
        },
        60000);
    return primary && out.contains("primary\n");
  }
  void stop() { endChild(process_); }
  qint64 pid() const { return process_.processId(); }
  QString folder() const { return folder_; }

 private:
  QString folder_;
  QString program_;
  QProcess process_;
};

}  // namespace registrytest
