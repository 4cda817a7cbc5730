/*
 * Draws the bar in one pass from two stored numbers: segments() turns them into rectangles with y
 * upwards, and drawContents() flips these, fills them and writes the text on top. The setters for
 * the numbers only store and ask for a repaint.
 */
#include "DVDCapacityBar.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

DVDCapacityBar::DVDCapacityBar(QWidget* parent)
    : QWidget(parent), capacityColor_(QColor::fromRgbF(0.5f, 0.0f, 0.5f)), overColor_(QColor(255, 0, 0)) {}

DVDCapacityBar::~DVDCapacityBar() = default;

void DVDCapacityBar::setValue(float value) {
  value_ = value;
  update();
}

void DVDCapacityBar::setOverValue(float value) {
  overValue_ = value;
  update();
}

// Both branches work inside a border of 1 point. At width 102 the inner width is 100: 25 used of
// 100 gives a capacity segment 25 wide, while 200 used of 100 gives capacity 50 wide and an over
// segment of 50 starting at x 51. Equal values take the second branch, with an over segment of
// width 0.
DVDCapacityBar::Segments DVDCapacityBar::segments(const QSizeF& bounds, float used, float available) {
  Segments out;
  const float iw = float(bounds.width()) - 2;
  const float ih = float(bounds.height()) - 2;
  if (available > used) {
    // Reached with zero only when used is negative; it avoids the division by zero below.
    if (available == 0.0f) return out;
    const float w = iw * used / available;
    if (std::isfinite(w)) out.capacity = QRectF(1, 1, w, ih);
    return out;
  }
  // Nothing used: the share of the available space cannot be computed.
  if (used == 0.0f) return out;
  const float c = available * iw / used;
  if (!std::isfinite(c)) return out;
  out.capacity = QRectF(1, 1, c, ih);
  out.over = QRectF(c + 1, 1, iw - c, ih);
  return out;
}

// A gigabyte is 1024 cubed here: 1610612736 used of 4700000000 gives "1.50GB/4.38GB".
QString DVDCapacityBar::capacityText(float used, float available) {
  const double gb = 1024.0 * 1024.0 * 1024.0;
  return QString::asprintf("%.2fGB/%.2fGB", double(used) / gb, double(available) / gb);
}

void DVDCapacityBar::drawContents(QPainter* painter) const {
  const QSizeF bounds(width(), height());
  const qreal H = bounds.height();
  painter->fillRect(QRectF(QPointF(0, 0), bounds), backgroundColor());
  const Segments seg = segments(bounds, value_, overValue_);
  // Flips y for the painter and skips segments without area. At height 20 a segment at y 1, 18
  // high, lands at 20 - 1 - 18 = 1.
  auto fill = [&](const QRectF& r, const QColor& colour) {
    if (r.width() > 0 && r.height() > 0) painter->fillRect(QRectF(r.x(), H - r.y() - r.height(), r.width(), r.height()), colour);
  };
  if (seg.capacity) fill(*seg.capacity, capacityColor_);
  if (seg.over) fill(*seg.over, overColor_);

  QFont font = painter->font();
  font.setPixelSize(10);
  painter->setFont(font);
  const QString text = capacityText(value_, overValue_);
  const QFontMetricsF metrics(font);
  const qreal tw = metrics.horizontalAdvance(text);
  const qreal th = metrics.height();
  painter->setPen(textColor());
  // The text's box sits on the bottom edge, ending 6 points from the right.
  painter->drawText(QRectF(bounds.width() - 1 - 5 - tw, H - th, tw, th), Qt::AlignLeft | Qt::AlignBottom, text);
}

void DVDCapacityBar::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  drawContents(&painter);
}
