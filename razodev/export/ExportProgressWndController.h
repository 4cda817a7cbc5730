#pragma once
// The small window that stands in for the export window while a run
// converts and uploads: the task description, one progress bar from 0 to
// 100 with its percentage, Cancel, and the choice of what happens after the
// run ("Do Nothing", "Put Computer to Sleep", "Shut Down My Computer").
//
// A run: initUI() -> showProgressWindow() -> progress updates ->
// closeProgressWindow() -> allTaskDidFinished(). At the end the converted
// files are shown in the file manager (each folder once, its first file
// selected), the chosen action is taken and the result is shown: the
// congratulation alert with the link to the video after a successful upload,
// else the failure alert the export window handed over. A shut-down is
// announced by an alert counting down from 30 seconds; its "Cancel" leaves
// the machine running. Sleep and shut-down are asked of the system through
// platform::SystemPower; a cancelled run does nothing at the end.
//
// While shown, the window is a child window of the application's main
// window (the conversion list looks for that). Main thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "ExportProgressWndCtl.h"

class BackgroundView;
class CustomerProgressView;
class ExportProgressWndDelegate;
class MGHoverButton;
class MGPullDownButton;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class ThemedAlert;

class ExportProgressWndController : public QObject, public ExportProgressWndCtl {
  Q_OBJECT

 public:
  // Tags of the after-finish items.
  enum FinishedAction : int { kDoNothing = 0, kSleep = 1, kShutDown = 2 };
  // Seconds counted down before a shut-down.
  static constexpr int kShutDownCountDown = 30;
  // One countdown step in milliseconds.
  static constexpr int kCountDownTickMs = 1000;

  // Keys of the success dictionary (setYoutubeFinishedDic).
  static const QString kWatchURLKey;          // "WatchURL": the video's address
  static const QString kWatchURLTitleKey;     // "WatchURLTitle": the link's text
  static const QString kSuccessTitleInfoKey;  // "SuccessTitleInfo": the alert's text

  explicit ExportProgressWndController(QObject* parent = nullptr);
  ~ExportProgressWndController() override;

  // Makes the window (once); the constructor does it already.
  void loadWindow();
  QWidget* window() const override;

  // Resets for a new run: no failure alert, not cancelled, no converted
  // files, no success, "Do Nothing", a full countdown.
  void initUI();

  void setTaskDescription(const QString& text);
  QString taskDescription() const;
  // The bar's value (0-100); with the default description the percentage
  // follows it, rounded half up and never above 100.
  void setProgress(double value);
  double progress() const;
  // Only while the default description is off.
  void setProgressDescription(const QString& text);
  QString progressDescription() const;
  void setUseDefaultProgressDescription(bool on) { bUseDefaultProgressDescription_ = on; }
  bool useDefaultProgressDescription() const { return bUseDefaultProgressDescription_; }
  void setTaskIcon(const QImage& icon);
  QImage taskIcon() const;
  // Cancel button and the window's close button.
  void setCanCancel(bool can);
  bool canCancel() const;
  void setCanPause(bool can);
  bool canPause() const;
  void setTaskPaused(bool paused) { bTaskPaused_ = paused; }
  bool taskPaused() const { return bTaskPaused_; }
  void setTaskCanceled(bool canceled) { bTaskCanceled_ = canceled; }
  bool taskCanceled() const { return bTaskCanceled_; }

  // The failure alert shown at the end of the run; not owned (the export
  // window keeps it), forgotten when it is destroyed. nullptr for none.
  void setInformationAlert(ThemedAlert* alert) { informationAlert_ = alert; }
  ThemedAlert* informationAlert() const { return informationAlert_; }
  // An upload succeeded: the end shows the congratulation alert.
  void setBYoutobeUpload(bool on) { bYoutobeUpload_ = on; }
  bool bYoutobeUpload() const { return bYoutobeUpload_; }
  // Adds the note that Vimeo shows the video once it has processed it.
  void setIsVimeoUpload(bool on) { _isVimeoUpload = on; }
  bool isVimeoUpload() const { return _isVimeoUpload; }
  void setYoutubeFinishedDic(const QVariantMap& dic) { youtubeFinishedDic_ = dic; }
  QVariantMap youtubeFinishedDic() const { return youtubeFinishedDic_; }

