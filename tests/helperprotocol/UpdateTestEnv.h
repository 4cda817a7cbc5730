#pragma once
// Surroundings of the update tests: client products made of the fake
// product program (tests/helperprotocol/fakeproduct) in application folders
// of their own, ISO images of application folders made with xorriso, the
// fake product's log, and the helper program in an application folder of
// the test's own with its install tool.

#include <signal.h>
#include <sys/types.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include "../helper/HelperAppTestEnv.h"
#include "OVHPEventConnection.h"
#include "ProcessHandle.h"
#include "SingleInstance.h"
#include "TestSupport.h"

namespace updatetest {

inline QString fakeProductProgram() {
  return testsupport::binDir() + QStringLiteral("/zivezoz-fakeproduct");
}

inline QString applicationsFolder() {
  return testsupport::homeDir() + QStringLiteral("/Applications");
}

// An application folder of the fake product: its program and
// resources/Info.plist (bundle id, PID, version and the extra keys).
inline bool makeProductFolder(const QString& folder, const QString& bundleId, const QString& pid,
                              const QString& version, const QVariantMap& extra = {}) {
  QDir(folder).removeRecursively();
  if (!QDir().mkpath(folder + QStringLiteral("/resources"))) return false;
  const QString program = folder + QStringLiteral("/zivezoz-fakeproduct");
  if (!QFile::copy(fakeProductProgram(), program)) return false;
  QFile::setPermissions(program, QFile::permissions(fakeProductProgram()));
  QVariantMap info{{QStringLiteral("CFBundleIdentifier"), bundleId},
                   {QStringLiteral("CFBundleExecutable"), QStringLiteral("zivezoz-fakeproduct")},
                   {QStringLiteral("CFBundleVersion"), version},
                   {QStringLiteral("CFBundleShortVersionString"), version},
                   {QStringLiteral("PID"), pid}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) info.insert(it.key(), it.value());
  return helperapp::writePlist(folder + QStringLiteral("/resources/Info.plist"), info);
}

// An ISO 9660 image (Rock Ridge: modes kept) of the folders, each at the top
// of the image under its own name.
inline bool makeIso(const QString& isoPath, const QStringList& folders, QString* error = nullptr) {
  QFile::remove(isoPath);
  QDir().mkpath(QFileInfo(isoPath).absolutePath());
  QStringList args{QStringLiteral("-as"),
                   QStringLiteral("mkisofs"),
                   QStringLiteral("-R"),
                   QStringLiteral("-quiet"),
                   QStringLiteral("-graft-points"),
                   QStringLiteral("-o"),
                   isoPath};
  for (const QString& f : folders) args << QFileInfo(f).fileName() + QLatin1Char('=') + f;
  QByteArray out, err;
  const int rc = testsupport::runProgram(QStringLiteral("xorriso"), args, &out, &err, 120000);
  if (rc != 0 && error) *error = QString::fromLocal8Bit(err);
  return rc == 0 && QFileInfo(isoPath).size() > 0;
}

// The fake product's log: one line per event, fields split at "|".
struct ProductLog {
  QString path;
  QList<QStringList> lines() const {
    QList<QStringList> out;
    for (const QByteArray& l : testsupport::readFile(path).split('\n'))
      if (!l.isEmpty()) out << QString::fromUtf8(l).split(QLatin1Char('|'));
    return out;
  }
  // The lines whose first fields are these.
  QList<QStringList> find(const QStringList& head) const {
    QList<QStringList> out;
    for (const QStringList& l : lines())
      if (l.mid(0, head.size()) == head) out << l;
    return out;
  }
  bool waitFor(const QStringList& head, int ms = 120000, int count = 1) const {
    return testsupport::waitFor([&] { return find(head).size() >= count; }, ms);
  }
};

// The process holding the one-copy lock of a bundle id (0: none).
inline qint64 runningPid(const QString& bundleId) {
  return platform::SingleInstance::holderPid(platform::SingleInstance::keyForIdentifier(bundleId));
}

// Ends what runs under a bundle id (a product reopened by the install tool
// is no child of the test, so it is signalled through a pidfd of the
// process that holds the lock, never by a number that may be reused).
inline void killRunning(const QString& bundleId) {
  const testsupport::ProcessHandle holder(runningPid(bundleId),
                                          [&](qint64 p) { return runningPid(bundleId) == p; });
  if (holder.isValid()) {
    holder.signal(SIGKILL);
    testsupport::waitFor([&] { return runningPid(bundleId) == 0; }, 20000);
  }
}

// A copy of the helper application: program, modules, resources with the
// overrides and its install tool.
inline QString makeHelper(const QString& folder, const QVariantMap& overrides) {
  const QString program = helperapp::makeHelperApplication(folder, overrides);
  const QString tool = folder + QStringLiteral("/resources/install");
  QFile::remove(tool);
  QFile::copy(helperapp::builtHelperFolder() + QStringLiteral("/resources/install"), tool);
  QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
  return program;
}

// A full copy (no links) of a helper application folder with another
// CFBundleVersion: the helper's own update.
inline bool copyHelperAs(const QString& from, const QString& to, const QString& version) {
  QDir(to).removeRecursively();
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  QDir().mkpath(to);
  while (it.hasNext()) {
    const QFileInfo f(it.next());
    const QString target = to + f.absoluteFilePath().mid(from.size());
    if (f.isDir()) {
      QDir().mkpath(target);
    } else {
      QDir().mkpath(QFileInfo(target).absolutePath());
      if (!QFile::copy(f.absoluteFilePath(), target)) return false;
      QFile::setPermissions(target, f.permissions());
    }
  }
  const QString plist = to + QStringLiteral("/resources/Info.plist");
  QVariantMap info = helperapp::readPlist(plist);
  info.insert(QStringLiteral("CFBundleVersion"), version);
  return helperapp::writePlist(plist, info);
}

// Every entry below folder whose name starts with prefix.
inline QStringList entriesStartingWith(const QString& folder, const QString& prefix) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo f(it.next());
    if (f.fileName().startsWith(prefix)) out << f.absoluteFilePath();
  }
  return out;
}

}  // namespace updatetest
