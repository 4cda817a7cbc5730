/*
 * Keeps one hover flag per table row and paints the row's background, selection and separator from
 * it. Enter and leave events and updateTrackingAreas() all end in setMouseInside(), which stores
 * the flag, asks for a repaint and hands the value to the child widgets. The three draw methods
 * then read the flag and the colours but change nothing.
 */
#include "HoverTableRowView.h"

#include <QCursor>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include "GolobFun.h"

void DrawSeparatorInRect(QPainter& painter, const QRectF& rect) {
  // The stops are made once per process; the gradient's ends follow the rectangle.
  static const QGradientStops stops = [] {
    // Both clear stops keep the grid colour's red, green and blue, so the line fades in opacity
    // without shifting towards another colour.
    QColor clear = HoverTableRowView::gridColor();
    clear.setAlpha(0);
    const QColor grid = HoverTableRowView::gridColor();
    return QGradientStops{{0.0, clear}, {0.35, grid}, {0.65, grid}, {1.0, clear}};
  }();
  if (rect.isEmpty()) return;
  // At 90 degrees the gradient runs from the bottom edge up to the top.
  QLinearGradient gradient(rect.left(), rect.bottom(), rect.left(), rect.top());
  gradient.setStops(stops);
  painter.fillRect(rect, gradient);
}

HoverTableRowView::HoverTableRowView(QWidget* parent) : TableRowView(parent) {
  setAttribute(Qt::WA_Hover, true);
}

HoverTableRowView::~HoverTableRowView() = default;

void HoverTableRowView::setMouseInside(bool inside) {
  if (mouseInside_ == inside) return;
  mouseInside_ = inside;
  update();
  // The list is copied, so a child that adds or removes siblings during the call does not disturb
  // the loop.
  const QObjectList kids = children();
  for (QObject* child : kids)
    if (child->isWidgetType()) sendToSubview(child, "setMouseInside", inside);
}

void HoverTableRowView::updateTrackingAreas() {
  // A hidden row drops its hover state without looking at the pointer, whose position could still
  // lie within the row's rectangle.
  if (!isVisible()) {
    setMouseInside(false);
    return;
  }
  const QPoint local = mapFromGlobal(QCursor::pos());
  setMouseInside(rect().contains(local));
}

void HoverTableRowView::setHoverColor(const QString& hexText) {
  hoverColor_ = hexText.isEmpty() ? QColor() : GolobFun::colorWithHexString(hexText);
  update();
}

void HoverTableRowView::setSelectedColor(const QString& hexText) {
  selectedColor_ = hexText.isEmpty() ? QColor() : GolobFun::colorWithHexString(hexText);
}

void HoverTableRowView::setDrawSeperator(bool draw) {
  if (drawSeperator_ == draw) return;
  drawSeperator_ = draw;
  update();
}

QRectF HoverTableRowView::separatorRect() const {
  const QRectF b = bounds();
  // For bounds of height 24 starting at 0 this is y 23, the last pixel line inside the row.
  return QRectF(b.x(), b.y() + b.height() - 1, b.width(), 1);
}

void HoverTableRowView::drawBackgroundInRect(QPainter& painter, const QRectF& dirty) {
  if (mouseInside_ && hoverColor_.isValid()) {
    painter.fillRect(bounds(), hoverFillColor());
    return;
  }
  TableRowView::drawBackgroundInRect(painter, dirty);
}

void HoverTableRowView::drawSelectionInRect(QPainter& painter, const QRectF& dirty) {
  if (selectionHighlightStyle() == SelectionHighlightStyleNone || mouseInside_) return;
  painter.fillRect(dirty, selectionFillColor());
}

void HoverTableRowView::drawSeparatorInRect(QPainter& painter, const QRectF&) {
  if (drawSeperator_) DrawSeparatorInRect(painter, separatorRect());
}

void HoverTableRowView::enterEvent(QEnterEvent* event) {
  TableRowView::enterEvent(event);
  setMouseInside(true);
}

void HoverTableRowView::leaveEvent(QEvent* event) {
  TableRowView::leaveEvent(event);
  setMouseInside(false);
}

void HoverTableRowView::resizeEvent(QResizeEvent* event) {
  TableRowView::resizeEvent(event);
  if (isSelected() || mouseInside_)
    update();
  else
    update(separatorRect().toAlignedRect());
}
