/*
 * Paints the inherited look first and the frame over it, and lets a click only check the button.
 */
#include "VRIMageRadioButton.h"

#include <QPainter>

VRIMageRadioButton::VRIMageRadioButton(QWidget* parent) : HoverButton(parent) {}

VRIMageRadioButton::~VRIMageRadioButton() = default;

QRectF VRIMageRadioButton::selectionFrameRect(const QSizeF& size) {
  // A 1-point pen covers half a point each side of its path; 76 x 64 gives (0.5, 0.5, 75, 63).
  return QRectF(0.5, 0.5, size.width() - 1, size.height() - 1);
}

void VRIMageRadioButton::paintEvent(QPaintEvent* event) {
  HoverButton::paintEvent(event);
  if (!isChecked()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(selectionFrameColor(), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(selectionFrameRect(QSizeF(size())), kFrameRadius, kFrameRadius);
}

void VRIMageRadioButton::nextCheckState() { setChecked(true); }
