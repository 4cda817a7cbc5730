#include "KnobOnlyScroller.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

KnobOnlyScroller::KnobOnlyScroller(QWidget* parent) : QScrollBar(parent) {}

void KnobOnlyScroller::setBackgroundColor(const QColor& c) {
  backgroundColor_ = c;
  update();
}

void KnobOnlyScroller::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (backgroundColor_.isValid()) painter.fillRect(event->rect(), backgroundColor_);
  // Content that fits leaves no room to scroll: there is no knob.
  if (minimum() == maximum()) return;
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_ScrollBarSlider;
  option.activeSubControls &= option.subControls;
  style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}
