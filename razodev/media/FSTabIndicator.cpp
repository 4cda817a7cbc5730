/*
 * Places and animates the bar of a tab strip, working out a target in bottom-up coordinates and
 * converting it to widget pixels at the end. moveToIndex() limits the index, stores it and derives
 * the frame from the current size; moveToPoint() takes the frame as given. Both make the bar when
 * it is first needed, then either start an animation through animationView() or stop a running one
 * and place the bar. animation_ holds the one running move, so a new move first goes through
 * stopAnimation().
 */
#include "FSTabIndicator.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <algorithm>

FSTabIndicator::FSTabIndicator(QWidget* parent) : FSColorView(parent) {}

FSTabIndicator::FSTabIndicator(const QRect& frame, QWidget* parent) : FSColorView(parent) {
  setGeometry(frame);
}

FSTabIndicator::FSTabIndicator(const QRect& frame, quint32 optionsAmount,
                               quint32 selectedOptionIndex, QWidget* parent)
    : FSColorView(parent), optionsAmount_(optionsAmount) {
  if (optionsAmount_ == 0)
    optionIndex_ = kNotFound;
  else
    optionIndex_ = std::min(selectedOptionIndex, optionsAmount_ - 1);
  setGeometry(frame);
}

FSTabIndicator::~FSTabIndicator() {
  // The animation is a child and goes with the indicator; stop it first so
  // that it never writes to a bar that is being destroyed.
  if (animation_) animation_->stop();
}

// With 4 options in a width of 200, index 2 gives x 100 and width 50. The index is not checked
// against the amount here; moveToIndex() limits it beforehand.
QRectF FSTabIndicator::targetFrameForIndex(quint32 index, quint32 amount, const QRectF& bounds) {
  if (amount == 0) return QRectF();
  const qreal w = bounds.width() / amount;
  return QRectF(bounds.x() + index * w, bounds.y(), w, bounds.height());
}

void FSTabIndicator::moveToIndex(quint32 index, bool animated) {
  if (optionsAmount_ == 0)
    index = kNotFound;
  else if (index >= optionsAmount_)
    index = optionsAmount_ - 1;
  optionIndex_ = index;
  updateIndicatorViewWithAnimation(animated);
}

void FSTabIndicator::updateIndicatorViewWithAnimation(bool animated) {
  // Without options this returns before indicatorView() is called, so no bar is made.
  if (optionIndex_ == kNotFound || optionIndex_ >= optionsAmount_) return;
  const QRectF bounds(0, 0, width(), height());
  const QRectF target = targetFrameForIndex(optionIndex_, optionsAmount_, bounds);
  FSColorView* bar = indicatorView();
  if (animated) {
    animationView(bar, target);
  } else {
    stopAnimation(bar);
    placeView(bar, target);
  }
}

void FSTabIndicator::moveToPoint(const QRectF& frame, bool animated) {
  if (frame == QRectF(0, 0, 0, 0)) return;
  // A new bar starts at the lower left corner in the size of the target, so an animated first move
  // slides in from there.
  if (!indicatorView_) makeIndicatorView(QRectF(0, 0, frame.width(), frame.height()));
  if (animated) {
    animationView(indicatorView_, frame);
  } else {
    stopAnimation(indicatorView_);
    placeView(indicatorView_, frame);
  }
}

FSColorView* FSTabIndicator::indicatorView() {
  if (!indicatorView_) {
    const QRectF first = optionsAmount_ > 0
                             ? targetFrameForIndex(0, optionsAmount_, QRectF(0, 0, width(), height()))
                             : QRectF();
    makeIndicatorView(first);
  }
  return indicatorView_;
}

FSColorView* FSTabIndicator::makeIndicatorView(const QRectF& frame) {
  indicatorView_ = new FSColorView(this);
  indicatorView_->setColor(indicatorColor_);
  placeView(indicatorView_, frame);
  indicatorView_->show();
  return indicatorView_;
}

void FSTabIndicator::placeView(QWidget* view, const QRectF& frame) {
  if (!view) return;
  view->setGeometry(pixelRect(flipRect(frame, height())));
}

QEasingCurve FSTabIndicator::easeInCurve() {
  // The usual ease-in timing: a cubic Bezier through (0.42, 0) and (1, 1).
  QEasingCurve easeIn(QEasingCurve::BezierSpline);
  easeIn.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
  return easeIn;
}

bool FSTabIndicator::isAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void FSTabIndicator::stopAnimation(QWidget* next) {
  if (!isAnimating()) return;
  QPropertyAnimation* running = animation_;
  // Cleared before stop(), so isAnimating() is already false while the stopped animation goes
  // away. Its object and end value are read through the local pointer.
  animation_.clear();
  QWidget* moved = qobject_cast<QWidget*>(running->targetObject());
  const QRect end = running->endValue().toRect();
  running->stop();  // deletes it
  if (moved && moved != next) moved->setGeometry(end);
}

void FSTabIndicator::animationView(QWidget* view, const QRectF& frame) {
  if (!view) return;
  stopAnimation(view);
  const QRect end = pixelRect(flipRect(frame, height()));
  if (animationDurationMs_ <= 0 || view->geometry() == end) {
    view->setGeometry(end);
    return;
  }
  auto* animation = new QPropertyAnimation(view, "geometry", this);
  animation->setDuration(animationDurationMs_);
  animation->setEasingCurve(easeInCurve());
  // stopAnimation() left the view where an interrupted move had got to, so the new move goes on
  // from there without a jump.
  animation->setStartValue(view->geometry());
  animation->setEndValue(end);
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FSTabIndicator::resizeEvent(QResizeEvent* event) {
  FSColorView::resizeEvent(event);
  if (optionsAmount_ > 0) {
    // The frame depends on the width, so the bar is placed anew from the stored index. This also
    // ends a running move and makes the bar if there is none yet.
    moveToIndex(optionIndex_, false);
    return;
  }
  // Bottom-up frames keep their distance from the bottom edge.
  const int dy = event->oldSize().isValid() ? event->size().height() - event->oldSize().height() : 0;
  // Widget y counts from the top, so a height going from 4 to 6 moves the bar down by 2. Without a
  // valid old size dy is 0 and the bar stays.
  if (dy == 0 || !indicatorView_) return;
  if (isAnimating() && animation_->targetObject() == indicatorView_) {
    animation_->setStartValue(animation_->startValue().toRect().translated(0, dy));
    animation_->setEndValue(animation_->endValue().toRect().translated(0, dy));
  }
  indicatorView_->move(indicatorView_->x(), indicatorView_->y() + dy);
}
