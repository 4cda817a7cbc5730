/*
 * Picks one of several images from the enabled, hover and press states and paints it, with an
 * optional title on top. The mouse events keep two flags, currentDrawing() turns them into a
 * choice, and paintEvent() carries it out. The stored action hangs on the base class's clicked
 * signal, so a click made with the keyboard runs it too.
 */
#include "OVHoverButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

OVHoverButton::OVHoverButton(QWidget* parent) : QAbstractButton(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The action is read at click time, so it can be set or replaced after construction; an empty
    // one is skipped.
    if (action_) action_(this);
  });
}

void OVHoverButton::setImage(const QImage& image) {
  image_ = image;
  update();
}
void OVHoverButton::setAlternateImage(const QImage& image) {
  alternateImage_ = image;
  update();
}
void OVHoverButton::setHoverImage(const QImage& image) {
  hoverImage_ = image;
  update();
}
void OVHoverButton::setDisabledImage(const QImage& image) {
  disabledImage_ = image;
  update();
}
void OVHoverButton::setNeedDrawTitle(bool on) {
  needDrawTitle_ = on;
  update();
}
void OVHoverButton::setAlphaValue(qreal alpha) {
  alphaValue_ = qBound<qreal>(0.0, alpha, 1.0);
  update();
}

OVHoverButton::Drawn OVHoverButton::currentDrawing() const {
  if (isEnabled()) {
    // A press beats hover, because the standard drawing is the one that can show the alternate
    // image.
    if (hoverImage_.isNull() || !shouldDrawHoverImage_ || isMouseDown_) return Drawn::Standard;
    return Drawn::Hover;
  }
  return disabledImage_.isNull() ? Drawn::DisabledStandard : Drawn::Disabled;
}

QSize OVHoverButton::sizeHint() const {
  if (!image_.isNull()) return image_.deviceIndependentSize().toSize();
  return QSize(24, 24);
}

void OVHoverButton::drawStandard(QPainter& painter) {
  // An image button: the image (the alternate one while pressed) centred at
  // its own size, made smaller when it does not fit.
  const QImage& img = (isDown() && !alternateImage_.isNull()) ? alternateImage_ : image_;
  if (img.isNull()) return;
  QSizeF s = img.deviceIndependentSize();
  // This only shrinks and keeps the proportions: a 40 x 20 image in a 20 x 20 button becomes 20 x
  // 10 and starts at y 5.
  if (s.width() > width() || s.height() > height()) s.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
  const QRectF target((width() - s.width()) * 0.5, (height() - s.height()) * 0.5, s.width(), s.height());
  painter.drawImage(target, img);
}

void OVHoverButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(alphaValue_);
  const QRectF r(rect());
  switch (currentDrawing()) {
    case Drawn::Standard:
    case Drawn::DisabledStandard:
      drawStandard(painter);
      break;
    case Drawn::Hover:
      painter.drawImage(r, hoverImage_);
      break;
    case Drawn::Disabled:
      painter.drawImage(r, disabledImage_);
      break;
  }
  if (needDrawTitle_ && !text().isEmpty()) {
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text());
  }
}

void OVHoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  if (isEnabled() && !hoverImage_.isNull()) shouldDrawHoverImage_ = true;
  update();
}

void OVHoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (isEnabled()) {
    // Both flags are cleared together, so the next enter shows the hover image even if no release
    // arrived here.
    isMouseDown_ = false;
    shouldDrawHoverImage_ = false;
    update();
  }
}

void OVHoverButton::mousePressEvent(QMouseEvent* event) {
  if (isEnabled() && event->button() == Qt::LeftButton) isMouseDown_ = true;
  QAbstractButton::mousePressEvent(event);
  update();
}

void OVHoverButton::mouseReleaseEvent(QMouseEvent* event) {
  // The base class emits clicked during the release, and the action may delete this button. The
  // guarded pointer is null then, and no member is touched afterwards.
  QPointer<OVHoverButton> self(this);
  QAbstractButton::mouseReleaseEvent(event);
  if (!self) return;
  if (event->button() == Qt::LeftButton) isMouseDown_ = false;
  update();
}

void OVHoverButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) update();
}
