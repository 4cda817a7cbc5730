#pragma once
// The crash reporter: when the process dies of a fatal signal or an uncaught
// C++ exception, it writes a report into the user's state folder
//
//   <logs>/<appName>/CrashReports/<appName>-<YYYYMMDD>-<HHMMSS>-<pid>.crash
//
// holding the signal, the process, the application's name and version, a
// backtrace and the tail of every attached log file, and then lets the
// process die of the same signal. The next start finds the reports with
// pendingReports() and hands them to the user as it sees fit; once shown,
// markReportsSeen() moves them into "CrashReports/Seen" so each report is
// found once. Reports stay on this computer; nothing is uploaded.
//
// Everything the signal handler needs (folder, texts, attachment paths) is
// prepared by install() and addAdditionalFile(); the handler itself uses only
// async-signal-safe calls and runs on an alternate signal stack, so a stack
// overflow of the thread that called install() (the main thread) is reported
// too. Only one reporter is installed at a time.

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

class CrashReporter;

class CrashReporterDelegate {
 public:
  virtual ~CrashReporterDelegate() = default;
  // An uncaught C++ exception is about to end the process. Called on the
  // thread that threw, before the report is written; exceptionText is the
  // exception's what(). Fatal signals do not come here: nothing but
  // async-signal-safe work may run in a signal handler.
  virtual void willHandleSystemException(CrashReporter* reporter, const QString& exceptionText) {
    (void)reporter;
    (void)exceptionText;
  }
};

class CrashReporter {
 public:
  // database: the name of the report collection, written into each report.
  CrashReporter(const QString& database, const QString& appName, const QString& version);
  ~CrashReporter();  // uninstalls

  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  QString database() const;
  QString appName() const;
  QString version() const;

  // Not owned; the delegate detaches itself (setDelegate(nullptr)) before it goes.
  void setDelegate(CrashReporterDelegate* delegate);
  CrashReporterDelegate* delegate() const;

  // Quiet: the crash writes its report and says nothing. Otherwise a line
  // naming the report goes to standard error as well. Default: off.
  void setQuietMode(bool quiet);
  bool quietMode() const;

  // Whether a reply of a report collection service would be shown. Reports
  // are not sent anywhere, so there is never a reply; the setting is kept
  // for callers. Default: off.
  void setSuppressReply(bool suppress);
  bool suppressReply() const;

  // A file whose last kAttachmentTail bytes go into each report, or a folder
  // whose files (not its subfolders) are attached that way. The folder is
  // listed at the moment of the crash, so files created later are included.
  // May be called before or after install().
  void addAdditionalFile(const QString& path);
  QStringList additionalFiles() const;

  // Sets the fatal signal handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
  // SIGTRAP) and the handler for uncaught exceptions, and creates the reports
  // folder. False when the folder cannot be created (nothing is installed then).
  bool install();
  // Restores the handlers that were there before install().
  void uninstall();
  bool isInstalled() const;

  QString reportsFolder() const;
  // Reports not yet marked seen, oldest first (absolute paths).
  QStringList pendingReports() const;
  // Moves the pending reports into the "Seen" subfolder. False when one
  // could not be moved (it stays pending).
  bool markReportsSeen();

  static constexpr long kAttachmentTail = 64 * 1024;
  // Files attached from one folder at most.
  static constexpr int kMaxFilesPerFolder = 32;

 private:
  void publishState();
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
