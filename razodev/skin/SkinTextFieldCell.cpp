/*
 * Measures and paints one line of text, the value or else the placeholder, inside a frame.
 * drawWithFrame paints the background and then the interior; both are virtual, so a subclass can
 * replace one layer and keep the other. The interior asks titleRectForBounds where the text goes
 * and leaves the painting to drawText.
 */
#include "SkinTextFieldCell.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

QRectF SkinTextFieldCell::titleRectForBounds(const QRectF& bounds) const {
  // A frame 100 wide gives a title 96 wide; one narrower than 4 gives a negative width, which
  // drawText refuses.
  return bounds.adjusted(kTitleInset, 0, -kTitleInset, 0);
}

QRectF SkinTextFieldCell::drawingRectForBounds(const QRectF& bounds) const {
  return titleRectForBounds(bounds);
}

QSizeF SkinTextFieldCell::cellSizeForBounds(const QRectF& bounds) const {
  const QSizeF s = sizeOfString(value_.isEmpty() ? placeholder_ : value_);
  const qreal lineHeight = QFontMetricsF(font_).lineSpacing();
  // An empty string measures 0 high, so the line height keeps room for one line. Text 50 wide asks
  // for 54, or gets 40 in bounds 40 wide.
  return QSizeF(std::min(bounds.width(), s.width() + 2 * kTitleInset),
                std::min(bounds.height(), std::max(s.height(), lineHeight)));
}

QRectF SkinTextFieldCell::editingFrameForFrame(const QRectF& frame) const { return frame; }

QSizeF SkinTextFieldCell::sizeOfString(const QString& text) const {
  if (text.isEmpty()) return QSizeF(0, 0);
  const QFontMetricsF fm(font_);
  return QSizeF(fm.horizontalAdvance(text), fm.lineSpacing());
}

QSizeF SkinTextFieldCell::boundingSizeOfString(const QString& text,
                                               const QSizeF& constraint) const {
  if (text.isEmpty()) return QSizeF(0, 0);
  const QFontMetricsF fm(font_);
  const qreal width = constraint.width() > 0 ? constraint.width() : 1e6;
  const QRectF r =
      fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
  // A single word longer than the width is not broken and can stick out, hence the cap. The
  // constraint's height limits nothing.
  return QSizeF(std::min(r.width(), width), r.height());
}

void SkinTextFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  drawBackgroundWithFrame(painter, frame);
  drawInteriorWithFrame(painter, frame);
}

void SkinTextFieldCell::drawBackgroundWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter || !drawsBackground() || !backgroundColor_.isValid()) return;
  painter->fillRect(frame, backgroundColor_);
}

void SkinTextFieldCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  const QRectF t = titleRectForBounds(frame);
  if (!value_.isEmpty())
    drawText(painter, t, value_, textColor());
  else if (!placeholder_.isEmpty())
    drawText(painter, t, placeholder_, effectivePlaceholderColor());
}

QColor SkinTextFieldCell::effectivePlaceholderColor() const {
  return placeholderColor_.isValid() ? placeholderColor_ : QColor(128, 128, 128);
}

void SkinTextFieldCell::drawText(QPainter* painter, const QRectF& rect, const QString& text,
                                 const QColor& color) const {
  if (!painter || text.isEmpty() || rect.width() <= 0 || rect.height() <= 0) return;
  painter->save();
  // Intersecting keeps a clip the caller has already set; replacing it would let the text paint
  // outside that area.
  painter->setClipRect(rect, Qt::IntersectClip);
  painter->setFont(font_);
  QColor c = color.isValid() ? color : QColor(Qt::black);
  // Scales the colour's own alpha, so 0.6 becomes 0.3 in a disabled cell.
  if (!enabled_) c.setAlphaF(c.alphaF() * 0.5);
  painter->setPen(c);
  QTextOption option((alignment_ & Qt::AlignHorizontal_Mask) |
                     (verticalCentered_ ? Qt::AlignVCenter : Qt::AlignTop));
  option.setWrapMode(QTextOption::NoWrap);
  painter->drawText(rect, text, option);
  painter->restore();
}
