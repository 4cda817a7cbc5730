#include "MTScrollView.h"

#include <QEvent>

#include "NotificationCenter.h"

MTScrollView::MTScrollView(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
}

MTScrollView::~MTScrollView() = default;

void MTScrollView::postBoundsChanged() {
  if (!postsBoundsChanged_) return;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      viewBoundsDidChangeNotification(), QVariant::fromValue<QObject*>(viewport()));
}

void MTScrollView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  postBoundsChanged();
}

bool MTScrollView::viewportEvent(QEvent* event) {
  const bool handled = QScrollArea::viewportEvent(event);
  if (event->type() == QEvent::Resize) postBoundsChanged();
  return handled;
}
