#pragma once
// A background picture with a circle picture over it that turns
// counter-clockwise once every 3 seconds, easing in and out, while the view
// animates. Only one turn runs at a time ("rotate"). The view swallows mouse
// presses, releases, moves and wheel turns.
//
// The pictures are shown as soon as they are set. Starting shows the view and
// the circle; stopping ends the turn (the circle comes to rest upright) and
// hides the view when hidesWhenStopped() is on. Leaving the window ends the
// turn as well.

#include <QEasingCurve>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "RotatingImageLayer.h"

class CircleAnimationView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTurnMilliseconds = 3000;
  static QString rotationKey() { return RotatingImageLayer::rotationKey(); }
  // The standard ease-in-ease-out timing.
  static QEasingCurve easeInEaseOut();

  explicit CircleAnimationView(QWidget* parent = nullptr);
  ~CircleAnimationView() override;

  void startAnimating();
  void stopAnimating();

  QImage bgImage() const { return bgImage_; }
  void setBgImage(const QImage& image);
  QImage circleImage() const { return circleImage_; }
  void setCircleImage(const QImage& image);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides) { hidesWhenStopped_ = hides; }

  // The turn under the key "rotate", or null.
  QVariantAnimation* rotationAnimation() const { return rotation_; }
  RotatingImageLayer* animateCircle() const { return animateCircle_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void removeRotation();

  QImage bgImage_;
  QImage circleImage_;
  RotatingImageLayer* bgView_ = nullptr;
  RotatingImageLayer* animateCircle_ = nullptr;
  bool hidesWhenStopped_ = false;
  QPointer<QVariantAnimation> rotation_;
};
