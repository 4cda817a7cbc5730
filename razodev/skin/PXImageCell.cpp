/*
 * Tracks a click through mouseDown_: a press or drag inside the frame sets it, and the release
 * runs the action and clears it, with the host view repainted each time.
 */
#include "PXImageCell.h"

#include <QPainter>

// An imageSize of 20 by 10 in a 100 by 30 frame at the origin lands at (40, 10). A larger image
// sticks out equally on both sides.
QRectF PXImageCell::drawRect(const QRectF& frame) const {
  const QRectF r = imageRectForBounds(frame);
  return QRectF(r.x() + (r.width() - imageSize_.width()) * 0.5, r.y() + (r.height() - imageSize_.height()) * 0.5,
                imageSize_.width(), imageSize_.height());
}

void PXImageCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter || image_.isNull() || imageSize_.isNull() || imageSize_.isEmpty()) return;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawImage(drawRect(frame), image_);
  painter->restore();
}

void PXImageCell::redisplay(const QRectF& frame) {
  if (controlView_) controlView_->update(frame.toAlignedRect());
}

bool PXImageCell::trackMousePress(const QPointF& point, const QRectF& frame) {
  return trackMouseDrag(point, frame);
}

bool PXImageCell::trackMouseDrag(const QPointF& point, const QRectF& frame) {
  if (imageRectForBounds(frame).contains(point)) {
    mouseDown_ = true;
    redisplay(frame);
  }
  return true;
}

bool PXImageCell::trackMouseRelease(const QRectF& frame) {
  if (mouseDown_) {
    // The target may go away while we call it; keep what we need.
    QPointer<PXImageCell> self(this);
    if (target_ && clickAction_) {
      // The copy keeps the callable alive if the action replaces clickAction_ while it runs.
      SkinAction action = clickAction_;
      action(this);
    }
    if (!self) return true;
    mouseDown_ = false;
    redisplay(frame);
  }
  return true;
}
