/*
 * Stores a rectangle and a switch, and paints a shade around the rectangle from them. The setters
 * only schedule a repaint, so several changes in a row can end in a single paint.
 */
#include "CropWindowContentView.h"

#include <QPainter>
#include <QPainterPath>

CropWindowContentView::CropWindowContentView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

CropWindowContentView::CropWindowContentView(const QRect& frame, QWidget* parent)
    : CropWindowContentView(parent) {
  setGeometry(frame);
}

void CropWindowContentView::setCropRect(const QRectF& rect) {
  cropRect_ = rect;
  update();
}

void CropWindowContentView::setNeedOutFade(bool fade) {
  needFade_ = fade;
  update();
}

void CropWindowContentView::paintEvent(QPaintEvent*) {
  // Written as negated comparisons so that a NaN side also draws nothing.
  if (!needFade_ || !(cropRect_.width() > 0) || !(cropRect_.height() > 0)) return;
  const double w = width();
  const double h = height();
  const QRectF& c = cropRect_;
  // The four strips must not overlap, as the path's default odd-even fill would leave a doubled
  // area clear. In a 100 x 80 view with the crop at (20, 10), 50 x 40, they are 100 x 10, 20 x 40,
  // 100 x 30 and 30 x 40.
  QPainterPath shade;
  shade.addRect(QRectF(0, 0, w, c.y()));                                               // above
  shade.addRect(QRectF(0, c.y(), c.x(), c.height()));                                  // left
  shade.addRect(QRectF(0, c.y() + c.height(), w, h - c.y() - c.height()));             // below
  shade.addRect(QRectF(c.x() + c.width(), c.y(), w - c.x() - c.width(), c.height()));  // right
  QPainter painter(this);
  painter.fillPath(shade, QColor(0, 0, 0, 128));
}
