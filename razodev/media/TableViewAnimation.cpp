/*
 * Brings a table row into view, either at once through the table's own scrolling or by animating
 * its vertical scroll bar. Both overloads reject a row out of range, work out the row's top in
 * content coordinates and share the same centring and animation helpers. They differ in how they
 * get that top.
 */
#include "TableViewAnimation.h"

#include <QAbstractItemView>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "NSTableViewExt.h"

namespace {

// Moves the scroll bar to `target`, animated; a running scroll of the same
// bar is replaced.
void animateScrollBar(QScrollBar* bar, int target) {
  static const char* kRunning = "razodevRowScroll";
  if (auto* running = bar->property(kRunning).value<QPropertyAnimation*>()) {
    running->stop();
    running->deleteLater();
  }
  // Near the end of the table the centred position can lie past the scroll range; the row then
  // rests below the middle.
  target = std::clamp(target, bar->minimum(), bar->maximum());
  if (target == bar->value()) return;
  auto* animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(kScrollRowAnimationMs);
  // Starting at the current value lets a scroll that replaces a running one carry on from where
  // the bar stands.
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  bar->setProperty(kRunning, QVariant::fromValue(animation));
  QObject::connect(animation, &QPropertyAnimation::finished, bar, [bar, animation] {
    if (bar->property(kRunning).value<QPropertyAnimation*>() == animation)
      bar->setProperty(kRunning, QVariant());
    animation->deleteLater();
  });
  animation->start();
}

// With a clip height of 400 and a row height of 40, a row at y 1000 gives 1000 - 180 = 820, while
// one at y 100 gives -80, raised to 0.
int middleOrigin(qreal rowY, qreal rowHeight, qreal clipHeight) {
  return int(std::lround(std::max<qreal>(0, rowY + (rowHeight - clipHeight) / 2)));
}

}  // namespace

void scrollRowToVisibleAnimation(NSTableViewExt* table, int row, bool animation) {
  if (!table || row < 0 || row >= table->numberOfRows()) return;
  if (!animation) {
    table->scrollRowToVisible(row);
    return;
  }
  const QRectF r = table->rectOfRow(row);
  animateScrollBar(table->verticalScrollBar(),
                   middleOrigin(r.y(), r.height(), table->viewport()->height()));
}

void scrollRowToVisibleAnimation(QAbstractItemView* table, int row, bool animation) {
  if (!table || !table->model() || row < 0 || row >= table->model()->rowCount(table->rootIndex()))
    return;
  const QModelIndex index = table->model()->index(row, 0, table->rootIndex());
  if (!animation) {
    table->scrollTo(index, QAbstractItemView::EnsureVisible);
    return;
  }
  // The row's place in content coordinates: its place in the viewport plus
  // the current scroll offset (item views scroll by pixels here).
  QScrollBar* bar = table->verticalScrollBar();
  const QRect r = table->visualRect(index);
  // When the view scrolls by item, the bar's value counts items, so a pixel target would be
  // meaningless; the view centres the row itself, without animation.
  if (table->verticalScrollMode() != QAbstractItemView::ScrollPerPixel) {
    table->scrollTo(index, QAbstractItemView::PositionAtCenter);
    return;
  }
  animateScrollBar(bar, middleOrigin(r.y() + bar->value(), r.height(), table->viewport()->height()));
}
