/*
 * Filters mouse presses by position, then leaves the click to QPushButton, whose clicked signal
 * runs the action.
 */
#include "MGHandCurButton.h"

#include <QMouseEvent>

MGHandCurButton::MGHandCurButton(QWidget* parent) : QPushButton(parent) {
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(this);
  });
}

int MGHandCurButton::intrinsicContentWidth() const { return sizeHint().width(); }

QRect MGHandCurButton::clickableRect(const QSize& bounds, int contentWidth) {
  // Bounds of 100 x 20 and content 60 wide give (32, 0, 68, 20). Content wider than the button
  // makes x negative, so the whole button takes clicks.
  const int w = contentWidth + 8;
  return QRect(bounds.width() - w, 0, w, bounds.height());
}

void MGHandCurButton::mousePressEvent(QMouseEvent* event) {
  if (!clickableRect(size(), intrinsicContentWidth()).contains(event->position().toPoint())) {
    // The base class never sees this press, so the button doesn't go down and the release makes no
    // click.
    event->accept();  // a click elsewhere is ignored
    return;
  }
  QPushButton::mousePressEvent(event);
}
