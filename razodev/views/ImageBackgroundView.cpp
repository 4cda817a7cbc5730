#include "ImageBackgroundView.h"

#include <QPainter>
#include <algorithm>

namespace {

QSizeF pointSize(const QImage& image) {
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

}  // namespace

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
  if (sourceOver) return QRectF(QPointF(0, 0), bounds);
  return QRectF((bounds.width() - imageSize.width()) * 0.5,
                (bounds.height() - imageSize.height()) * 0.5, imageSize.width(),
                imageSize.height());
}

QVector<QRectF> ImageBackgroundView::threePartRects(const QSizeF& bounds, qreal leftWidth,
                                                    qreal rightWidth) {
  const qreal w = std::max<qreal>(0, bounds.width()), h = std::max<qreal>(0, bounds.height());
  leftWidth = std::max<qreal>(0, leftWidth);
  rightWidth = std::max<qreal>(0, rightWidth);
  const qreal caps = leftWidth + rightWidth;
  if (caps > w && caps > 0) {
    leftWidth = w * leftWidth / caps;
    rightWidth = w - leftWidth;
  }
  return {QRectF(0, 0, leftWidth, h), QRectF(leftWidth, 0, w - leftWidth - rightWidth, h),
          QRectF(w - rightWidth, 0, rightWidth, h)};
}

void ImageBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QRectF r(rect());
  if (backgroundColor_.isValid()) painter.fillRect(r, backgroundColor_);
  if (isThreePartMode_) {
    // A strip with a missing piece is not drawn at all.
    if (leftPartImg_.isNull() || middlePartImg_.isNull() || rightPartImg_.isNull()) return;
    const QVector<QRectF> parts =
        threePartRects(r.size(), pointSize(leftPartImg_).width(), pointSize(rightPartImg_).width());
    painter.drawImage(parts[0], leftPartImg_);
    painter.drawImage(parts[1], middlePartImg_);
    painter.drawImage(parts[2], rightPartImg_);
    return;
  }
  if (backgroundImage_.isNull()) return;
  // The centred rectangle is symmetric, so it is the same top-down.
  painter.drawImage(imageRect(r.size(), pointSize(backgroundImage_), isSourceOverMode_),
                    backgroundImage_);
}
