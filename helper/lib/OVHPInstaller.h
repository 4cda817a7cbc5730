#pragma once
// Installs a downloaded product update, a companion ("bind") application or
// the helper's own update: unpacks the download (ExtractDMG for "dmg" and
// "iso", ExtractArchive otherwise), finds the installed copy of the
// application, and when the unpacked copy is newer hands the replacement to
// the install tool ("install" in the helper's resources: the relaunch
// program) with its four arguments:
//   <installed application> <unpacked folder> <bundle id> YES|NO   (products)
//   <helper folder> <unpacked folder> <helper bundle id> <helper pid>  (itself)
//
// An "application" is a folder holding resources/Info.plist. The installed
// copy of bundle id B (N = the third dot-separated part of B): the folder in
// "ExecutableFile" of B's user defaults ($XDG_CONFIG_HOME/B.plist) when it
// exists, else ~/Applications/N, ~/Applications/Utilities/N, the folder of
// B's running process, else ~/Applications/N (not there yet). A bundle id
// with fewer than three parts has no installed copy: the install fails.
//
// Checked before the tool is started: the unpack was clean, the unpacked
// application carries the expected bundle id (the product's, the helper's
// own for its update), whatever is at the installed path is an installed
// copy of that same bundle id (an application folder, not a link; anything
// else there is never replaced: the install fails and names it), and the
// unpacked application is newer than the installed one. A product or
// companion install succeeds only when the tool exits with 0 (installed) or
// 3 (installed, not started again); any other status, a crash, a failed
// unpack or a missing application is a failure. Same version or older: the
// unpacked folder is removed and the install counts as done.
//
// The result callback runs on the main thread, with nullptr where a failed
// unpack of a product or companion is reported, and with the installer
// otherwise. The helper's own update reports nothing: it starts the tool
// without waiting (the tool waits for the helper's process to end) and then
// calls the terminate function.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ExtractBase.h"

class OVHPInstaller {
 public:
  using Result = std::function<void(OVHPInstaller*)>;

  OVHPInstaller(const QString& downFilePath, Result result);
  OVHPInstaller(std::shared_ptr<ExtractBase> extract, Result result);
  ~OVHPInstaller();
  OVHPInstaller(const OVHPInstaller&) = delete;
  OVHPInstaller& operator=(const OVHPInstaller&) = delete;

  // A product update from the downloaded file; answers the unpacker's extract().
  bool runInstanllOther(const QString& bundleId, bool reOpen);
  // A product update from the unpacker given at creation.
  void runInstanllOtherWithExtract(const QString& bundleId, bool reOpen);
  // The helper's own update from the downloaded file / the given unpacker.
  bool runInstanllSelf();
  void runInstanllSelfWithExtract();
  // A companion application from the downloaded file.
  bool runInstanllBindApp(const QString& productID, bool reOpen);

  bool installSuccess() const { return installSuccess_; }
  QString downFilePath() const { return downFilePath_; }
  QString productID() const { return productID_; }
  QString appPath() const { return appPath_; }
  // Why the install failed, for the log; empty on success.
  QString errorText() const { return errorText_; }
  // The exit status of the install tool; -1 when it did not run or crashed.
  int toolExitStatus() const { return toolExitStatus_; }
  std::shared_ptr<ExtractBase> extracter() const { return extracter_; }

  // The function that quits the helper after its own update has been handed over.
  void setTerminate(std::function<void()> terminate) { terminate_ = std::move(terminate); }

  // The installed-application search for a bundle id.
  static QString getAppPath(const QString& bundleId);

  // Removes the staging folders that a killed unpack left in folder.
  static int removeLeftoverStaging(const QString& folder);

  // Seams for tests: the install tool (default <helper folder>/resources/install),
  // the applications folder (default ~/Applications) and the helper's own
  // folder (default the folder of the running program). Empty: the default.
  static void setInstallToolPath(const QString& path);
  static QString installToolPath();
  static void setApplicationsFolder(const QString& path);
  static QString applicationsFolder();
  static void setSelfBundlePath(const QString& path);
  static QString selfBundlePath();

 private:
  enum class Mode { None, Other, Self, BindApp };
  std::shared_ptr<ExtractBase> makeExtracter(const QString& path);
  void isUpgradeOtherSucess(ExtractBase* extract);
  void isUpgradeSelfSucess(ExtractBase* extract);
  void updateSelfCopyFile();
  void report(bool withInstaller);

  struct CopyJob;
  struct CopyOutcome;
  static CopyOutcome runProductCopy(const CopyJob& job, const std::atomic<bool>& cancel);
  void finishCopy(const CopyOutcome& outcome);

  QString downFilePath_;
  QString upgradeFileBundleID_;
  Result result_;
  bool isReOpen_ = false;
  bool installSuccess_ = false;
  QString appPath_;
  std::shared_ptr<ExtractBase> extracter_;
  bool bBindDmg_ = false;
  QString productID_;
  QString errorText_;
  int toolExitStatus_ = -1;
  Mode mode_ = Mode::None;
  std::function<void()> terminate_;

  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<OVHPInstaller*> alive_;
  std::thread copyThread_;
};
