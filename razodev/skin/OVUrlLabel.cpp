/*
 * Turns pointer moves and presses on a label into hover looks and link opening, measured against
 * rectangles derived from the text. The reset functions restyle the text and recompute textFrame_;
 * resetTrackingArea copies it to trackingRect_. pointerMoved tests trackingRect_ and, through
 * over_, calls mouseEntered or mouseExited once per crossing. A left press inside textFrame_ runs
 * the action first and then opens the address.
 */
#include "OVUrlLabel.h"

#include "LinkOpener.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>

OVUrlLabel::OVUrlLabel(QWidget* parent) : QLabel(parent) {
  setEnableClick(true);
  resetTrackingArea();
  normalForegroundColor_ = QColor::fromRgbF(1.0f, 0.4431373f, 0.0f, 1.0f);
  // Without tracking, Qt sends move events only while a button is held, and hovering would go
  // unnoticed.
  setMouseTracking(true);
}

void OVUrlLabel::setEnableClick(bool enable) {
  enableClick_ = enable;
  if (!enable) unsetCursor();
}

void OVUrlLabel::setNormalForegroundColor(const QColor& color) {
  normalForegroundColor_ = color;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

// With a null target the action is stored, but a click does not run it.
void OVUrlLabel::setClickURLAction(QObject* target, SkinAction action) {
  target_ = target;
  hasTarget_ = target != nullptr;
  action_ = std::move(action);
}

void OVUrlLabel::setStringValue(const QString& value) { setText(value.isNull() ? QStringLiteral("") : value); }

int OVUrlLabel::textWidthPlusMargin() const {
  QFont f = font();
  return QFontMetrics(f).horizontalAdvance(text()) + 10;
}

int OVUrlLabel::alignmentCode() const {
  const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
  if (h == Qt::AlignLeft || h == Qt::AlignLeading) return 0;
  if (h == Qt::AlignRight || h == Qt::AlignTrailing) return 1;
  return 2;
}

// For bounds 200 wide starting at x 0 and a text width of 60, left gives x 0 and right gives x
// 140, both 60 wide. A text width of 250 gives the whole bounds either way.
QRect OVUrlLabel::textFrameFor(const QRect& bounds, int textWidth, int alignment) {
  QRect frame = bounds;
  if (alignment == 0) {
    frame.setWidth(std::min(textWidth, bounds.width()));
  } else if (alignment == 1) {
    if (textWidth <= bounds.width()) {
      frame.setX(bounds.x() + bounds.width() - textWidth);
      frame.setWidth(textWidth);
    }
  }
  return frame;
}

// Unlike textFrameFor, this does not limit the width to the bounds.
QRect OVUrlLabel::moveOverTextFrameFor(const QRect& bounds, int textWidth) {
  QRect frame = bounds;
  frame.setWidth(textWidth);
  return frame;
}

void OVUrlLabel::applyLook(const QColor& color, bool underline) {
  // An invalid colour leaves the palette alone, which is how resetAttributedStringEx changes only
  // the underline.
  if (color.isValid()) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
  }
  QFont f = font();
  f.setUnderline(underline);
  setFont(f);
}

void OVUrlLabel::resetAttributedString() {
  applyLook(normalForegroundColor_, true);
  textFrame_ = textFrameFor(rect(), textWidthPlusMargin(), alignmentCode());
  resetTrackingArea();
}

// Leaves trackingRect_ as it is, so the area that ends a hover is the one that began it.
void OVUrlLabel::resetMoveOverAttributedString() {
  applyLook(moveOverForegroundColor_, true);
  textFrame_ = moveOverTextFrameFor(rect(), textWidthPlusMargin());
}

void OVUrlLabel::resetAttributedStringEx() {
  applyLook(QColor(), true);
  textFrame_ = style()->itemTextRect(fontMetrics(), contentsRect(), int(alignment()), true, text());
  resetTrackingArea();
}

void OVUrlLabel::resetTrackingArea() {
  trackingRect_ = textFrame_;
  // The area may have changed under a pointer that is standing still, so the hover state is worked
  // out again without waiting for a move event.
  if (!trackingRect_.isEmpty() && isVisible()) pointerMoved(mapFromGlobal(QCursor::pos()));
}

void OVUrlLabel::pointerMoved(const QPoint& pos) {
  const bool inside = !trackingRect_.isEmpty() && trackingRect_.contains(pos);
  if (inside && !over_) {
    over_ = true;
    mouseEntered();
  } else if (!inside && over_) {
    over_ = false;
    mouseExited();
  }
  if (enableClick_ && !textFrame_.isEmpty() && textFrame_.contains(pos)) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void OVUrlLabel::mouseEntered() {
  if (moveOverForegroundColor_.isValid()) {
    setCursor(Qt::PointingHandCursor);
    resetMoveOverAttributedString();
  }
}

void OVUrlLabel::mouseExited() {
  if (moveOverForegroundColor_.isValid()) {
    unsetCursor();
    // Back to the normal look; the clickable area keeps following textFrame.
    applyLook(normalForegroundColor_, true);
    textFrame_ = textFrameFor(rect(), textWidthPlusMargin(), alignmentCode());
  }
}

void OVUrlLabel::mouseMoveEvent(QMouseEvent* event) {
  pointerMoved(event->position().toPoint());
  QLabel::mouseMoveEvent(event);
}

void OVUrlLabel::leaveEvent(QEvent* event) {
  // The pointer can leave the widget without a last move outside the text, so the hover is ended
  // here too.
  if (over_) {
    over_ = false;
    mouseExited();
  }
  QLabel::leaveEvent(event);
}

void OVUrlLabel::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !enableClick_ || textFrame_.isEmpty() || !textFrame_.contains(pos)) {
    QLabel::mousePressEvent(event);
    return;
  }
  // target_ turns null when the target is destroyed, so the action is no longer run for it.
  if (hasTarget_ && target_ && action_) action_(this);
  if (!url_.isEmpty()) LinkOpener::openWebURL(LinkOpener::urlFromLinkValue(url_));
  event->accept();
}

void OVUrlLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double click goes to the label itself.
  event->ignore();
}
