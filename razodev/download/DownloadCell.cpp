#include "DownloadCell.h"

#include <QPainter>

DownloadCell::DownloadCell(QWidget* parent) : QWidget(parent) {
  // A widget without a background role of its own takes its parent's, and
  // its text role follows: under the table's viewport (Base) a row's labels
  // would draw in the Text colour, black, whatever WindowText colour they
  // were given. The cell paints its own background; its rows are on a window.
  setBackgroundRole(QPalette::Window);
}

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
