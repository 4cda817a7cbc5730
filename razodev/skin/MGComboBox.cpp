#include "MGComboBox.h"

#include <QPainter>

MGComboBox::MGComboBox(QWidget* parent) : QComboBox(parent) {
  cell_.attachToComboBox(this);
  setAttribute(Qt::WA_Hover, true);
}

void MGComboBox::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  cell_.pullDownButtonCell()->setEnabled(isEnabled());
  cell_.drawWithFrame(&painter, QRectF(rect()), currentText(), font(),
                      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                      QPalette::ButtonText));
}

void MGComboBox::enterEvent(QEnterEvent* event) {
  cell_.pullDownButtonCell()->setHovered(true);
  QComboBox::enterEvent(event);
  update();
}

void MGComboBox::leaveEvent(QEvent* event) {
  cell_.pullDownButtonCell()->setHovered(false);
  QComboBox::leaveEvent(event);
  update();
}
