#pragma once
// Test surroundings for the copy jobs: programs made to hang at their
// start (a preload library), small mounted file systems, process checks.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ProcessHandle.h"
#include "TestSupport.h"

namespace dvdtest {

// While it lives, every program started by this process named `program`
// (e.g. "genisoimage") hands this object a pidfd of itself and waits for
// ever instead of running. Those still hanging are killed when it goes.
//
// A hung program is no child of the test: once it has ended it is reaped
// elsewhere, and its number may pass to another process, another test's.
// It is therefore signalled and watched only through its pidfd.
class HangProgram {
 public:
  // argument: when not empty, only runs with an argument containing it hang.
  explicit HangProgram(const QString& program, const QString& argument = QString());
  ~HangProgram();
  HangProgram(const HangProgram&) = delete;
  HangProgram& operator=(const HangProgram&) = delete;

  // The id of the first hanging process; 0 when none came within timeoutMs.
  qint64 waitForHangingProcess(int timeoutMs = 30000);
  // How many programs have hung so far.
  qsizetype hungCount();
  // The hung program `pid` (an id waitForHangingProcess() gave) has ended;
  // waits at most timeoutMs. False for an id that never hung here.
  bool hasEnded(qint64 pid, int timeoutMs = 0);

 private:
  // Takes in the pidfds the hung programs have sent so far.
  void collect();

  QByteArray socketPath_;
  int socket_ = -1;
  std::vector<testsupport::ProcessHandle> hung_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> guards_;
};

// Waits until the held process has ended (a zombie has ended); false after
// timeoutMs.
bool waitUntilGone(const testsupport::ProcessHandle& process, int timeoutMs = 10000);
// Processes named `name` whose parent chain leads to `ancestor`, each held
// while it was seen to be one.
std::vector<testsupport::ProcessHandle> descendantsNamed(qint64 ancestor, const QString& name);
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

// Kills the processes named `name` whose command line holds `text` once
// they have run `seconds` (a tool made to hang), or all at once after
// endAll(); the destructor ends them all and waits until they are gone.
class HangEnder {
 public:
  HangEnder(const QString& name, const QByteArray& text, int seconds);
  ~HangEnder();
  HangEnder(const HangEnder&) = delete;
  HangEnder& operator=(const HangEnder&) = delete;
  void endAll() { endAll_ = true; }
  // None of them runs any more (false after timeoutMs).
  bool waitUntilNoneRuns(int timeoutMs = 30000) const;

 private:
  QString name_;
  QByteArray text_;
  std::atomic<bool> endAll_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A copy of the files under src (folders included) at dst.
bool copyTree(const QString& src, const QString& dst);

// A symbolic link saying `text` at `at` (whatever was there goes first).
bool symlinkAt(const QString& text, const QString& at);
// A file at `path` outside every DVD of a test: `marker` over and over,
// `size` bytes at least; the marker shows whether any of it reached an
// output.
bool writeMarkedFile(const QString& path, const QByteArray& marker, qint64 size);

}  // namespace dvdtest
