/*
 * Fills a widget with one colour and holds the conversions between bottom-up frames and widget
 * pixels.
 */
#include "FSColorView.h"

#include <QPainter>
#include <cmath>

FSColorView::FSColorView(QWidget* parent) : QWidget(parent) {}

void FSColorView::setColor(const QColor& color) {
  color_ = color;
  update();
}

QRectF FSColorView::flipRect(const QRectF& rect, qreal height) {
  return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

// Rounds edges, not sizes: a width of 100 in three parts has edges 0, 33.3, 66.7 and 100, which
// gives widths 33, 34 and 33 without a gap.
QRect FSColorView::pixelRect(const QRectF& rect) {
  const int left = int(std::lround(rect.left()));
  const int top = int(std::lround(rect.top()));
  const int right = int(std::lround(rect.right()));
  const int bottom = int(std::lround(rect.bottom()));
  return QRect(left, top, right - left, bottom - top);
}

void FSColorView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!color_.isValid()) return;
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}
