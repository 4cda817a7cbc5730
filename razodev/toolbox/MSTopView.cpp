#include "MSTopView.h"

#include <QPainter>

MSTopView::MSTopView(QWidget* parent) : QWidget(parent) {}

void MSTopView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void MSTopView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color_);
}
