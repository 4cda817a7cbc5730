#pragma once
// Puts a staged copy of an application (a file or a folder) in the
// application's place, so that a kill, a crash or a power cut at any moment
// leaves a whole application at its path, old or new, and the next run can
// put right what was left:
//
//  1. The staged copy comes beside the application under a hidden name: it
//     is renamed there when both are on one file system, else copied to
//     ".<name>.relaunch-copy-<random>", synced to the disk, and renamed.
//     The hidden name of a complete copy is ".<name>.relaunch-ready-<inode>",
//     the number being that copy's own inode.
//  2. The application and the copy swap names in one step (renameat2 with
//     RENAME_EXCHANGE). A file system that cannot: a file replaces a file
//     by one rename; where a folder is involved, the application is renamed
//     to ".<name>.relaunch-old-<random>" and the copy renamed into its place
//     at once.
//  3. The old application, now under a hidden name, is removed.
//
// So every name a run leaves says what it holds: a "copy" name a half copy;
// a "ready" name holding its own inode a complete copy not swapped in; a
// "ready" name holding another inode, or an "old" name, the old
// application. recover() reads them: where the application's path is empty
// it puts the complete new copy there, else the old application back; then
// it removes what is left. No other name is ever touched.
//
// The application's folder is locked (flock) while an object lives, so two
// runs never work in it at once.
//
// Test hooks (environment): RELAUNCH_TEST_KILL_AT=<step> kills the process
// at that step ("copying": half-way through the copy; "copied": the
// complete copy has its hidden name; "aside": the application folder is
// aside, without the exchange; "exchanged": the new application is in
// place; "removing": the first file of the old one was removed).
// RELAUNCH_TEST_NO_EXCHANGE=1 acts as on a file system without the exchange.

#include <QString>

class ApplicationSwap {
 public:
  explicit ApplicationSwap(const QString& appPath);
  ~ApplicationSwap();
  ApplicationSwap(const ApplicationSwap&) = delete;
  ApplicationSwap& operator=(const ApplicationSwap&) = delete;

  // Puts right what an interrupted run left beside the application. True
  // when it put an interrupted update's new copy in place.
  bool recover();
  // Removes the leftovers of an interrupted run in another folder (the
  // staging folder: a half copy, or a staged copy that was being removed).
  void removeLeftoversIn(const QString& folder);

  // Moves or copies the staged copy in (steps 1 and 2). False, with the
  // reason in *error, when the application was left as it was (the staged
  // copy then stays too).
  bool install(const QString& stagedPath, QString* error);
  // After install(): removes the old application and, when it was copied
  // in, the staged copy (step 3).
  void finish();

 private:
  bool syncFolder();
  QString appPath_;
  QString folder_;
  QString name_;
  int folderFd_ = -1;
  QString oldCopy_;     // where the old application is after the swap ("": gone)
  QString copiedFrom_;  // a staged copy that was copied in, not moved
};
