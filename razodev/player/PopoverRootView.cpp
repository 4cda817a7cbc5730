/*
 * Tracks the view's top-level widget through parent changes and show events, and keeps a
 * background there sized by means of an event filter.
 */
#include "PopoverRootView.h"

#include "BackgroundView.h"

#include <QEvent>

PopoverRootView::PopoverRootView(QWidget* parent) : QWidget(parent) {
  // Without a parent, window() is this view itself, so the constructor leaves the work to event().
  if (parent) viewDidMoveToWindow();
}

PopoverRootView::~PopoverRootView() {
  if (window_) window_->removeEventFilter(this);
}

bool PopoverRootView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) viewDidMoveToWindow();
  return handled;
}

void PopoverRootView::viewDidMoveToWindow() {
  QWidget* frame = window();
  // Show events repeat for the same window; this test keeps them from adding a second background.
  if (!frame || frame == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = frame;
  background_ = new BackgroundView(frame);
  background_->setObjectName(QStringLiteral("PopoverRootViewBackground"));
  background_->setBackgroundColor(backgroundColor(), false);
  background_->setGeometry(frame->rect());
  background_->lower();
  background_->show();
  frame->installEventFilter(this);
}

bool PopoverRootView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize && background_)
    background_->setGeometry(window_->rect());
  return QWidget::eventFilter(watched, event);
}
