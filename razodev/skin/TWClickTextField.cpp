/*
 * Turns a left press on a label into a call of the stored action, sent on the press and not on the
 * release. With clicks disabled, events go to QLabel.
 */
#include "TWClickTextField.h"

#include <QMouseEvent>

TWClickTextField::TWClickTextField(QWidget* parent) : QLabel(parent) {}

void TWClickTextField::setClickTarget(QObject* target, SkinAction action) {
  target_ = target;
  action_ = std::move(action);
}

void TWClickTextField::setStringValue(const QString& value) { setText(value.isNull() ? QStringLiteral("") : value); }

void TWClickTextField::mousePressEvent(QMouseEvent* event) {
  if (!enableClick_ || event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  // The target only gates the call: once it is destroyed the QPointer is null and the action stays
  // silent.
  if (target_ && action_) action_(this);
  event->accept();
}

void TWClickTextField::mouseDoubleClickEvent(QMouseEvent* event) {
  // A second click sends nothing.
  if (!enableClick_) {
    QLabel::mouseDoubleClickEvent(event);
    return;
  }
  event->accept();
}
