/*
 * Paints a single antialiased rounded rectangle in the stored colour; the widget's own background
 * is translucent, so the corners outside the curve are left unpainted.
 */
#include "DeviceStatuView.h"

#include <QPainter>
#include <QPainterPath>

DeviceStatuView::DeviceStatuView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground, true);
}

DeviceStatuView::~DeviceStatuView() = default;

void DeviceStatuView::setFillColor(const QColor& color) {
  // The stored colour thus stays valid, and painting needs no check.
  fillColor_ = color.isValid() ? color : defaultFillColor();
  update();
}

void DeviceStatuView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(path, fillColor_);
}
