#pragma once
// The player's seek bar: a horizontal slider drawn by a
// MediaPlayerProgressIndicatorCell, with a double range and value (the
// player window uses seconds).
//
// A press of the left button tells the delegate progressIndicatorWillStartToDrag,
// then tracks: the knob's centre follows the pointer, and the slider's
// action (trackingAction) is sent with the kind of mouse event after the
// value has followed it: on the press, on every drag and at the release.
// When the button is released the delegate is told
// progressIndicatorDidEndToDrag; so it is too when the bar is disabled or
// hidden in the middle of a drag, so that every start has its end.
//
// The standard slider's integer range and value mirror the double ones in
// thousandths (its signals and keys work as usual).

#include <QSlider>

#include "MediaPlayerProgressIndicatorCell.h"
#include "MediaPlayerProgressIndicatorDelegate.h"

class MediaPlayerProgressIndicator : public QSlider {
  Q_OBJECT

 public:
  // The mouse event types of the slider's action.
  enum TrackingEvent { LeftMouseDown = 1, LeftMouseUp = 2, LeftMouseDragged = 6 };
  static constexpr double kValueScale = 1000.0;

  explicit MediaPlayerProgressIndicator(QWidget* parent = nullptr);
  ~MediaPlayerProgressIndicator() override;

  MediaPlayerProgressIndicatorDelegate* delegate() const { return delegate_; }
  void setDelegate(MediaPlayerProgressIndicatorDelegate* delegate) { delegate_ = delegate; }

  MediaPlayerProgressIndicatorCell* cell() { return &cell_; }

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return doubleValue_; }
  // Non-numbers count as 0; the value is kept within the range.
  void setMinValue(double value);
  void setMaxValue(double value);
  void setDoubleValue(double value);

  // Whether the left button is down on the bar (between the two delegate
  // calls).
  bool isTracking() const { return tracking_; }

  // Copies the slider's state into the cell.
  void syncCell();
  // The value whose knob centre lies under `point`.
  double valueAt(const QPointF& point) const;

  QSize sizeHint() const override;

 signals:
  void trackingAction(int eventType);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void mirrorRange();
  void mirrorValue();
  void follow(const QPointF& point);
  void endTracking();

  MediaPlayerProgressIndicatorCell cell_;
  MediaPlayerProgressIndicatorDelegate* delegate_ = nullptr;
  double minValue_ = 0.0;
  double maxValue_ = 1.0;
  double doubleValue_ = 0.0;
  bool mirroring_ = false;
  bool tracking_ = false;
};
