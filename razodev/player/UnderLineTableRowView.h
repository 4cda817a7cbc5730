#pragma once
// A table row that draws no background of its own: only a thin line across
// its top edge (from x 5.5 to width - 4.5, one point high), in the underline
// colour (grey 221 unless set), so that stacked rows are parted by a line.
// A selected row is filled flat with (233, 243, 253) under the line. A row
// that moves or changes size redraws itself.

#include <QColor>

#include "TableRowView.h"

class UnderLineTableRowView : public TableRowView {
  Q_OBJECT

 public:
  static QColor defaultUnderlineColor() { return QColor(221, 221, 221); }
  static QColor selectionColor() { return QColor(233, 243, 253); }

  explicit UnderLineTableRowView(QWidget* parent = nullptr);
  ~UnderLineTableRowView() override;

  QColor underlineColor() const { return underlineColor_; }
  // An invalid colour brings the default back.
  void setUnderlineColor(const QColor& color);

  // The line's rectangle in a row of `size`.
  static QRectF underlineRect(const QSizeF& size);

  void drawBackgroundInRect(QPainter& painter, const QRectF& dirty) override;
  void drawSelectionInRect(QPainter& painter, const QRectF& dirty) override;
  void drawSeparatorInRect(QPainter& painter, const QRectF& dirty) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QColor underlineColor_ = defaultUnderlineColor();
};
