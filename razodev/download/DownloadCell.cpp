#include "DownloadCell.h"

#include <QPainter>

DownloadCell::DownloadCell(QWidget* parent) : QWidget(parent) {}

void DownloadCell::setCellView(QWidget* view) {
  if (cellView_ == view) return;
  if (cellView_ && cellView_->parentWidget() == this) {
    cellView_->hide();
    cellView_->setParent(nullptr);
  }
  cellView_ = view;
  if (!view) return;
  if (view->parentWidget() != this) view->setParent(this);
  view->setGeometry(rect());
  view->show();
}

void DownloadCell::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  update();
}

void DownloadCell::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  p.fillRect(rect(), highlighted_ ? highlightColor() : normalColor());
}

void DownloadCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (cellView_ && cellView_->parentWidget() == this) cellView_->setGeometry(rect());
}
