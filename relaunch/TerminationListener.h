#pragma once
// Finishes an in-place update: waits until the application has quit, puts
// the copy staged in a folder in the application's place, starts it again
// when asked, removes the emptied staging folder and ends the event loop
// with the run's exit status.
//
// The application counts as quit when
//   - bundle-identifier mode: no live process holds its single-instance
//     lock (the lock of SingleInstance::keyForIdentifier(boundID));
//   - pid mode: the process no longer exists (or the tool's parent already
//     went away: then the tool goes on at once). The process is held by a
//     pidfd from the start: should it end and its number pass to another
//     process, the tool is not held up by that one.
// Both are checked once a second on the event loop.
//
// The replacement never leaves the user without an application, not even
// when the tool is killed half-way: ApplicationSwap brings the staged copy
// beside the application under a hidden name (renamed, or copied across
// file systems) and swaps the two in one step; only then is the old copy
// removed. Each run first puts right what an interrupted run left.
//
// Starting again: a program is run as it is; an application folder (a
// folder with resources/Info.plist) by the program its "CFBundleExecutable"
// names inside it.
//
// Outcomes (exitStatus()): 0 installed, or nothing to install (the staging
// folder exists and is empty: a plain restart); 2 nothing installed because
// the staged copy is missing or could not be moved in; 3 installed (or
// nothing to install) but the application did not start again. The staging
// folder is removed only when it is empty by then: what else it holds is
// never touched.

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class TerminationListener : public QObject {
  Q_OBJECT

 public:
  // Bundle-identifier mode: waits for the application with this identifier
  // to quit; reopen starts it again afterwards.
  static std::unique_ptr<TerminationListener> initWithExecutablePath(const QString& executablePath,
                                                                     const QString& descFolder,
                                                                     const QString& boundID,
                                                                     bool reopen);
  // Pid mode: waits for the process to end; never starts the application
  // again. A pid of 0 or below names no process: the tool goes on at once.
  static std::unique_ptr<TerminationListener> initWithExecutablePathParentProcessId(
      const QString& executablePath, const QString& descFolder, const QString& boundID,
      int parentProcessId);

  ~TerminationListener() override;

  // Timer targets.
  void watchdogBoundID();
  void watchdog();
  // The final step: replace, reopen, clean up, end the event loop.
  void relaunch();

  // Whether the process exists (also when it belongs to another user).
  static bool processExists(int pid);

  QString oldAppPath() const { return oldAppPath_; }
  QString newAppPath() const { return newAppPath_; }
  QString newFolderPath() const { return newFolderPath_; }
  bool reOpen() const { return reOpen_; }
  QString boundID() const { return boundID_; }
  int parentProcessId() const { return parentProcessId_; }
  int exitStatus() const { return exitStatus_; }

  static constexpr int kStatusInstallFailed = 2;
  static constexpr int kStatusReopenFailed = 3;

 private:
  TerminationListener(const QString& executablePath, const QString& descFolder);
  enum class Install { Installed, NothingToInstall, Failed };
  Install install();

  QString oldAppPath_;
  QString newAppPath_;
  QString newFolderPath_;
  bool reOpen_ = false;
  QString boundID_;
  int parentProcessId_ = 0;
  int parentPidfd_ = -1;  // pid mode; -1 on kernels without pidfds

  QTimer timer_;
  bool done_ = false;
  int exitStatus_ = 0;
};
