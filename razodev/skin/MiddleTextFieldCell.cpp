#include "MiddleTextFieldCell.h"

#include <cmath>

QRectF MiddleTextFieldCell::centredTextRect(const QRectF& title, const QSizeF& textSize, bool centreAligned) {
  QRectF r(title.x(), title.y(), textSize.width(), textSize.height());
  if (centreAligned && title.width() >= textSize.width()) r.moveLeft(r.x() + (title.width() - textSize.width()) * 0.5);
  r.moveTop(r.y() + (title.height() - textSize.height()) * 0.5);
  return r;
}

void MiddleTextFieldCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  const QRectF t = titleRectForBounds(frame);
  const bool centre = (alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
  auto drawOne = [&](const QString& text, const QColor& color) {
    if (text.isEmpty()) return;
    const QSizeF size = boundingSizeOfString(text, t.size());
    const QRectF r = centredTextRect(t, size, centre).toAlignedRect();
    // Drawn from the rectangle's left edge: the centring is already in it.
    painter->save();
    painter->setFont(font());
    QColor c = color.isValid() ? color : QColor(Qt::black);
    if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.5);
    painter->setPen(c);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter->restore();
  };
  drawOne(stringValue(), textColor());
  drawOne(placeholderString(), effectivePlaceholderColor());
}

MiddleTextFieldCell::ImagePlacement MiddleTextFieldCell::placeImage(const QRectF& frame, const QRectF& title,
                                                                     qreal textWidth, const QSizeF& imageSize,
                                                                     int direct) {
  ImagePlacement p;
  p.imageRect = QRectF(title.topLeft(), imageSize);
  p.textFrame = frame;
  const qreal iw = imageSize.width(), ih = imageSize.height();
  if (direct == 1) {
    p.imageRect.translate(5, (title.height() - ih) * 0.5);
    p.textFrame = QRectF(frame.x() + iw + 10, frame.y(), frame.width() - (iw + 10), frame.height());
  } else if (direct == 0) {
    p.imageRect.translate(textWidth + 5, (title.height() - ih) * 0.5);
  }
  return p;
}
