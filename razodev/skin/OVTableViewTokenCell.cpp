/*
 * Draws the cell's text on a rounded pill. drawWithFrame() measures the string, has layoutFor()
 * place pill and text, and fills the pill first so that the text stays on top.
 */
#include "OVTableViewTokenCell.h"

#include <QPainterPath>
#include <QTextOption>
#include <cmath>

OVTableViewTokenCell::Layout OVTableViewTokenCell::layoutFor(const QRectF& t, const QSizeF& b,
                                                             Qt::Alignment alignment) {
  Layout l;
  const qreal y = t.y() + (t.height() - b.height()) / 2;
  const qreal pillWidth = b.width() > kPillMinWidth ? b.width() : kPillMinWidth;
  l.pill = QRectF(t.x(), y, pillWidth, kPillHeight);
  const bool centred = (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
  // Centred text that fits is centred in t. Otherwise it is centred in the pill, which is never
  // narrower than the text, so it does not start left of t.
  const qreal x = (b.width() <= t.width() && centred) ? t.x() + (t.width() - b.width()) / 2
                                                      : t.x() + (pillWidth - b.width()) / 2;
  // Outward to whole points.
  const qreal left = std::floor(x), top = std::floor(y);
  // An x of 10.5 and a width of 30.2 end at 40.7, so the text gets 10 to 41 and is not cut short
  // by a fraction.
  const qreal right = std::ceil(x + b.width()), bottom = std::ceil(y + b.height());
  l.text = QRectF(left, top, right - left, bottom - top);
  return l;
}

void OVTableViewTokenCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter || stringValue().isEmpty()) return;
  const QRectF t = titleRectForBounds(frame);
  const QSizeF b = boundingSizeOfString(stringValue(), t.size());
  const Layout l = layoutFor(t, b, alignment());
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  QPainterPath pill;
  pill.addRoundedRect(l.pill, kPillRadius, kPillRadius);
  painter->fillPath(pill, pillColor());
  painter->setFont(font());
  QColor c = textColor().isValid() ? textColor() : QColor(Qt::black);
  // Halves the alpha the colour already has: 0.8 becomes 0.4.
  if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.5);
  painter->setPen(c);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WordWrap);
  painter->drawText(l.text, stringValue(), option);
  painter->restore();
}
