/*
 * Paints the flat grey background behind one track's clips; the constructors set the frame and the
 * colour, and painting fills no more than the area that needs repainting.
 */
#include "TrackView.h"

#include <QPaintEvent>
#include <QPainter>

TrackView::TrackView(QWidget* parent) : TrackView(QRect(), parent) {}

TrackView::TrackView(const QRect& frame, QWidget* parent)
    : QWidget(parent),
      backgroundColor_(QColor::fromRgbF(202 / 255.0, 200 / 255.0, 200 / 255.0, 1.0)) {
  setGeometry(frame);
  // The canvas dispatches the mouse to the clip views itself.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::ClickFocus);
}

void TrackView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), backgroundColor_);
}
