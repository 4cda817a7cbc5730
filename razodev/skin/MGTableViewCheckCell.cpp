#include "MGTableViewCheckCell.h"

#include "UIManager.h"

#include <QPainter>
#include <cmath>

MGTableViewCheckCell::MGTableViewCheckCell(const MGTableViewCheckCell& other)
    : offSlice_(other.offSlice_),
      onSlice_(other.onSlice_),
      hidden_(false),
      state_(other.state_),
      enabled_(other.enabled_) {}

MGTableViewCheckCell& MGTableViewCheckCell::operator=(const MGTableViewCheckCell& other) {
  offSlice_ = other.offSlice_;
  onSlice_ = other.onSlice_;
  hidden_ = false;
  state_ = other.state_;
  enabled_ = other.enabled_;
  return *this;
}

QRectF MGTableViewCheckCell::pictureRect(const QRectF& frame, const QSizeF& size) {
  return QRectF(frame.x() + std::trunc((frame.width() - size.width()) * 0.5),
                frame.y() + std::trunc((frame.height() - size.height()) * 0.5), size.width(), size.height());
}

void MGTableViewCheckCell::drawWithFrame(QPainter* p, const QRectF& frame, const QImage& picture) const {
  if (hidden_) return;
  const QImage image = picture.isNull() ? UIManager::sliceNamedInMain(sliceNameForState()) : picture;
  if (image.isNull()) return;
  const qreal before = p->opacity();
  p->setOpacity(before * imageFraction());
  p->drawImage(pictureRect(frame, image.deviceIndependentSize()), image);
  // The next cell starts from full opacity again.
  p->setOpacity(enabled_ ? before : 1.0);
}

unsigned MGTableViewCheckCell::standardHitTest(const QPointF& point, const QRectF& frame) {
  return frame.contains(point) ? (kHitContentArea | kHitTrackableArea) : kHitNone;
}

unsigned MGTableViewCheckCell::hitTest(const QPointF& point, const QRectF& frame) const {
  if (hidden_) return standardHitTest(point, frame);
  if (frame.contains(point)) return kHitTrackableArea | kHitCheckBox;
  return standardHitTest(point, frame) & ~kHitEditableTextArea;
}
