#pragma once
// The update checker. It reads the application's update feed, an RSS
// document whose items each describe one release:
//
//   <item>
//     <title>Razodev 3.1</title>
//     <link>https://…/razodev/</link>                       page of the release
//     <enclosure url="…" sparkle:version="3.1.0.4" sparkle:shortVersionString="3.1"/>
//   </item>
//
// (the version may also be given as a <sparkle:version> element; any prefix
// is accepted), picks the newest release and compares it with the bundle's
// "CFBundleVersion". Nothing is downloaded or installed: on Linux the
// application is updated by its package, so a newer release is reported with
// its version and page, for the application to show.
//
// The feed address is the information key "SUFeedURL" unless set with
// setFeedURL(). Automatic checks run on a timer, one interval after the last
// check (user defaults "SULastCheckTime"); the switch and the interval are
// kept in the user defaults as well ("SUEnableAutomaticChecks",
// "SUScheduledCheckInterval"). Main thread only.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

class Updater;

struct UpdateCheckResult {
  enum class Status { UpToDate, UpdateAvailable, Failed };
  Status status = Status::Failed;
  bool userInitiated = false;  // checkForUpdates(), not the schedule
  QString currentVersion;      // the bundle's CFBundleVersion
  QString latestVersion;       // newest version in the feed (when read)
  QString displayVersion;      // its short version string, else latestVersion
  QString title;               // the release's title
  QUrl pageUrl;                // the release's page (http/https only)
  QString error;               // why the check failed, for the user
};

class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  // The application is about to be relaunched into a newly installed
  // version. The updater installs nothing on Linux, so this is not called
  // there; it is part of the interface for callers that prepare for it.
  virtual void updaterWillRelaunchApplication(Updater* updater) { (void)updater; }
  // A check (automatic or user-initiated) has finished.
  virtual void updaterDidFinishUpdateCheck(Updater* updater, const UpdateCheckResult& result) {
    (void)updater;
    (void)result;
  }
};

class Updater : public QObject {
  Q_OBJECT

 public:
  explicit Updater(QObject* parent = nullptr);
  ~Updater() override;

  // Not owned; the delegate detaches itself (setDelegate(nullptr)) before it goes.
  void setDelegate(UpdaterDelegate* delegate);
  UpdaterDelegate* delegate() const;

  void setAutomaticallyChecksForUpdates(bool enabled);
  bool automaticallyChecksForUpdates() const;  // default: off

  // Seconds between automatic checks; at least 1 (smaller values are raised,
  // non-positive ones ignored). Default 86400.
  void setUpdateCheckInterval(double seconds);
  double updateCheckInterval() const;

  // Checks now, on the user's request. While a check runs, a second request
  // joins it (its result then counts as user-initiated).
  void checkForUpdates();
  bool isChecking() const;

  QDateTime lastUpdateCheckDate() const;  // invalid before the first check

  QUrl feedURL() const;
  void setFeedURL(const QUrl& url);  // overrides the information key

  // When the next automatic check is due (invalid while automatic checks are off).
  QDateTime nextScheduledCheck() const;

  // < 0 when a is older than b, 0 when equal, > 0 when newer. Numbers are
  // compared as numbers ("3.10" > "3.9"), missing parts count as 0
  // ("3.0" == "3.0.0"), and letters mark a pre-release ("3.1b2" < "3.1").
  static int compareVersions(const QString& a, const QString& b);

  static constexpr int kTimeoutMs = 30000;
  static constexpr qint64 kMaxFeedSize = 4 * 1024 * 1024;

 signals:
  void checkFinished(const platform::UpdateCheckResult& result);

 private:
  void scheduleNextCheck();
  void onTimer();
  void startCheck(bool userInitiated);
  void onReplyFinished();
  void finish(UpdateCheckResult result);
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
