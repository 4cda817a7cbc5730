#include "EditBackgroundView.h"

#include <QEnterEvent>
#include <QPainter>

#include "EditBackgroundViewDelegate.h"

EditBackgroundView::EditBackgroundView(QWidget* parent) : QWidget(parent) {}

void EditBackgroundView::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

void EditBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundColor_);
}

void EditBackgroundView::enterEvent(QEnterEvent* event) {
  if (delegate_) delegate_->viewMouseEntered(this, event);
  QWidget::enterEvent(event);
}

void EditBackgroundView::leaveEvent(QEvent* event) {
  if (delegate_) delegate_->viewMouseExited(this, event);
  QWidget::leaveEvent(event);
}
