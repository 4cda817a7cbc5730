#include "ThinProgressView.h"

#include <QPaintEvent>
#include <QPainter>

ThinProgressView::ThinProgressView(QWidget* parent) : QWidget(parent) {}

void ThinProgressView::setProgress(float progress) {
  progress_ = progress < 1.0f ? progress : 0.99f;
  update();
}

QRectF ThinProgressView::fillRect(const QRectF& bounds, float progress) {
  if (!(progress > 0)) return QRectF();
  return QRectF(bounds.x(), bounds.y(), progress * bounds.width(), bounds.height());
}

void ThinProgressView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), trackColor());
  const QRectF white = fillRect(QRectF(rect()), progress_);
  if (!white.isEmpty()) p.fillRect(white, Qt::white);
}
