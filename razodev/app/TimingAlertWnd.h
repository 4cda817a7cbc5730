#pragma once
// The when-finished countdown: a sheet over the main window that counts
// down one second at a time ("Shutdown in 29 seconds.", ...) and then has
// its delegate shut down, sleep or quit, unless the user cancels it or acts
// at once.
//
// With a duration of 30 the first text (29) shows one tick after the sheet,
// the last shows 0, and the action runs on the 31st tick. Each tick takes
// one second off the count; the time between ticks is one second unless a
// test sets another interval.
//
// A new countdown while one runs ends the old sheet (its delegate is not
// told) and starts afresh. The sheet ends before the delegate is told, so a
// delegate that keeps the event loop running (a message box) never sees the
// count go on. Main thread only.

#include "TimingAlertWndDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class MGHoverButton;
class QDialog;
class QLabel;
class QWidget;

class TimingAlertWnd : public QObject {
  Q_OBJECT

 public:
  // The countdown window's size (points).
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 116;

  explicit TimingAlertWnd(QObject* parent = nullptr);
  ~TimingAlertWnd() override;

  // Starts the countdown of `code` (2 shut down, 3 sleep, 4 quit) from
  // `duration` seconds as a sheet on `forWindow` (a window-modal dialog over
  // it; an application-modal one without a window).
  void countDownByCode(int code, int duration, QWidget* forWindow);
  // The buttons' actions.
  void clickCancelButton(QObject* sender = nullptr);
  void clickNowButton(QObject* sender = nullptr);
  // One tick of the count (the timer's action).
  void startCountingDown();

  int code() const { return nCode_; }
  // The seconds left.
  int duration() const { return nDuration_; }
  bool isCounting() const { return timer_.isActive(); }

  TimingAlertWndDelegate* delegate() const { return delegate_; }
  void setDelegate(TimingAlertWndDelegate* delegate) { delegate_ = delegate; }

  // The time between ticks in milliseconds (1000 unless changed; tests
  // shorten it). Applies from the next countdown on.
  int tickInterval() const { return tickIntervalMs_; }
  void setTickInterval(int milliseconds);

  // The countdown text for `code` with `seconds` left; a null string for a
  // code that has none.
  static QString timingText(int code, int seconds);
  // The commit button's title for `code` ("Shutdown Now", ...).
  static QString commitTitle(int code);

  // The window and its parts (created on first use).
  QDialog* window();
  QLabel* lblTiming() const { return lblTiming_; }
  MGHoverButton* btnCancel() const { return btnCancel_; }
  MGHoverButton* btnCommitNow() const { return btnCommitNow_; }

 private:
  void loadWindow();
  void windowDidLoad();
  void beginSheet(QWidget* forWindow);
  void endSheet();
  void rejectedByUser();

  QPointer<QDialog> window_;
  QLabel* lblTiming_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
  MGHoverButton* btnCommitNow_ = nullptr;
  QTimer timer_;
  int tickIntervalMs_ = 1000;
  qint32 nCode_ = 0;
  qint32 nDuration_ = 0;
  TimingAlertWndDelegate* delegate_ = nullptr;
};
