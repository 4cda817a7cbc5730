/*
 * Paints the flat background and grid line beneath a table row, passes the selection on to the
 * row, and parents the row's view into the table on first use.
 */
#include "MediaItemCell.h"

#include <QPainter>

#include "ImageNamed.h"
#include "MediaItemView.h"
#include "MediaItemViewCtr.h"

MediaItemCell::MediaItemCell()
    : backgroundImg_(platform::imageNamed(QStringLiteral("tableViewBg.png"))),
      selectedBackgroundImg_(platform::imageNamed(QStringLiteral("tableViewBgSelected.png"))) {}

void MediaItemCell::setCustomViewCtr(MediaItemViewCtr* row, QWidget* controlView) {
  if (!row || !controlView) return;
  QWidget* view = row->view();
  if (!view) view = row->loadView(controlView);
  // Reparenting hides a widget in Qt, so the view must be shown again afterwards.
  if (view->parentWidget() != controlView) {
    view->setParent(controlView);
    view->show();
  }
}

QColor MediaItemCell::fillColor(bool highlighted) {
  return highlighted ? QColor(221, 238, 253) : QColor(239, 239, 239);
}

void MediaItemCell::drawWithFrame(QPainter& painter, const QRect& frame, bool highlighted) {
  // Told only on a change, so plain repaints do not call the setter again.
  if (itemViewCtr_ && itemViewCtr_->isSelected() != highlighted)
    itemViewCtr_->setIsSelected(highlighted);
  painter.fillRect(frame, fillColor(highlighted));
  painter.fillRect(QRect(frame.x(), frame.y() + frame.height() - 1, frame.width(), 1), gridColor());
}
