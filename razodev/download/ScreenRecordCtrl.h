#pragma once
// The screen recorder's entry for the Download and toolbox pages: starts a
// recording through the shared recorder, keeps the main window minimised
// while it runs, gives the finished file a name from the local time at which
// it started ("yyyy-MM-dd HH-mm-ss.mp4", in the recording's folder, never
// replacing a file) and hands it to its delegate.
//
// The recorder's callbacks may arrive on any thread; everything the
// delegate and the windows see happens on the main thread.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>

#include "ScreenRecordServerDelegate.h"
#include "ToolBoxLaunchers.h"

class QWidget;
class ScreenRecordServer;

class ScreenRecordCtrl : public QObject,
                         public ScreenRecordLauncher,
                         public ScreenRecordServerDelegate {
 public:
  // server nullptr: the shared recorder.
  explicit ScreenRecordCtrl(ScreenRecordServer* server = nullptr);
  ~ScreenRecordCtrl() override;

  // A recording runs, whichever controller started it.
  static bool IsRecording();

  void setDelegate(ScreenRecordCtrlDelegate* delegate) override { delegate_ = delegate; }
  ScreenRecordCtrlDelegate* delegate() const { return delegate_; }
  void showScreenRecordWnd() override;

  void screenRecordIsStartNeedUpdateButtonState() override;
  void screenRecordIsFailed() override;
  void screenRecordIsOverNeedAddFileToResource(const QString& path) override;
  void screenRecordIsStoppedNeedUpdateButtonState() override;

  // The recording ended without a file (or never started).
  void cropWndWillClose();
  // Names the reported file after the local time the recording started and
  // hands it on.
  void recordDidStop();

  // The pause between the steps of recordDidStop (1 s) and the clock that
  // names the file (read when the recording starts, on the reporting thread);
  // tests shorten and fix them.
  void setStepDelay(std::chrono::milliseconds delay) { stepDelay_ = delay; }
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

 private:
  static constexpr int kMoveAttempts = 6;
  void restoreMainWindow();
  void tryMove(const QString& from, const QString& to, int attempt);
  void finishWithFile(const QString& path);
  QString takeOutputFile();

  ScreenRecordServer* server_;
  ScreenRecordCtrlDelegate* delegate_ = nullptr;
  QPointer<QWidget> mainWnd_;
  mutable std::mutex fileMutex_;
  QString recordOutputFile_;
  // When the recorder reported that frames are written (guarded as above).
  QDateTime startedAt_;
  // This controller owns the running recording (set the flag).
  bool owner_ = false;
  std::chrono::milliseconds stepDelay_{1000};
  std::function<QDateTime()> now_;
};
