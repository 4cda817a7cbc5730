#pragma once
// Title text of menu rows: measured and drawn with line-fragment layout
// (lines wrapped to the width of a box, the first line starting at the top),
// the last line that fits cut with an ellipsis when more text follows.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

class MenuTitleText {
 public:
  MenuTitleText() = delete;

  // The size of the text laid out in lines no wider than box.width(),
  // limited to the box. Empty text: an empty size.
  static QSizeF boundingSize(const QString& text, const QFont& font, const QSizeF& box);

  // Draws the text into `rect` (widget coordinates, top-down): wrapped to the
  // rectangle's width, as many lines as fit its height (at least one), the
  // last shown line ending in an ellipsis when text remains.
  static void draw(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font,
                   const QColor& color);
};