  // Remembers a converted file (in order).
  void addFinishedTaskFilePath(const QString& path);
  QStringList finishedTaskFilePaths() const { return arrOpenPathsAfterFinished_; }

  void startAnimation(QObject* sender) { (void)sender; }
  void stopAnimation(QObject* sender) { (void)sender; }

  // Shows the window as a child window of the application's main window,
  // centred over it; nothing when it is already visible.
  void showProgressWindow();
  // Detaches the window from the main window and hides it.
  void closeProgressWindow();
  // The end of the run: nothing after a cancel; else the chosen action.
  void allTaskDidFinished();

  // Cancel button and the window's close button: cancelTask() to the
  // delegate; nothing for a null sender.
  void cancel(QObject* sender);
  void pause(QObject* sender);

  void setDelegate(ExportProgressWndDelegate* delegate) { delegate_ = delegate; }
  ExportProgressWndDelegate* delegate() const { return delegate_; }
  // The after-finish pull-down; it gets the menu of the three actions.
  void setPdbFinishedActionName(MGPullDownButton* button);
  MGPullDownButton* pdbFinishedActionName() const { return _pdbFinishedActionName; }

  // The shut-down countdown alert (made with the window).
  ThemedAlert* shutDownCountDownAlert() const { return shutDownCountDown_.get(); }
  int countDownTimeLength() const { return nCountDownTimeLength_; }
  // The countdown step (tests run it faster); kCountDownTickMs by default.
  void setCountDownTickInterval(int ms) { countDownTickMs_ = ms > 0 ? ms : 1; }

  // The window's parts, for the export window's tests and pages.
  MGHoverButton* cancelButton() const { return btnCancel_; }
  QPushButton* pauseButton() const { return btnPaused_; }
  CustomerProgressView* progressView() const { return progProgress_; }
  QLabel* taskDescriptionLabel() const { return lblTaskDescription_; }
  QLabel* progressDescriptionLabel() const { return lblProgressDescription_; }
  QLabel* finishedTipLabel() const { return lblFinishedTip_; }
  BackgroundView* titleBar() const { return _titleBar; }
  QLabel* titleLabel() const { return _lblTitle; }

  static constexpr int kWindowWidth = 480;
  static constexpr int kWindowHeight = 150;

 private:
  void awakeFromNib();
  void setupTheme();
  void doNothing();
  void sleep();
  void shutDown();
  void shutDownTimerFired();
  void updateShutDownMsg();
  void warning();
  void openFolder();
  void showResultInformation();
  void sendSystemEvent(quint32 eventId);

  QLabel* taskIconImgView_ = nullptr;
  QLabel* lblTaskDescription_ = nullptr;
  CustomerProgressView* progProgress_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
  QPushButton* btnPaused_ = nullptr;
  QLabel* lblFinishedTip_ = nullptr;
  MGPullDownButton* _pdbFinishedActionName = nullptr;
  QLabel* lblProgressDescription_ = nullptr;
  QStringList arrOpenPathsAfterFinished_;
  std::unique_ptr<ThemedAlert> shutDownCountDown_;
  int nCountDownTimeLength_ = kShutDownCountDown;
  bool bUseDefaultProgressDescription_ = true;
  ExportProgressWndDelegate* delegate_ = nullptr;
  bool bTaskPaused_ = false;
  QPointer<ThemedAlert> informationAlert_;
  bool bTaskCanceled_ = false;
  bool bYoutobeUpload_ = false;
  bool _isVimeoUpload = false;
  QVariantMap youtubeFinishedDic_;
  BackgroundView* _titleBar = nullptr;
  QLabel* _lblTitle = nullptr;

  QPointer<QWidget> window_;
  QImage taskIcon_;
  bool canCancel_ = true;
  QTimer* countDownTimer_ = nullptr;
  int countDownTickMs_ = kCountDownTickMs;
};
