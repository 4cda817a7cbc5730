/*
 * Shows a thumbnail with an outline and an optional badge, and tells its delegate whether the
 * pointer is inside or outside. setImage prepares the picture once, so paintEvent draws the stored
 * result at its own size. Rectangles are computed with y upwards and pass through toWidget just
 * before drawing.
 */
#include "MTImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include "ImageCanvas.h"
#include "ImageFrameDrawer.h"
#include "MTImageViewDelegate.h"
#include "UIManager.h"

MTImageView::MTImageView(QWidget* parent) : QWidget(parent) {
  // Moves are reported without a pressed button too.
  setMouseTracking(true);
}

void MTImageView::setImage(const QImage& image) {
  image_ = imageWithRoundRectSize(image, thumbnailSize(), 0);
  update();
}

QColor MTImageView::CGColorWithNSColor(const QColor& color) { return color.toRgb(); }

QRectF MTImageView::imageRect(const QSizeF& imageSize) { return QRectF(QPointF(0, 0), imageSize); }

QRectF MTImageView::badgeRect(const QSizeF& bounds, const QSizeF& badgeSize) {
  // In a view 70 high, a badge 20 high lands at widget y 51, so its last point falls below the
  // edge and is clipped.
  return QRectF(bounds.width() - badgeSize.width() - 2, -1, badgeSize.width(), badgeSize.height());
}

QRectF MTImageView::toWidget(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void MTImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(toWidget(imageRect(imagecanvas::pointSize(image_))), image_);
  painter.setPen(QPen(outlineColor(), 1));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel inset keeps the 1-wide pen wholly inside the widget.
  painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  if (isChildrenNode_) {
    const QImage badge = UIManager::sliceNamedInMain(playlistBadgeSliceName());
    if (!badge.isNull())
      painter.drawImage(toWidget(badgeRect(size(), imagecanvas::pointSize(badge))), badge);
  }
}

void MTImageView::enterEvent(QEnterEvent* event) {
  if (delegate_) delegate_->mtImageViewMouseEntered();
  QWidget::enterEvent(event);
}

void MTImageView::leaveEvent(QEvent* event) {
  if (delegate_) delegate_->mtImageViewMouseExited();
  QWidget::leaveEvent(event);
}

void MTImageView::mouseMoveEvent(QMouseEvent* event) {
  // The pointer in the view's own coordinates against the view's own area
  // (its position in the parent plays no part).
  if (delegate_) {
    // With a button held, Qt keeps sending moves after the pointer leaves the view, which is when
    // the exit branch matters. Each move inside repeats the entered call, so a delegate must
    // accept repeats.
    if (rect().contains(event->position().toPoint()))
      delegate_->mtImageViewMouseEntered();
    else
      delegate_->mtImageViewMouseExited();
  }
  QWidget::mouseMoveEvent(event);
}
