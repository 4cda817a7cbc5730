/*
 * Paints a clip's flag from a named image and manages the lifetime of its marker, a separate
 * widget held through a QPointer.
 */
#include "DragFlagView.h"

#include <QPaintEvent>
#include <QPainter>

#include "FileTests.h"
#include "MarkDstView.h"
#include "UIManager.h"

DragFlagView::DragFlagView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// If the marker's parent has already destroyed it, the QPointer reads null and the delete does
// nothing.
DragFlagView::~DragFlagView() { delete markDstView_.data(); }

MarkDstView* DragFlagView::markDstView() const { return markDstView_.data(); }

void DragFlagView::setMarkDstView(MarkDstView* marker) {
  // Without this test, setting the same marker again would delete it and then store it.
  if (markDstView_ == marker) return;
  delete markDstView_.data();
  markDstView_ = marker;
}

void DragFlagView::paintEvent(QPaintEvent* event) {
  const bool mainTrack = trackType_ == 0 || trackType_ == 1;
  if (!mainTrack) return;  // overlay tracks have no image
  const QImage image = UIManager::sliceNamedInMain(QStringLiteral("DragFlagView_BG_"));
  if (image.isNull()) return;
  QPainter painter(this);
  const int threshold = mainTrack ? 15 : 7;
  // Up to 15 pixels wide, the whole image is scaled into the flag.
  if (width() <= threshold)
    painter.drawImage(QRectF(rect()), image);
  else
    drawImage3PartInVisibleRectOfViewBounds(painter, image, QRectF(event->rect()), QRectF(rect()),
                                            true);
}
