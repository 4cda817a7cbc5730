#include "MiddleTextAndImageCell.h"

QRectF MiddleTextAndImageCell::drawingRectForBounds(const QRectF& bounds) const {
  QRectF r = MiddleTextFieldCell::drawingRectForBounds(bounds);
  if (editingOrSelecting_) return r;
  const qreal c = cellSizeForBounds(bounds).height();
  if (r.height() - c > 0) {
    const qreal diff = r.height() - c;
    r.setHeight(c);
    r.translate(0, diff * 0.5);
  }
  if (!image_.isNull()) {
    const qreal iw = image_.deviceIndependentSize().width();
    r.setX(r.x() + iw + 10);
    r.setWidth(r.width() - 20);
  }
  return r;
}

QRectF MiddleTextAndImageCell::editingFrameForFrame(const QRectF& frame) const {
  return drawingRectForBounds(frame);
}

void MiddleTextAndImageCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  if (image_.isNull()) {
    MiddleTextFieldCell::drawWithFrame(painter, frame);
    return;
  }
  const QRectF t = titleRectForBounds(frame);
  const qreal w = boundingSizeOfString(stringValue(), t.size()).width();
  const ImagePlacement p = placeImage(frame, t, w, image_.deviceIndependentSize(), direct_);
  MiddleTextFieldCell::drawWithFrame(painter, p.textFrame);
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawImage(p.imageRect, image_);
  painter->restore();
}
