/*
 * Paints a thin scroll bar in two layers, first the track and then the knob, while QScrollBar
 * keeps the range, value and dragging. The knob's place comes from the style's slider rectangle,
 * which knobPaintRect narrows to the bar that is seen. The fill colour decides who paints the
 * track and also shifts a vertical knob sideways.
 */
#include "MGScroller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include "IM_Logger.h"

MGScroller::MGScroller(QWidget* parent) : QScrollBar(parent) {}

QColor MGScroller::knobColor() { return QColor(63, 179, 244); }

void MGScroller::setCurrentColor(const QColor& c) {
  currentColor_ = c;
  update();
}

// Leaves a strip 4 thick in the newer look of a 12-point bar. A 12 x 40 vertical knob at x 0
// covers x 4 to 8, or x 7 to 11 when a fill colour is set.
QRectF MGScroller::knobPaintRect(const QRectF& k, bool legacyInsets, bool colorSet) {
  const bool horizontal = k.width() > 25;
  if (legacyInsets) {
    if (horizontal) return QRectF(k.x() + 3, k.y() + 2, k.width() - 7, k.height() - 4);
    return QRectF(k.x() + 2, k.y() + 3, k.width() - 4, k.height() - 4);
  }
  if (horizontal) return QRectF(k.x(), k.y() + 4, k.width(), k.height() - 8);
  return QRectF(k.x() + (colorSet ? 7 : 4), k.y(), k.width() - 8, k.height());
}

QSize MGScroller::sizeHint() const {
  const QSize base = QScrollBar::sizeHint();
  // Only the thickness is replaced; the length stays the style's own.
  const int w = static_cast<int>(scrollerWidth());
  return orientation() == Qt::Horizontal ? QSize(base.width(), w) : QSize(w, base.height());
}

QSize MGScroller::minimumSizeHint() const {
  const QSize base = QScrollBar::minimumSizeHint();
  const int w = static_cast<int>(scrollerWidth());
  return orientation() == Qt::Horizontal ? QSize(base.width(), w) : QSize(w, base.height());
}

QRectF MGScroller::knobRect() const {
  // Content that fits leaves no room to scroll: there is no knob.
  if (minimum() == maximum()) return QRectF();
  QStyleOptionSlider option;
  initStyleOption(&option);
  return QRectF(style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this));
}

void MGScroller::drawKnob(QPainter* painter) {
  const QRectF r = knobPaintRect(knobRect(), false, currentColor_.isValid());
  // Also catches the empty rectangle from knobRect, whose width becomes 0 - 8 = -8.
  if (r.width() <= 0 || r.height() <= 0) return;
  QPainterPath path;
  // The radius of 5 is more than half of a 4-point strip; Qt limits it to half, which gives fully
  // round ends.
  path.addRoundedRect(r, kKnobCornerRadius, kKnobCornerRadius);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->fillPath(path, knobColor());
  painter->restore();
}

void MGScroller::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  if (currentColor_.isValid()) {
    painter.fillRect(rect(), currentColor_);
  } else {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The slider is left out so that the style does not paint its own knob under ours. The active
    // parts are masked as well, because a hovered or pressed slider would otherwise stay among
    // them.
    option.subControls = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage |
                         QStyle::SC_ScrollBarSubPage | QStyle::SC_ScrollBarAddLine |
                         QStyle::SC_ScrollBarSubLine;
    option.activeSubControls &= option.subControls;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
  }
  drawKnob(&painter);
}

void MGScroller::mousePressEvent(QMouseEvent* event) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Tested before the base class handles the press, since that may move the slider and change what
  // lies under the pointer.
  trackingKnob_ = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option,
                                                 event->position().toPoint(),
                                                 this) == QStyle::SC_ScrollBarSlider;
  QScrollBar::mousePressEvent(event);
}

void MGScroller::mouseReleaseEvent(QMouseEvent* event) {
  QScrollBar::mouseReleaseEvent(event);
  // The flag serves only this log message; dragging itself does not depend on it.
  if (trackingKnob_) {
    trackingKnob_ = false;
    IM_Logger::share().debug("trackKnob out!|||||||||||||||||||||||||||||");
  }
}
