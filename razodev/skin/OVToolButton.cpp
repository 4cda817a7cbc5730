/*
 * Lets the base class paint the whole button first and then draws the icon of the current state
 * over it; each icon, point and state setter stores its value and schedules a repaint.
 */
#include "OVToolButton.h"

#include <QPainter>

OVToolButton::OVToolButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(this);
  });
}

void OVToolButton::setUpIcon(const QImage& icon) {
  upIcon_ = icon;
  update();
}
void OVToolButton::setDownIcon(const QImage& icon) {
  downIcon_ = icon;
  update();
}
void OVToolButton::setIconPoint(const QPointF& point) {
  iconPoint_ = point;
  update();
}
void OVToolButton::setButtonStatus(bool down) {
  down_ = down;
  update();
}

void OVToolButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  const QImage icon = currentIcon();
  // A state without an icon shows the plain button.
  if (icon.isNull()) return;
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(iconPoint_, icon);
}
