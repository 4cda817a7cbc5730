#include "CircleImageView.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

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
  // From a full turn back to none: clockwise on screen. A turn that stops
  // hides the view and is discarded.
  rotation_ =
      imageLayer_->newTurn(this, 2 * M_PI, 0.0, kTurnMilliseconds, QEasingCurve::Linear, [this] {
        hide();
        removeRotation();
      });
  rotation_->start();
}

void CircleImageView::stopAnimating() { hide(); }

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
