/*
 * Places a widget that paints nothing and lets the mouse through.
 */
#include "MarkDstView.h"

MarkDstView::MarkDstView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}
