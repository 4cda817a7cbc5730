#pragma once
// Keeps the page-analysis tool current without a system update: fetches the
// newest yt-dlp release (one file, a Python zip application) from the
// address in Info.plist ("VevedorudUpdateURL": a folder address holding
// "yt-dlp" and its published "SHA2-256SUMS"), checks its SHA-256 against
// the sums, checks that it runs and reports a version, and keeps it in the
// user's data folder ("<XDG data>/Zadovizo/Razodev/Vevedorud/yt-dlp").
// From then on chooseTool() answers the kept copy whenever its version is
// newer than the system's yt-dlp.
//
// The environment variable VEVEDORUD_UPDATE_URL, when set, replaces the
// Info.plist address; set and empty, it switches updates off.
//
// A failed or refused update leaves the kept copy as it was. Main thread;
// the network and the version checks do not block it.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class VevedorudUpdater : public QObject {
  Q_OBJECT

 public:
  explicit VevedorudUpdater(QObject* parent = nullptr);
  ~VevedorudUpdater() override;

  // Hands then() the yt-dlp to run: the kept copy when it answers
  // --version with a version newer than the system's, else the system's
  // ("yt-dlp" on PATH). Never waits: then() runs at once when the verdict
  // on this kept copy (known by its path, inode, size and times, and the
  // system's program alike) is known, else later on this thread's event
  // loop, once both programs have answered --version in child processes
  // (or failed to within 10 s), and not at all when context is gone by
  // then. A verdict holds for the rest of the process: a kept copy that
  // does not answer is asked once, passed over, and the log says so.
  // Main thread only.
  static void chooseTool(QObject* context, std::function<void(const QString& program)> then);
  // Where the kept copy lives (whether or not it exists).
  static QString keptToolPath();
  // The version text a yt-dlp program reports ("2023.03.04"); empty when it
  // does not run. Blocks for up to 10 s: not for the main thread (see
  // chooseTool()).
  static QString toolVersion(const QString& program);
  // Whether version a is newer than version b (yt-dlp's dotted dates).
  static bool isNewer(const QString& a, const QString& b);

  // The folder address the release is fetched from: the information-list
  // value "VevedorudUpdateURL" unless one was set here (tests point it at a
  // loopback server). Empty: no updates.
  QString updateURL() const;
  void setUpdateURL(const QString& url);

  // The largest release accepted, in bytes.
  static constexpr qint64 kMaxToolSize = 50 * 1024 * 1024;

  // Starts one check; ends with updateDidComplete() when a newer copy was
  // kept, or finished() with a reason when nothing changed. Partial
  // downloads of earlier checks that did not finish go first.
  void checkForUpdate();
  bool isChecking() const;

  // Removes the partial downloads that checks killed half-way left beside
  // the kept copy: only files named as the updater names its own
  // (".yt-dlp-<hex>.part") in that folder, and none that a check under way
  // (in this process or another) holds: it keeps its download locked.
  static void removeLeftoverDownloads();

 signals:
  // info: "version", "path"
  void updateDidComplete(const QVariantMap& info);
  // Nothing new, or the update failed (reason says why).
  void finished(const QString& reason);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
