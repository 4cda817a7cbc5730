#include "MouseActionTextField.h"

#include <QMouseEvent>

MouseActionTextField::MouseActionTextField(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

void MouseActionTextField::mousePressEvent(QMouseEvent* event) {
  if (delegate_) delegate_->mouseDownAction(this);
  event->accept();
}

void MouseActionTextField::mouseDoubleClickEvent(QMouseEvent* event) {
  if (delegate_) delegate_->mouseDownAction(this);
  event->accept();
}
