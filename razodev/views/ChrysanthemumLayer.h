#pragma once
// The busy spinner: twelve white spokes round the centre of the bounds, the
// leading one opaque and the ones behind it fading. Its one animatable
// property, cycle (0..1), selects the leading spoke; every change of cycle
// redraws it. The owner sizes it, places it and starts an endless animation
// of cycle (addCycleAnimation), typically from 0 to 1 once a second.
//
// Geometry in the spinner's own coordinates (y down):
//   step    round(cycle * 12), 0..12
//   size    the smaller of width and height, centre the middle of the bounds
//   line    0.08 x size, round caps
//   radii   0.23 and 0.38 x size from 32 points up; 0.27 and 0.48 below
//   spokes  i = 0..11 at the angle -(30 x step + 270) + 30 x i degrees,
//           counted counter-clockwise from the right as on paper (so the
//           leading spoke turns clockwise as the step grows), spoke i white
//           at opacity 1 - 0.2 x sqrt(i).

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>

class QPainter;
class QPropertyAnimation;

class ChrysanthemumLayer : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double cycle READ cycle WRITE setCycle)

 public:
  static constexpr int kSpokes = 12;
  static constexpr int kCycleMilliseconds = 1000;

  // The name of the animated property, also the key of its animation.
  static QString cycleKey() { return QStringLiteral("cycle"); }
  // Whether a change of the property redraws the spinner.
  static bool needsDisplayForKey(const QString& key) { return key == cycleKey(); }

  // A new spinner, not yet placed or animated; the caller owns it (or gives
  // it a parent).
  static ChrysanthemumLayer* layer(QWidget* parent = nullptr);

  explicit ChrysanthemumLayer(QWidget* parent = nullptr);
  ~ChrysanthemumLayer() override;

  double cycle() const { return cycle_; }
  // Values outside 0..1 (and non-numbers) are kept inside it.
  void setCycle(double cycle);

  struct Spoke {
    QPointF inner;
    QPointF outer;
    qreal opacity = 1;
  };
  struct Geometry {
    int step = 0;
    qreal size = 0;
    QPointF centre;
    qreal lineWidth = 0;
    qreal innerRadius = 0;
    qreal outerRadius = 0;
    qreal firstAngle = 0;  // degrees, see above
    std::array<Spoke, kSpokes> spokes{};
  };
  static Geometry spokeGeometry(const QRectF& bounds, double cycle);

  // Paints the spinner for `cycle` into `bounds` (the routine the widget's
  // own painting uses).
  static void drawInContext(QPainter& painter, const QRectF& bounds, double cycle);

  // The endless animation of cycle from 0 to 1 every `milliseconds`, made
  // and started on the first call (a child of the spinner, named
  // cycleKey()); later calls answer the running one.
  QPropertyAnimation* addCycleAnimation(int milliseconds = kCycleMilliseconds);
  // The animation made by addCycleAnimation, or nullptr.
  QPropertyAnimation* cycleAnimation() const { return animation_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double cycle_ = 0;
  QPropertyAnimation* animation_ = nullptr;
};
