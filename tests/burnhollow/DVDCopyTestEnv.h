#pragma once
// Test surroundings for the copy jobs: programs made to hang at their
// start (a preload library), small mounted file systems, process checks.

#include <QString>
#include <memory>
#include <vector>

#include "TestSupport.h"

namespace dvdtest {

// While it lives, every program started by this process named `program`
// (e.g. "genisoimage") writes its process id to markFile() and waits for
// ever instead of running. Those still hanging are killed when it goes.
class HangProgram {
 public:
  // argument: when not empty, only runs with an argument containing it hang.
  explicit HangProgram(const QString& program, const QString& argument = QString());
  ~HangProgram();
  HangProgram(const HangProgram&) = delete;
  HangProgram& operator=(const HangProgram&) = delete;

  QString markFile() const { return mark_; }
  // The id of the first hanging process; 0 when none came within timeoutMs.
  qint64 waitForHangingProcess(int timeoutMs = 30000) const;

 private:
  QString mark_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> guards_;
};

// The process is gone (or only a zombie waiting to be reaped).
bool processGone(qint64 pid);
// Waits until it is gone; false after timeoutMs.
bool waitUntilGone(qint64 pid, int timeoutMs = 10000);
// Processes named `name` whose parent chain leads to `ancestor`.
std::vector<qint64> descendantsNamed(qint64 ancestor, const QString& name);
// Processes named `name` whose command line holds `text` (e.g. a path of
// the test's own, so other programs' runs are not counted).
std::vector<qint64> processesNamed(const QString& name, const QByteArray& text);

// A tmpfs mounted at a fresh folder for as long as it lives; isMounted()
// false when this process may not mount (the test is then skipped).
class SmallDisk {
 public:
  // options: tmpfs's ("size=2m"); readOnly mounts it read-only.
  SmallDisk(const QString& name, const QString& options, bool readOnly = false);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool isMounted() const { return mounted_; }
  QString path() const { return path_; }

 private:
  QString path_;
  bool mounted_ = false;
};

}  // namespace dvdtest
