#include "EventBlockBackgroundView.h"

#include <QEnterEvent>
#include <QMouseEvent>

EventBlockBackgroundView::EventBlockBackgroundView(QWidget* parent) : BackgroundView(parent) {
  // Moves arrive without a pressed button too, so they can be swallowed.
  setMouseTracking(true);
}

// Accepting an event stops Qt from handing it on to the parent widget.
void EventBlockBackgroundView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void EventBlockBackgroundView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void EventBlockBackgroundView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void EventBlockBackgroundView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void EventBlockBackgroundView::enterEvent(QEnterEvent* event) { event->accept(); }
void EventBlockBackgroundView::leaveEvent(QEvent* event) { event->accept(); }
