/*
 * Paints one backdrop in layers: an optional colour first, then either the three-part strip or the
 * single background image. The strip mode wins, so a stored background image is ignored while it
 * is on. Setters store state, and paintEvent reads it when Qt next repaints.
 */
#include "ImageBackgroundView.h"

#include <QPainter>

#include "ImageCanvas.h"
#include "ThreePartImageDrawer.h"

ImageBackgroundView::ImageBackgroundView(QWidget* parent) : QWidget(parent) {}

void ImageBackgroundView::setBackgroundImage(const QImage& image) {
  backgroundImage_ = image;
  update();
}

void ImageBackgroundView::setIsThreePartMode(bool on) {
  isThreePartMode_ = on;
  update();
}

QRectF ImageBackgroundView::imageRect(const QSizeF& bounds, const QSizeF& imageSize,
                                      bool sourceOver) {
  // Centring example: bounds 100 x 50 and an image of 200 x 20 give x = -50, y = 15, so 50 points
  // overflow on the left and on the right.
  if (sourceOver) return QRectF(QPointF(0, 0), bounds);
  return QRectF((bounds.width() - imageSize.width()) * 0.5,
                (bounds.height() - imageSize.height()) * 0.5, imageSize.width(),
                imageSize.height());
}

void ImageBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QRectF r(rect());
  // The colour goes down first, so it still shows when the strip or image is missing or has clear
  // areas.
  if (backgroundColor_.isValid()) painter.fillRect(r, backgroundColor_);
  if (isThreePartMode_) {
    // A strip with a missing piece is not drawn at all.
    if (leftPartImg_.isNull() || middlePartImg_.isNull() || rightPartImg_.isNull()) return;
    ThreePartImageDrawer::draw(&painter, r, leftPartImg_, middlePartImg_, rightPartImg_, false);
    return;
  }
  if (backgroundImage_.isNull()) return;
  // The centred rectangle is symmetric, so it is the same top-down.
  painter.drawImage(
      imageRect(r.size(), imagecanvas::pointSize(backgroundImage_), isSourceOverMode_),
      backgroundImage_);
}
