#pragma once
// The download queue's own row, used until a full row is registered with
// DownloadingRowFactory: the task's title (or page address), its status
// line, a progress bar with the percentage and the task's pause, resume,
// retry and stop buttons; a playlist head row shows the playlist's name,
// its task counts, a disclosure button and playlist pause / resume buttons.
// It draws itself from the task on every report of the task.
//
// Main thread only.

#include <QObject>
#include <QPointer>

#include "DownloadingActionDelegate.h"
#include "DownloadingRowController.h"
#include "OVMediaDownloadTask.h"

class MGHoverButton;
class MGProgressIndicator;
class OVHoverButton;
class QLabel;
class QToolButton;

class DownloadingPlainRow : public QObject,
                            public DownloadingRowController,
                            public DownloadingActionDelegate {
  Q_OBJECT
 public:
  explicit DownloadingPlainRow(const DownloadNodePtr& node, QObject* parent = nullptr);
  ~DownloadingPlainRow() override;

  // ---- DownloadingRowController ----
  QWidget* view() const override { return view_; }
  DownloadNodePtr downloadNode() const override { return node_.lock(); }
  DownloadingRowDelegate* delegate() const override { return delegate_; }
  void setDelegate(DownloadingRowDelegate* delegate) override { delegate_ = delegate; }
  void displayWithDownloadNode(const DownloadNodePtr& node) override;
  int finishCount() const override { return finishCount_; }
  void setFinishCount(int count) override { finishCount_ = count; }
  void setDisplayWithPlaylistNode() override;
  void addActionView(DownloadingActionViewCtrl* actionView) override;
  void resetActionView() override;
  QAbstractButton* pauseButton() const override;
  QAbstractButton* stopButton() const override;
  QAbstractButton* resumeButton() const override;
  QAbstractButton* retryButton() const override;

  // ---- the node's redraw requests ----
  void displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) override;
  void taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) override;

  // ---- the task's reports ----
  void mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffing(const OVMediaDownloadTaskPtr& task, double progress) override;
  void mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override;
  void mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloading(const OVMediaDownloadTaskPtr& task, qint64 bytesPerSecond) override;
  void mediaDownloadDownloadWillPause(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidCompleted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override;
  void mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& task) override;

  // ---- the hover action strip ----
  void downloadingActionChangedWithType(int type) override;

  // ---- clicks ----
  // Pause: a waiting or downloading transfer pauses, anything else is
  // cancelled. Resume: a downloading task resumes, anything else retries.
  void clickPause();
  void clickResume();
  void clickRetry();
  void clickStop();
  void clickDelete();
  void clickPausePlaylist();
  void clickResumePlaylist();
  // Opens or closes the playlist of a head row and has the queue rebuild
  // its rows ("RefreshDownlodingDisplayData").
  void clickDisclosure();

  // What the row shows (tests and the queue read them).
  QString titleText() const;
  QString statusText() const;
  QString percentText() const;
  QString playlistInfoText() const;
  double progressValue() const;
  bool isPlaylistHead() const { return isHead_; }

  // Which of the task buttons a state shows (shown ones are enabled).
  void setButtonStateWithTaskState(int state);

  static constexpr int kActionViewWidth = 270;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OVMediaDownloadTaskPtr task() const { return task_; }
  void render();
  void layoutViews();
  void setStatus(const QString& text, bool failed = false);
  void setProgress(double percent, bool showPercent);
  bool actionViewInside() const;

  std::weak_ptr<DownloadNode> node_;
  OVMediaDownloadTaskPtr task_;
  DownloadingRowDelegate* delegate_ = nullptr;
  QPointer<QWidget> view_;
  QLabel* playlistName_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* playlistInfo_ = nullptr;
  MGProgressIndicator* progress_ = nullptr;
  OVHoverButton* pause_ = nullptr;
  OVHoverButton* resume_ = nullptr;
  OVHoverButton* retry_ = nullptr;
  OVHoverButton* stop_ = nullptr;
  QToolButton* disclosure_ = nullptr;
  MGHoverButton* pausePlaylist_ = nullptr;
  MGHoverButton* resumePlaylist_ = nullptr;
  QPointer<DownloadingActionViewCtrl> actionView_;
  int finishCount_ = 0;
  bool isHead_ = false;
  bool isChild_ = false;
  double sniffProgress_ = -1;
};
