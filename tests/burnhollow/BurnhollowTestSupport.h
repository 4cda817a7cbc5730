#pragma once
// Fake drives for the DVD framework's tests, and a recorder of the
// notifications its steps post.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "DiscRecorder.h"
#include "DriveList.h"
#include "FakeDiscDrives.h"
#include "FakeOpticalMonitor.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

namespace burnhollowtest {

// Installs FakeDiscDrives as the drive list, recorder and monitor back end
// for the scope.
struct FakeDrives {
  std::shared_ptr<platform::FakeDiscDrives> drives = std::make_shared<platform::FakeDiscDrives>();
  FakeDrives() {
    platform::DriveList::share().setBackend(drives);
    platform::DiscRecorder::share().setBackend(nullptr);
    auto d = drives;
    platform::OpticalDeviceMonitor::setFactory(
        [d] { return std::make_unique<platform::FakeOpticalMonitor>(d); });
  }
  ~FakeDrives() {
    platform::OpticalDeviceMonitor::setFactory({});
    platform::DriveList::share().setBackend(nullptr);
  }
};

// Every notification of the given names posted while it lives.
class Recorder {
 public:
  explicit Recorder(const QStringList& names) {
    for (const QString& name : names)
      platform::NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const platform::Notification& n) { seen.push_back(n); });
  }
  ~Recorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  int count(const QString& name) const {
    int n = 0;
    for (const auto& s : seen) n += s.name == name;
    return n;
  }
  QStringList names() const {
    QStringList list;
    for (const auto& s : seen) list << s.name;
    return list;
  }
  std::vector<platform::Notification> seen;
};

// A small executable shell script in the test's home folder.
inline QString writeScript(const QString& name, const QByteArray& body) {
  const QString path = testsupport::homeDir() + QStringLiteral("/") + name;
  testsupport::writeFile(path, "#!/bin/sh\n" + body);
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
  return path;
}

// Whether a process with that id exists (and is no zombie).
inline bool processAlive(qint64 pid) {
  const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.isEmpty()) return false;
  const qsizetype close = stat.lastIndexOf(')');
  return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Ids of live processes whose command line contains text.
inline QList<qint64> processesWith(const QByteArray& text) {
  QList<qint64> pids;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    QByteArray cmd = testsupport::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    cmd.replace('\0', ' ');
    if (cmd.contains(text) && processAlive(pid)) pids << pid;
  }
  return pids;
}

}  // namespace burnhollowtest
