#pragma once
// The time scale of the trim timeline with the play-head knob (the vernier).
// It draws the ticks and labels of the rectangle being repainted and turns the
// mouse into three gestures: dragging the knob scrubs the play-head, a click
// elsewhere moves the play-head there at the mouse-up, and a drag elsewhere
// changes the zoom so that the pressed time follows the pointer. It owns the
// timeline's TimelineRuler. The view is wider than the canvas by twice
// leftOrRightMargin(): time t stands at ruler pixel(t) + margin. Ticks hang
// from the bottom edge.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <memory>

class QTimer;
class ScaleAndVernierViewDelegate;
class TimelineRuler;

class ScaleAndVernierView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kStartZoom = 304.0;
  static constexpr double kMaxZoom = 780.0;
  // The zoom notice of a zoom drag waits for this pause of the pointer.
  static constexpr int kZoomNoticeDelayMs = 2;

  explicit ScaleAndVernierView(QWidget* parent = nullptr);
  ~ScaleAndVernierView() override;

  ScaleAndVernierViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ScaleAndVernierViewDelegate* delegate) { delegate_ = delegate; }

  // The timeline's ruler (times <-> pixels); owned by this view.
  TimelineRuler* timeLineRuler() const { return timeLineRuler_.get(); }

  int64_t currentTime() const { return currentTime_; }
  // Stores the time, places the play-head at its (unsnapped) pixel, redraws.
  void setCurrentTime(int64_t ms);
  double zoom() const { return zoom_; }
  // Taken only inside 0 ... 780 and the limits; tells the delegate at once.
  void changeZoom(double zoom);
  double limitMaxZoom() const { return limitMaxZoom_; }
  void setLimitMaxZoom(double zoom) { limitMaxZoom_ = zoom; }
  double limitMinZoom() const { return limitMinZoom_; }
  void setLimitMinZoom(double zoom) { limitMinZoom_ = zoom; }
  int leftOrRightMargin() const { return leftAndRightMargin_; }
  int vernierPosition() const { return vernierPos_; }
  bool isMouseDraggingVernier() const { return isMouseDraggingVernier_; }
  int mouseMoveType() const { return mouseMoveType_; }
  QSize knobSize() const;

  // Scrolls the enclosing scroll area so that `rect`, widened by the margins, shows.
  bool scrollRectToVisible(const QRect& rect);

  // Inside helpers, public for the controller and tests.
  int sortVernierPosition(int pixel);
  // The tick times from start to end (both ms): every multiple of the time
  // unit; nothing when the unit is 0.
  void drawPointWithStartTime(int64_t startTime, int64_t endTime);
  const QList<int64_t>& xCoordinateArr() const { return xCoordinateArr_; }
  static QString convertTimeToHMS(int64_t ms);
  // The label of tick `index` at time t for the current zoom; empty when that
  // tick carries none.
  QString labelTextForTime(int64_t ms, int index) const;
  void cancelTimelineScaledChanged();
  bool isZoomNoticePending() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRect visibleRect() const;
  bool overKnob(const QPointF& pos) const;
  void performTimelineScaledChanged();
  void applyMaxVernierPosition();

  std::unique_ptr<TimelineRuler> timeLineRuler_;
  QImage vernierBtn_;
  double zoom_ = kStartZoom;
  int64_t currentTime_ = 0;
  int vernierPos_ = 0;
  int mouseMoveType_ = 0;
  int64_t mouseDownTime_ = 0;
  int64_t startTime_ = 0;
  float relativePosition_ = 0;
  QList<int64_t> xCoordinateArr_;
  int maxPixel_ = 0;
  int minPixel_ = 0;
  QPointF mouseDownPoint_;
  ScaleAndVernierViewDelegate* delegate_ = nullptr;
  int leftAndRightMargin_ = 0;
  bool isMouseDraggingVernier_ = false;
  QPointF preVerniePos_;
  float preRelaivePosition_ = 0;
  QTimer* zoomNoticeTimer_ = nullptr;
  double limitMaxZoom_ = kMaxZoom;
  double limitMinZoom_ = 0.0;
  bool pressed_ = false;
};
