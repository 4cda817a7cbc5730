#pragma once
// The add-to-task flight: a small object flies from where items were to the
// page's tool-bar item, shrinking and fading on the way. Drawn in a
// transparent overlay over the host window (no compositor is needed);
// several flights may run at once and the overlay hides itself when the
// last one ends.
//
// Each flight lasts 0.8 s: the centre moves along one cubic curve from the
// source centre S to the target centre E with control points (E.x, S.y) and
// E (first sideways at the start height, then into the target), timed
// ease-in-ease-out; the size goes from 40 to 26 points and the opacity from
// 1.0 to 0.2, both linearly.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>

class QAbstractAnimation;

class AddToTaskAnimationWndDelegate {
 public:
  virtual ~AddToTaskAnimationWndDelegate() = default;
  // Once for every finished flight.
  virtual void animationWindowDidStop() {}
};

class AddToTaskAnimationWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 800;
  static constexpr qreal kStartSize = 40;
  static constexpr qreal kEndSize = 26;
  static constexpr qreal kEndOpacity = 0.2;

  // An overlay over host (it follows the host's size); without a host a
  // frameless translucent window over the primary screen.
  explicit AddToTaskAnimationWnd(QWidget* host = nullptr);
  ~AddToTaskAnimationWnd() override;

  AddToTaskAnimationWndDelegate* animateDelegate() const { return delegate_; }
  // Not owned; the delegate detaches itself before it is destroyed.
  void setAnimateDelegate(AddToTaskAnimationWndDelegate* delegate) { delegate_ = delegate; }

  // Starts one flight between two rectangles in global (screen) coordinates;
  // a null image flies an orange dot.
  void animateImage(const QImage& image, const QRectF& from, const QRectF& to);

  int runningFlights() const { return int(flights_.size()); }

  // ---- The flight's maths. ----
  struct FlightFrame {
    QPointF centre;
    qreal size = kStartSize;
    qreal opacity = 1.0;
  };
  // x + w - w * 0.5, computed in double precision and kept as float.
  static QPointF centreOf(const QRectF& rect);
  // The point of the curve for curve parameter u (0..1).
  static QPointF pathPoint(const QPointF& start, const QPointF& end, qreal u);
  // Ease-in-ease-out timing: the share of the motion done at time share t.
  static qreal easeInEaseOut(qreal t);
  // The flight at time share t (0..1).
  static FlightFrame frameAt(const QPointF& start, const QPointF& end, qreal t);
  // The picture flown when none is given: a 40-point orange circle.
  static QImage defaultDotImage();

 signals:
  // A flight began between the two rectangles given to animateImage().
  void flightStarted(const QRectF& from, const QRectF& to);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Flight;
  void animationDidStop(QAbstractAnimation* animation);
  void followHost();

  QWidget* host_ = nullptr;
  AddToTaskAnimationWndDelegate* delegate_ = nullptr;
  QList<std::shared_ptr<Flight>> flights_;
};
