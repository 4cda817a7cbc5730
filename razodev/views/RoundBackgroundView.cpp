#include "RoundBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

RoundBackgroundView::RoundBackgroundView(QWidget* parent) : QWidget(parent) {}

void RoundBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  // Clipped to its own shape, the outline shows only its inner half.
  painter.setClipPath(path);
  painter.fillPath(path, bgColor_);
  painter.strokePath(path, QPen(bordColor_, 1.0));
}
