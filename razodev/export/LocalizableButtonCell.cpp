/*
 * Places and draws a button title in three steps that share one rule for the font: the title's
 * own, else the fallback. drawTitle measures the text, turns the size into a rectangle and paints
 * into it.
 */
#include "LocalizableButtonCell.h"

#include <QFontMetricsF>

QRectF LocalizableButtonCell::titleRect(const QRectF& frame, const QSizeF& titleSize) {
  // The top is 7 in the painter's coordinates, whatever frame.y() is; the button passes rect(),
  // which starts at 0.
  return QRectF(frame.x(), kTitleTop, frame.width(), titleSize.height());
}

QSizeF LocalizableButtonCell::titleSize(const AttributedString& title, const QFont& fallback) {
  const QFontMetricsF metrics(title.attributes.font.value_or(fallback));
  return QSizeF(metrics.horizontalAdvance(title.text), metrics.height());
}

QRectF LocalizableButtonCell::drawTitle(QPainter* painter, const AttributedString& title,
                                        const QRectF& frame, const QFont& fallbackFont,
                                        const QColor& fallbackColor) const {
  const QRectF r = titleRect(frame, titleSize(title, fallbackFont));
  // The rectangle is still answered when there is nothing to draw.
  if (!painter || title.text.isEmpty()) return r;
  painter->save();
  QFont font = title.attributes.font.value_or(fallbackFont);
  font.setUnderline(title.attributes.underline || font.underline());
  painter->setFont(font);
  painter->setPen(title.attributes.color.value_or(fallbackColor));
  // Only the horizontal part of a paragraph's alignment counts; the text stays at the top.
  const Qt::Alignment horizontal =
      title.attributes.paragraph
          ? (title.attributes.paragraph->alignment & Qt::AlignHorizontal_Mask)
          : Qt::AlignHCenter;
  painter->drawText(r, int(horizontal | Qt::AlignTop) | Qt::TextSingleLine, title.text);
  painter->restore();
  return r;
}
