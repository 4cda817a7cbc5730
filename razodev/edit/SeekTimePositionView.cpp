/*
 * Paints one three-part image from the MainSlice set over the widget's whole area, while mouse
 * events pass through to whatever lies beneath it.
 */
#include "SeekTimePositionView.h"

#include <QPainter>

#include "SliceAssistant.h"

SeekTimePositionView::SeekTimePositionView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SeekTimePositionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  SliceAssistant::draw3PartImage(&painter, QRectF(rect()), QStringLiteral("timeline_position_"),
                                 QStringLiteral("MainSlice"), 2, 1.0, false);
}
