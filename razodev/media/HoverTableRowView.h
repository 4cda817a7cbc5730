#pragma once
// The row view of the hover tables (HoverTableView): it follows the pointer
// and paints a light hover background while the pointer is over it, a flat
// selection background otherwise, and an optional fading separator line
// along its bottom edge. Its hover state is passed on to every direct
// subview with an invokable `setMouseInside(bool)` (the format cells show
// their delete button that way).
//
// Painting, in order:
//  - background: the hover fill (235, 243, 252) over the whole row while the
//    pointer is inside and a hover colour is set; else the standard one;
//  - selection (selected rows): the flat fill (221, 238, 253) over the dirty
//    area unless the pointer is inside or the table shows no selection; so a
//    selected row under the pointer shows the hover fill, or, without a
//    hover colour, neither fill;
//  - separator: when drawSeperator() is on, DrawSeparatorInRect() over
//    separatorRect().

#include <QColor>
#include <QRectF>

#include "TableRowView.h"

class QPainter;

// Paints the separator line into `rect`: a gradient, made once and kept,
// from the grid colour at alpha 0 through the grid colour (locations 0.35
// and 0.65) back to alpha 0, running upwards across the rectangle.
void DrawSeparatorInRect(QPainter& painter, const QRectF& rect);

class HoverTableRowView : public TableRowView {
  Q_OBJECT

 public:
  static QColor hoverFillColor() { return QColor(235, 243, 252); }
  static QColor selectionFillColor() { return QColor(221, 238, 253); }
  // The platform's grid colour the separator is drawn in.
  static QColor gridColor() { return QColor(204, 204, 204); }

  explicit HoverTableRowView(QWidget* parent = nullptr);
  ~HoverTableRowView() override;

  // Whether the pointer is over the row. Setting a new value stores it,
  // redraws the row and passes it to the subviews; the current value again
  // does nothing at all.
  bool mouseInside() const { return mouseInside_; }
  Q_INVOKABLE void setMouseInside(bool inside);

  // Reads where the pointer is now and sets the hover state from it (the
  // table calls it when rows have moved under a still pointer; showing and
  // hiding a row under the pointer enters and leaves it by itself).
  void updateTrackingAreas() override;

  // Colours as six-digit hexadecimal text with a leading "#" or "0X"
  // (anything else gives white; empty text unsets). The hover colour only decides whether the
  // hover fill is painted: while it is unset (the default) no hover
  // background is painted. The selected colour is kept; the selection is
  // always painted in selectionFillColor().
  QColor hoverColor() const { return hoverColor_; }
  void setHoverColor(const QString& hexText);
  QColor selectedColor() const { return selectedColor_; }
  void setSelectedColor(const QString& hexText);

  bool drawSeperator() const { return drawSeperator_; }
  void setDrawSeperator(bool draw);

  // The bottom line of the row: (0, height - 1, width, 1).
  QRectF separatorRect() const;

  // Always the light style: the cells draw their own selected look.
  int interiorBackgroundStyle() const override { return BackgroundStyleLight; }

  void drawBackgroundInRect(QPainter& painter, const QRectF& dirty) override;
  void drawSelectionInRect(QPainter& painter, const QRectF& dirty) override;
  void drawSeparatorInRect(QPainter& painter, const QRectF& dirty) override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // A selected or hovered row is redrawn whole; any other only its separator.
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor hoverColor_;
  QColor selectedColor_;
  bool drawSeperator_ = false;
  bool mouseInside_ = false;
};
