/*
 * Draws one of three images according to the checked, pressed, hover and enabled state.
 * currentImage() makes the choice at each paint, so setters and pointer events only store their
 * value and request a redraw.
 */
#include "HoverButton.h"

#include <QEnterEvent>
#include <QPainter>

namespace {

// Converts pixels to points: 48 x 48 pixels at ratio 2 give 24 x 24.
QSizeF pointSize(const QImage& image) {
  return image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
}

}  // namespace

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
  // Being checkable, the button flips its state before clicked is emitted, so the action reads the
  // new state.
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover, true);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(this);
  });
}

HoverButton::~HoverButton() = default;

void HoverButton::setImage(const QImage& image) {
  image_ = image;
  // sizeHint() depends on this image alone, so the other two setters skip this call.
  updateGeometry();
  update();
}

void HoverButton::setAlternateImage(const QImage& image) {
  alternateImage_ = image;
  update();
}

void HoverButton::setHoverImage(const QImage& image) {
  hoverImage_ = image;
  update();
}

QImage HoverButton::currentImage() const {
  // The alternate image wins over hover, so a checked button looks the same under the pointer.
  if ((isChecked() || isDown()) && !alternateImage_.isNull()) return alternateImage_;
  if (mouseInside_ && isEnabled() && !hoverImage_.isNull()) return hoverImage_;
  return image_;
}

QSize HoverButton::sizeHint() const {
  const QSizeF size = pointSize(image_);
  return size.isEmpty() ? QSize(24, 24) : size.toSize();
}

void HoverButton::paintEvent(QPaintEvent*) {
  const QImage shown = currentImage();
  if (shown.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!isEnabled()) painter.setOpacity(0.5);
  QRectF target(QPointF(), pointSize(shown));
  // A 24 x 24 image in a 30 x 40 button lands at (3, 8).
  target.moveCenter(QRectF(rect()).center());
  painter.drawImage(target, shown);
}

void HoverButton::setMouseInside(bool inside) {
  if (inside == mouseInside_) return;
  mouseInside_ = inside;
  if (inside && !hoverImage_.isNull()) originImage_ = image_;
  update();
}

void HoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setMouseInside(true);
}

void HoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setMouseInside(false);
}

void HoverButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Both the opacity and the hover choice depend on the enabled state.
  if (event->type() == QEvent::EnabledChange) update();
}
