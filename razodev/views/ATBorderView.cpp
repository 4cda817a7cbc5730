#include "ATBorderView.h"

#include <QDebug>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>
#include <cmath>

#include "IM_Logger.h"

ATBorderView::ATBorderView(QWidget* parent) : QWidget(parent) {}

QPainterPath ATBorderView::bubblePath(const QSizeF& b) {
  QPainterPath path;
  if (b.height() > 10 && b.width() > 0)
    path.addRoundedRect(QRectF(0, 10, b.width(), b.height() - 10), 4, 4);
  const qreal px = std::floor(b.width() * 0.5 - 10);
  path.moveTo(px, 10);
  path.lineTo(px + 10, 0);
  path.lineTo(px + 20, 10);
  // One filled shape: the pointer joins the body instead of cancelling it.
  path.setFillRule(Qt::WindingFill);
  return path;
}

void ATBorderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // From y up to the widget's top-down rows.
  const QTransform toWidget(1, 0, 0, -1, 0, height());
  painter.fillPath(toWidget.map(bubblePath(size())), bubbleColor());
}

void ATBorderView::wheelEvent(QWheelEvent* event) {
  QString text;
  QDebug(&text) << event;
  IM_Logger::share().info(text);
  event->accept();
}
