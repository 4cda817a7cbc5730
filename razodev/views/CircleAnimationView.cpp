#include "CircleAnimationView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

QEasingCurve CircleAnimationView::easeInEaseOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

CircleAnimationView::CircleAnimationView(QWidget* parent) : QWidget(parent) {
  bgView_ = new RotatingImageLayer(this);
  bgView_->setImage(bgImage_);
  animateCircle_ = new RotatingImageLayer(this);
  animateCircle_->setImage(circleImage_);
  animateCircle_->hide();
}

CircleAnimationView::~CircleAnimationView() {
  if (rotation_) {
    rotation_->disconnect(this);
    delete rotation_.data();
  }
}

void CircleAnimationView::setBgImage(const QImage& image) {
  bgImage_ = image;
  bgView_->setImage(image);
}

void CircleAnimationView::setCircleImage(const QImage& image) {
  circleImage_ = image;
  animateCircle_->setImage(image);
}

void CircleAnimationView::startAnimating() {
  if (rotation_) return;
  if (animateCircle_->image().isNull()) animateCircle_->setImage(circleImage_);
  // A view without a parent would open a window of its own.
  if (parentWidget()) show();
  animateCircle_->show();
  rotation_ = animateCircle_->newTurn(this, 0.0, 2 * M_PI, kTurnMilliseconds, easeInEaseOut());
  rotation_->start();
}

void CircleAnimationView::stopAnimating() {
  if (hidesWhenStopped_) hide();
  removeRotation();
}

void CircleAnimationView::removeRotation() {
  if (!rotation_) return;
  QVariantAnimation* turn = rotation_;
  rotation_ = nullptr;
  turn->stop();
  turn->deleteLater();
  animateCircle_->setRotation(0);
}

bool CircleAnimationView::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) removeRotation();
  return QWidget::event(event);
}

void CircleAnimationView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  bgView_->setGeometry(rect());
  animateCircle_->setGeometry(rect());
}

void CircleAnimationView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CircleAnimationView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CircleAnimationView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void CircleAnimationView::wheelEvent(QWheelEvent* event) { event->accept(); }
