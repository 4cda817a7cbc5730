/*
 * Turns a pointer release inside the view into a call of the stored click action, gated by the
 * view's own enabled flag.
 */
#include "ActionView.h"

#include <QMouseEvent>
#include <QPainter>

ActionView::ActionView(QWidget* parent) : QWidget(parent) {}

ActionView::~ActionView() = default;

void ActionView::setActionEnabled(bool enabled) {
  if (isEnabled_ == enabled) return;
  isEnabled_ = enabled;
  update();
}

void ActionView::sendAction() {
  // The target only gates the call; the action receives the view.
  if (target_ && clickAction_) clickAction_(this);
}

void ActionView::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled_) return;
  if (rect().contains(event->position().toPoint())) sendAction();
  update();
}

void ActionView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!isEnabled_) p.setOpacity(0.9);
  p.fillRect(rect(), Qt::white);
}
