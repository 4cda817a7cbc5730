#pragma once
// A delegate of MediaDVDController that writes down what it is told, on
// which thread, with the state code at that moment; and the helpers the
// copy tests share (DVD comparison through lsdvd and files, the hidden
// names left beside a target).

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "MediaDVDController.h"

class CopyJobRecorder : public MediaDVDControlDelegate {
 public:
  struct Event {
    enum Kind { Progress, Finish, Stop, AllFinish, AskBurn, InOut };
    explicit Event(Kind k) : kind(k) {}
    Kind kind;
    double progress = 0;
    int status = 0;
    bool onMainThread = true;
    bool hasError = false;
    BurnhollowError error;
    QString info;  // the state information of a disc coming or going
  };

  explicit CopyJobRecorder(MediaDVDController* ctrl) : ctrl_(ctrl) { ctrl->setDeleate(this); }
  ~CopyJobRecorder() override { ctrl_->setDeleate(nullptr); }

  // The answer to the same-drive question; nullopt: not taken.
  std::optional<std::optional<bool>> answer;
  // Called on the asking thread before the answer is given.
  std::function<void()> onAsk;
  // Called (main thread) at each progress report with the state code.
  std::function<void(int status, double progress)> onProgress;

  void dvdControlDidRecieveProgress(MediaDVDController* ctrl, double progress) override;
  void dvdControlDidFinish(MediaDVDController* ctrl, const BurnhollowError* error) override;
  void dvdControlDidStop(MediaDVDController* ctrl) override;
  void dvdControlAllFinish(MediaDVDController* ctrl) override;
  std::optional<bool> dvdControlAllReadyToBurn(MediaDVDController* ctrl) override;
  void dvdControlDvdInOut(MediaDVDController* ctrl, bool inserted,
                          const QString& stateInfo) override;

  // Runs the event loop until the job has ended (stop or all-finish).
  bool waitForEnd(int timeoutMs = 120000);
  bool ended() const { return ended_.load(); }
  bool stopped() const { return count(Event::Stop) > 0; }
  bool allFinished() const { return count(Event::AllFinish) > 0; }
  int count(Event::Kind kind) const;
  // Progress reports in state `status` (3: a copy step ran).
  int progressReports(int status) const;
  std::vector<Event> events() const;
  // The errors given to dvdControlDidFinish().
  std::vector<BurnhollowError> errors() const;
  // The description of the first error; empty when none came.
  QString firstErrorText() const;
  void clear();

 private:
  void add(Event e);
  MediaDVDController* ctrl_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::atomic<bool> ended_{false};
};

namespace dvdtest {

// "Title: 01, Length: 00:00:04.004 ..." lines of lsdvd, reduced to title
// numbers and lengths; empty when lsdvd cannot read the path.
QStringList lsdvdTitles(const QString& path);
// The files under <dir>/VIDEO_TS as name -> content hash; empty when none.
QMap<QString, QByteArray> videoTsFiles(const QString& dir);
// What `dvdbackup -M` makes of the source: the folder holding VIDEO_TS.
QString dvdbackupMirror(const QString& source, const QString& work);
// Entries in folder whose names mark a hidden partial target.
QStringList hiddenTargetsIn(const QString& folder);
// A fresh folder under the test's home.
QString freshFolder(const QString& name);
// The files of an ISO image extracted into folder (by xorriso); false when
// it cannot be read.
bool extractIso(const QString& iso, const QString& folder);

}  // namespace dvdtest
