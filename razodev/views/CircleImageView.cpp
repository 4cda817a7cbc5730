#include "CircleImageView.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "IM_Logger.h"

CircleImageView::CircleImageView(QWidget* parent) : QWidget(parent) {}

CircleImageView::~CircleImageView() {
  if (rotation_) {
    rotation_->disconnect(this);
    delete rotation_.data();
  }
}

void CircleImageView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void CircleImageView::startAnimating() {
  if (!imageLayer_) {
    // The layer takes the picture once; the view keeps none of its own.
    imageLayer_ = new RotatingImageLayer(this);
    imageLayer_->setImage(image_);
    imageLayer_->setGeometry(rect());
    setImage(QImage());
    imageLayer_->show();
  }
  // A stopped view is only hidden and its turn still runs: starting again
  // shows it without adding a second turn.
  // A view without a parent would open a window of its own.
  if (parentWidget()) show();
  if (rotation_) return;
  imageLayer_->setGeometry(rect());
  auto* turn = new QVariantAnimation(this);
  turn->setObjectName(rotationKey());
  // From a full turn back to none: clockwise on screen.
  turn->setStartValue(2 * M_PI);
  turn->setEndValue(0.0);
  turn->setDuration(kTurnMilliseconds);
  turn->setEasingCurve(QEasingCurve::Linear);
  turn->setLoopCount(-1);
  connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (imageLayer_) imageLayer_->setRotation(value.toDouble());
  });
  connect(turn, &QAbstractAnimation::stateChanged, this,
          [this](QAbstractAnimation::State now, QAbstractAnimation::State) {
            if (now == QAbstractAnimation::Running) IM_Logger::share().info("animationDidStart");
            if (now == QAbstractAnimation::Stopped) animationDidStop();
          });
  rotation_ = turn;
  turn->start();
}

void CircleImageView::stopAnimating() { hide(); }

void CircleImageView::animationDidStop() {
  IM_Logger::share().info("animationDidStop");
  hide();
  removeRotation();
}

void CircleImageView::removeRotation() {
  if (!rotation_) return;
  QVariantAnimation* turn = rotation_;
  rotation_ = nullptr;
  turn->stop();
  turn->deleteLater();
  if (imageLayer_) imageLayer_->setRotation(0);
}

bool CircleImageView::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // Leaving the window ends the turn (and hides the view); in a new place
    // the turn starts again.
    removeRotation();
    if (imageLayer_) {
      hide();
      if (parentWidget()) startAnimating();
    }
  }
  return QWidget::event(event);
}

void CircleImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  const QRectF target =
      RotatingImageLayer::imageRect(QRectF(rect()), image_.deviceIndependentSize());
  if (target.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image_);
}

void CircleImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (imageLayer_) imageLayer_->setGeometry(rect());
}
