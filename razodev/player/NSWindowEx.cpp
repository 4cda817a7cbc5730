#include "NSWindowEx.h"

#include "WindowCommon.h"

NSWindowEx::NSWindowEx(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {}

NSWindowEx::~NSWindowEx() {
  // The controller is owned but is no child of the window (it need not be
  // a widget): delete it with the window.
  if (viewController_ && viewController_->parent() == nullptr) delete viewController_.data();
}

void NSWindowEx::setViewController(QObject* controller, QWidget* view) {
  if (controller != viewController_.data()) {
    QObject* old = viewController_.data();
    viewController_ = controller;
    if (old && old->parent() == nullptr) old->deleteLater();
  }
  adjustFrameToFitContentView(view);
}

void NSWindowEx::adjustFrameToFitContentView(QWidget* view) {
  if (!view) return;
  const QRectF viewFrame(view->geometry());
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  // The view's frame as the window's content rectangle: bottom-left origin
  // in screen coordinates, as the frames of windows are.
  setWindowFrame(this, frameRectForContentRect(QRectF(viewFrame.x(), viewFrame.y(), viewFrame.width(),
                                                      viewFrame.height())));
  if (contentView_ != view) {
    QWidget* old = contentView_.data();
    contentView_ = view;
    view->setParent(this);
    if (old) old->deleteLater();
  }
  view->setGeometry(rect());
  view->show();
  setUpdatesEnabled(updates);
}

void NSWindowEx::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (contentView_) contentView_->setGeometry(rect());
}
