#pragma once
// The VR video mode window: a modal window holding the VR mode view
// (VideoModeSettingViewController) under a blue title strip. The player
// makes one for each opening with view style 2, presets the item's mode and
// projection, runs it over its window and, when runModal answers -1001
// (the window was closed), reads videoMode() and projection() back.
//
// The window has no buttons of its own that end it: closing it (its close
// control or Escape) aborts the modal run. Main thread only.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QDialog>
#include <QLabel>

#include "BackgroundView.h"

class QWidget;
class VideoModeSettingDelegate;
class VideoModeSettingViewController;

class VideoModeSettingWndCtrl : public QObject {
  Q_OBJECT

 public:
  // Modal run codes.
  static constexpr int kStopCode = -1000;
  static constexpr int kAbortCode = -1001;
  // The window's top edge lies this far below its parent's.
  static constexpr qreal kParentTopGap = 30;
  static QColor titleBarColor() { return QColor(9, 141, 255); }
  static QColor windowBackgroundColor() { return QColor(221, 221, 221); }
  static QString windowTitle() { return QStringLiteral("VR Video Mode"); }

  // Where a window of `size` goes over a parent with `parentFrame` (both in
  // bottom-up screen coordinates): centred horizontally, x = parent x +
  // (parent width - width) / 2, with its top edge kParentTopGap below the
  // parent's.
  static QPointF originOverParent(const QRectF& parentFrame, const QSizeF& size);

  explicit VideoModeSettingWndCtrl(int viewStyle = 0, QObject* parent = nullptr);
  ~VideoModeSettingWndCtrl() override;

  int viewStyle() const { return style_; }

  // Presets the mode (on the view controller too once it exists) / the
  // view controller's mode, or the preset one before the window loads.
  void setVideoMode(int mode);
  int videoMode() const;
  void setProjection(int projection);
  int projection() const;

  // Not owned; handed to the view controller when the window loads.
  VideoModeSettingDelegate* delegate() const { return delegate_; }
  void setDelegate(VideoModeSettingDelegate* delegate);

  // Null until the window loads.
  VideoModeSettingViewController* videoModeSettingViewController() const { return viewController_; }

  // Places the window over `parentWindow` (none: where it is) and runs it
  // modally; answers the modal response (kAbortCode once it is closed).
  int runModal(QWidget* parentWindow);

  // The window, built on first use (loadWindow).
  QDialog* window();
  void loadWindow();
  // Aborts the modal run and orders the window out; the window may close.
  bool windowShouldClose(QWidget* window);

  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* lblWindowTitle() const { return lblWindowTitle_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int style_ = 0;
  int mode_ = 0;
  int projection_ = 0;
  VideoModeSettingDelegate* delegate_ = nullptr;
  QPointer<QDialog> window_;
  QObject* windowObject_ = nullptr;  // the same window, for event filtering only
  QPointer<BackgroundView> titleBarView_;
  QPointer<QLabel> lblWindowTitle_;
  VideoModeSettingViewController* viewController_ = nullptr;
};
