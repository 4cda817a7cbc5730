#include "VECustomTextFieldCell.h"

#include <QMutexLocker>
#include <cmath>

VECustomTextFieldCell::VECustomTextFieldCell(const VECustomTextFieldCell& other)
    : SkinTextFieldCell(other), _image(other.image()) {}

VECustomTextFieldCell& VECustomTextFieldCell::operator=(const VECustomTextFieldCell& other) {
  if (this != &other) {
    SkinTextFieldCell::operator=(other);
    setImage(other.image());
  }
  return *this;
}

QImage VECustomTextFieldCell::image() const {
  QMutexLocker lock(&mutex_);
  return _image;
}

void VECustomTextFieldCell::setImage(const QImage& image) {
  QMutexLocker lock(&mutex_);
  _image = image;
}

VECustomTextFieldCell::Layout VECustomTextFieldCell::layoutForFrame(const QRectF& frame,
                                                                    const QSizeF& imageSize) const {
  Layout out;
  // The image column, then the rest.
  const qreal column = imageSize.width() + kImageMargin;
  const QRectF rest(frame.x() + column, frame.y(), std::max<qreal>(0, frame.width() - column),
                    frame.height());
  // The image's bottom edge lies half the frame plus half the image below
  // the frame's top, rounded up.
  const qreal bottom = frame.y() + std::ceil((frame.height() + imageSize.height()) * 0.5);
  out.imageRect = QRectF(QPointF(frame.x() + kImageMargin, bottom - imageSize.height()), imageSize);
  // The text one line high, a line below the title rectangle's top.
  const qreal lineHeight = sizeOfString(stringValue()).height();
  const QRectF title = titleRectForBounds(rest);
  out.textRect = QRectF(rest.x() + kImageMargin, title.y() + lineHeight, rest.width(), lineHeight);
  return out;
}

void VECustomTextFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  const QImage picture = image();
  if (picture.isNull()) {
    SkinTextFieldCell::drawWithFrame(painter, frame);
    return;
  }
  if (!painter) return;
  if (drawsBackground()) painter->fillRect(frame, backgroundColor());
  const qreal ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
  const Layout layout = layoutForFrame(frame, QSizeF(picture.size()) / ratio);
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawImage(layout.imageRect, picture);
  painter->restore();
  SkinTextFieldCell::drawWithFrame(painter, layout.textRect);
}
