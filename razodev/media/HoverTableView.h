#pragma once
// The table of the format selector's lists: a table with click reporting
// whose rows are hover row views (HoverTableRowView), and which draws, in
// the empty area below its last row, the separators that rows of the same
// height would have.

#include <QColor>
#include <QString>

#include "NSTableViewExt.h"

class HoverTableRowView;

class HoverTableView : public NSTableViewExt {
  Q_OBJECT

 public:
  explicit HoverTableView(QWidget* parent = nullptr);
  ~HoverTableView() override;

  // 0 without rows; else the bottom of the last row (its y plus its height).
  qreal yPositionPastLastRow() const;

  // Separators below the rows: at y = yPositionPastLastRow() + rowHeight()
  // and every row height further down while above the bottom of the
  // bounds, each DrawSeparatorInRect() over (bounds x, y, bounds width, 1).
  // The plain grid is not drawn. Nothing at all for a row height of 0.
  void drawGridInClipRect(QPainter& painter, const QRectF& clip) override;

  // What the rows the table makes for itself get (see HoverTableRowView):
  // the hover colour and selected colour as hexadecimal text (empty: unset)
  // and whether they draw their separator. Rows already shown take the new
  // values at once.
  QString rowHoverColor() const { return rowHoverColor_; }
  void setRowHoverColor(const QString& hexText);
  QString rowSelectedColor() const { return rowSelectedColor_; }
  void setRowSelectedColor(const QString& hexText);
  bool rowsDrawSeperator() const { return rowsDrawSeperator_; }
  void setRowsDrawSeperator(bool draw);

 protected:
  TableRowView* newRowView() override;
  // After the size changes, the area below the last row is drawn again.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void configureRow(HoverTableRowView* row) const;
  void configureShownRows();

  QString rowHoverColor_;
  QString rowSelectedColor_;
  bool rowsDrawSeperator_ = false;
};
