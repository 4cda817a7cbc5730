#pragma once
// The title rule of the export window's text buttons: the title is drawn
// across the button's whole width, 7 points below its top edge, at its own
// height, instead of centred.

#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include "AttributedString.h"

class LocalizableButtonCell {
 public:
  LocalizableButtonCell() = default;
  virtual ~LocalizableButtonCell() = default;

  static constexpr qreal kTitleTop = 7.0;

  // x and width of the frame, y 7, the title's own height.
  static QRectF titleRect(const QRectF& frame, const QSizeF& titleSize);
  // The size of the title in its font (the widget's font when it has none).
  static QSizeF titleSize(const AttributedString& title, const QFont& fallback);
  // Draws the title centred across titleRect(); answers the rectangle used.
  virtual QRectF drawTitle(QPainter* painter, const AttributedString& title, const QRectF& frame,
                           const QFont& fallbackFont, const QColor& fallbackColor) const;
};
