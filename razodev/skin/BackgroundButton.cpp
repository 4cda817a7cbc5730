/*
 * Paints a button from up to two images and handles the left mouse button itself: a press swaps
 * currentImage_, runs the action and then emits clicked, and a release only restores the normal
 * image.
 */
#include "BackgroundButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

BackgroundButton::BackgroundButton(QWidget* parent) : QAbstractButton(parent) {}

void BackgroundButton::setImage(const QImage& image) {
  image_ = image;
  update();
}
void BackgroundButton::setAlternateImage(const QImage& image) {
  alternateImage_ = image;
  update();
}
void BackgroundButton::setBackgroundImg(const QImage& image) {
  backgroundImg_ = image;
  update();
}

QRectF BackgroundButton::centredRect(const QSizeF& bounds, const QSizeF& s) {
  // A 20 x 20 image in 100 x 40 bounds lands at (40, 10); a larger one gets a negative origin and
  // overhangs evenly.
  return QRectF((bounds.width() - s.width()) * 0.5, (bounds.height() - s.height()) * 0.5, s.width(), s.height());
}

void BackgroundButton::paintEvent(QPaintEvent*) {
  if (currentImage_.isNull()) currentImage_ = image_;
  QPainter painter(this);
  painter.setOpacity(isEnabled() ? 1.0 : 0.5);
  if (!currentImage_.isNull()) painter.drawImage(QRectF(rect()), currentImage_);
  if (!backgroundImg_.isNull())
    painter.drawImage(centredRect(QSizeF(size()), backgroundImg_.deviceIndependentSize()), backgroundImg_);
}

void BackgroundButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!isEnabled() || event->button() != Qt::LeftButton) return;
  // The pressed look stays until the button is released.
  if (!alternateImage_.isNull()) currentImage_ = alternateImage_;
  update();
  // The action may delete this button, so the guarded pointer is checked before the signal is
  // emitted.
  QPointer<BackgroundButton> self(this);
  if (action_) action_(this);
  if (self) emit clicked(false);
}

void BackgroundButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  currentImage_ = image_;
  update();
}
