#pragma once
// One row of the running downloads: a task of the engine (thumbnail, site
// icon, title, status line, progress bar with percentage, quality, subtitle
// and turbo marks, pause / resume / retry / stop), or the head row of a
// playlist (name, number of tasks, what is running, finished and failed,
// disclosure and playlist buttons). It turns its task's reports into its
// display and its buttons into task commands.
//
// Repainting is kept cheap, because a hundred rows may report progress
// several times a second: a progress report only sets the texts and the
// bar value that changed (each widget repaints itself alone), and the
// layout is made only when the row's size or kind changes. A row out of
// sight (scrolled away in its table, or on a page not shown) keeps the last
// progress report and shows it when it is painted again or asked for its
// texts.
//
// Main thread only.

#include <QImage>
#include <QObject>
#include <QPointer>

#include "DownloadingActionDelegate.h"
#include "DownloadingRowController.h"
#include "OVMediaDownloadTask.h"

class MGAnimationView;
class MGHoverButton;
class MGProgressIndicator;
class OVHoverButton;
class OVUrlLabel;
class QLabel;
class QToolButton;

class DLoadingItemViewCtr : public QObject,
                            public DownloadingRowController,
                            public DownloadingActionDelegate {
  Q_OBJECT
 public:
  // A row for the node of a queued task (the queue's factory).
  static std::shared_ptr<DLoadingItemViewCtr> initWithMediaDownloadNode(
      const DownloadNodePtr& node);
  // Makes this row the queue's row.
  static void registerInApplication();

  explicit DLoadingItemViewCtr(const DownloadNodePtr& node, QObject* parent = nullptr);
  ~DLoadingItemViewCtr() override;

  // ---- DownloadingRowController ----
  QWidget* view() const override { return contenView_; }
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

  // Shows the task in its present state.
  void displayWithMediaDownloadTask(const OVMediaDownloadTaskPtr& task);
  OVMediaDownloadTaskPtr task() const { return downloadTask_; }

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

  // ---- the hover action strip: 1 delete, 2 pause, 3 retry, 4 resume, 5 stop ----
  void downloadingActionChangedWithType(int type) override;

  // ---- clicks ----
  // Pause: a waiting-for-analysis or downloading task pauses, anything else
  // is cancelled. Resume: a downloading task resumes, anything else retries.
  void clickPause();
  void clickResume();
  void clickRetry();
  void clickStop();
  void clickDelete();
  void clickPausePlaylist();
  void clickResumePlaylist();
  void clickStartRecord();
  void clickDisclosure();
  // The failure line's click: the page in the browser, or the recorder.
  void clickStatusLine();

  // Which task buttons a state shows (shown ones are enabled).
  void setButtonStateWithTaskState(int state);

  // ---- what the row shows (tests, the page sheet) ----
  QString titleText() const;
  QString statusText() const;
  QString percentText() const;
  QString resolutionText() const;
  QString playlistInfoText() const;
  double progressValue() const;
  bool isProgressIndeterminate() const;
  bool isSubtitleMarkShown() const;
  bool isTurboMarkShown() const;
  bool isStatusClickable() const;
  // A failed task: the engine's reason, shown under the failure line and as
  // the line's tool tip ("" and hidden in every other state).
  QString failureReasonText() const;
  bool isFailureReasonShown() const;
  QString statusToolTip() const;
  bool isPlaylistHead() const { return isHead_; }

  static constexpr int kActionViewWidth = 270;
  static constexpr int kRowHeight = 81;
  static constexpr int kHeadHeight = 117;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void commonDisplay();
  void updateImagesByMediaDownloadTask();
  void layoutViews();
  void setStatus(const QString& text);
  void setFailedStatus(const QString& text, bool openPage);
  // "" hides it.
  void showFailureReason(const QString& reason);
  void setProgressShown(bool shown);
  void setDeterminate(double percent, bool showPercent);
  void setIndeterminate();
  void setPercent(double percent, bool shown);
  void displayDownloading(qint64 bytesPerSecond);
  // The transfer's progress with the title and pictures, as a progress
  // report shows it.
  void displayProgress(qint64 bytesPerSecond);
  // A progress report kept while the row was out of sight, shown now.
  void showPendingProgress();
  // Whether some of the row is inside its window's visible area.
  bool isInSight() const;
  void displayState(int state);
  void setShowTurbroIco();
  void setPlaylistInfo();
  bool actionViewInside() const;

  std::weak_ptr<DownloadNode> node_;
  OVMediaDownloadTaskPtr downloadTask_;
  DownloadingRowDelegate* delegate_ = nullptr;
  QPointer<QWidget> contenView_;
  QLabel* thumbnailView_ = nullptr;
  QLabel* webIconView_ = nullptr;
  QLabel* subtitleBox_ = nullptr;
  QLabel* titleField_ = nullptr;
  OVUrlLabel* downloadStatusField_ = nullptr;
  QLabel* progressField_ = nullptr;
  QLabel* failureReasonField_ = nullptr;
  MGProgressIndicator* progressIndicator_ = nullptr;
  QLabel* resolutionTextField_ = nullptr;
  QLabel* turbroIco_ = nullptr;
  QWidget* bottomLine_ = nullptr;
  OVHoverButton* deleteButton_ = nullptr;
  OVHoverButton* pauseButton_ = nullptr;
  OVHoverButton* retryButton_ = nullptr;
  OVHoverButton* resumeButton_ = nullptr;
  OVHoverButton* stopButton_ = nullptr;
  // playlist head
  QWidget* playlistbox_ = nullptr;
  QToolButton* disclosureButton_ = nullptr;
  QLabel* playlistNameTxtField_ = nullptr;
  QLabel* playlistCountLable_ = nullptr;
  QLabel* taskInfoField_ = nullptr;
  MGAnimationView* animationView_ = nullptr;
  MGHoverButton* pausePlaylistButton_ = nullptr;
  MGHoverButton* resumePlaylistButton_ = nullptr;
  MGHoverButton* retryPlaylistButton_ = nullptr;

  bool isDefautThum_ = true;
  bool isDefautIcon_ = true;
  QString thumbnailPath_;
  QString webIconPath_;
  QString triedThumbnail_;
  QString triedIcon_;
  QPointer<DownloadingActionViewCtrl> actionCtrl_;
  bool isSupportTurbo_ = false;
  int finishCount_ = 0;
  bool isHead_ = false;
  bool isChild_ = false;
  bool failedOpensPage_ = false;
  bool progressPending_ = false;
  qint64 pendingSpeed_ = 0;
};
