#include "MyScroller.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

#include "IM_Logger.h"
#include "ImageNamed.h"

namespace {

void drawImage(QPainter* painter, const QImage& image, const QRectF& target) {
  if (image.isNull() || target.isEmpty()) return;
  painter->drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

QSizeF pointSize(const QImage& image) {
  if (image.isNull()) return {};
  return QSizeF(image.size()) / image.devicePixelRatio();
}

}  // namespace

MyScroller::MyScroller(QWidget* parent) : QScrollBar(parent) {}

MyScroller::MyScroller(const QRect& frame, QWidget* parent) : QScrollBar(parent) {
  setGeometry(frame);
}

MyScroller::~MyScroller() = default;

QStringList MyScroller::imageFileNames(bool horizontal) {
  const QString prefix = horizontal ? QStringLiteral("HScrollBarV") : QStringLiteral("ScrollBarV");
  static const char* const kParts[] = {
      "TogetherIncrement",          "TogetherIncrementHighlight",
      "TogetherDecrement",          "TogetherDecrementHighlight",
      "KnobMiddle",                 "KnobLeft",
      "KnobRight",                  "Background",
      "NotTogetherIncrement",       "NotTogetherIncrementHighlight",
      "NotTogetherDecrement",       "NotTogetherDecrementHighlight",
      "ArrowOtherSideEndPart",
  };
  QStringList names;
  for (const char* part : kParts) names << prefix + QLatin1String(part);
  return names;
}

MyScroller::ImageCache MyScroller::loadImageCache() {
  ImageCache cache;
  for (int h = 0; h < 2; ++h) {
    const QStringList names = imageFileNames(h == 1);
    ImageSet& set = h == 1 ? cache.horizontal : cache.vertical;
    QImage* targets[] = {&set.increase,   &set.increaseHighlight, &set.decrease,
                       &set.decreaseHighlight, &set.knobMid,    &set.knobLeft,
                       &set.knobRight,  &set.background,        &set.nincrease,
                       &set.nincreaseHighlight, &set.ndecrease, &set.ndecreaseHighlight,
                       &set.arrowOtherSiderEndPart};
    for (int i = 0; i < names.size(); ++i) *targets[i] = platform::imageNamed(names.at(i));
  }
  return cache;
}

const MyScroller::ImageCache& MyScroller::imageCache() const {
  static const ImageCache cache = loadImageCache();
  return cache;
}

void MyScroller::initImage() {
  if (!images_.increase.isNull()) return;
  const ImageCache& cache = imageCache();
  images_ = isHorizontal() ? cache.horizontal : cache.vertical;
}

bool MyScroller::isHorizontal() const { return orientation() == Qt::Horizontal; }

bool MyScroller::arrowsTogether(const QRectF& d, const QRectF& i, bool horizontal) {
  if (horizontal) return std::abs(i.x() - d.x()) <= d.width() + 5;
  return std::abs(d.y() - i.y()) <= d.height() + 5;
}

bool MyScroller::isArrowTogether() const {
  return arrowsTogether(partRect(QStyle::SC_ScrollBarSubLine), partRect(QStyle::SC_ScrollBarAddLine),
                        isHorizontal());
}

QRectF MyScroller::arrowRect(bool decrement, bool together, bool horizontal, const QRectF& r,
                             const QSizeF& img) {
  if (horizontal) {
    if (decrement && together)
      return QRectF(r.x() - (img.width() - r.width()), r.y(), img.width(), r.height());
    if (decrement) return QRectF(r.x(), r.y(), r.width(), img.height());
    if (together) return r;
    return QRectF(r.x() - std::max(0.0, img.width() - r.width()), r.y(), img.width(), r.height());
  }
  if (decrement && together)
    return QRectF(r.x(), r.y() - (img.height() - r.height()), r.width(), img.height());
  if (decrement) return QRectF(r.x(), r.y(), r.width(), img.height());
  if (together) return r;
  return QRectF(r.x(), r.y() - std::max(0.0, img.height() - r.height()), r.width(), img.height());
}

QRectF MyScroller::endCapRect(bool horizontal, const QRectF& r, const QSizeF& cap) {
  if (horizontal) return QRectF(0, 0, cap.width(), r.height());
  return QRectF(0, 0, r.width(), cap.height());
}

QRectF MyScroller::adjustedKnobRect(const QRectF& k, bool horizontal, bool together) {
  if (horizontal) return k;
  if (together) return QRectF(k.x(), k.y() + 1, k.width(), k.height() - 5);
  return QRectF(k.x(), k.y() + 2, k.width(), k.height() - 4);
}

MyScroller::KnobPieces MyScroller::knobPieces(const QRectF& k, bool horizontal, const QSizeF& l,
                                              const QSizeF& m, const QSizeF& r) {
  KnobPieces p;
  if (horizontal) {
    p.start = QRectF(k.x(), k.y(), l.width(), l.height());
    p.middle = QRectF(k.x() + l.width(), k.y(), k.width() - l.width() - r.width(), m.height());
    p.end = QRectF(k.x() + k.width() - r.width(), k.y(), r.width(), r.height());
  } else {
    p.start = QRectF(k.x(), k.y(), k.width(), l.height());
    p.middle = QRectF(k.x(), k.y() + l.height(), k.width(), k.height() - l.height() - r.height());
    p.end = QRectF(k.x(), k.y() + k.height() - r.height(), k.width(), r.height());
  }
  return p;
}

void MyScroller::styleOption(QStyleOptionSlider* option) const { initStyleOption(option); }

QRectF MyScroller::partRect(QStyle::SubControl part) const {
  // Content that fits leaves no room to scroll: there is no knob.
  if (part == QStyle::SC_ScrollBarSlider && minimum() == maximum()) return QRectF();
  QStyleOptionSlider option;
  styleOption(&option);
  return QRectF(style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this));
}

void MyScroller::showRect(const QRectF& rect) const {
  IM_Logger::share().info("rect width:%f height:%f x:%f y:%f", rect.width(), rect.height(), rect.x(),
                          rect.y());
}

void MyScroller::drawStyleParts(QPainter* painter, QStyle::SubControls parts) {
  QStyleOptionSlider option;
  styleOption(&option);
  if (minimum() == maximum()) parts &= ~QStyle::SubControls(QStyle::SC_ScrollBarSlider);
  option.subControls = parts;
  option.activeSubControls &= parts;
  style()->drawComplexControl(QStyle::CC_ScrollBar, &option, painter, this);
}

void MyScroller::drawKnobSlot(QPainter* painter, const QRectF& slot) {
  if (images_.background.isNull()) {
    drawStyleParts(painter, QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage |
                                QStyle::SC_ScrollBarSubPage);
    return;
  }
  drawImage(painter, images_.background, slot);
}

void MyScroller::drawArrow(QPainter* painter, bool decrement) {
  const bool horizontal = isHorizontal();
  const bool together = isArrowTogether();
  const QStyle::SubControl part = decrement ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
  const bool pressed = hitPart_ == part;
  QImage image;
  if (decrement && together) image = pressed ? images_.decreaseHighlight : images_.decrease;
  else if (decrement) image = pressed ? images_.ndecreaseHighlight : images_.ndecrease;
  else if (together) image = pressed ? images_.increaseHighlight : images_.increase;
  else image = pressed ? images_.nincreaseHighlight : images_.nincrease;
  if (image.isNull()) return;
  const QRectF r = partRect(part);
  if (decrement && together && !images_.arrowOtherSiderEndPart.isNull()) {
    drawImage(painter, images_.arrowOtherSiderEndPart,
              endCapRect(horizontal, r, pointSize(images_.arrowOtherSiderEndPart)));
  }
  drawImage(painter, image, arrowRect(decrement, together, horizontal, r, pointSize(image)));
}

void MyScroller::drawKnob(QPainter* painter) {
  const bool horizontal = isHorizontal();
  QRectF k = partRect(QStyle::SC_ScrollBarSlider);
  if (images_.knobLeft.isNull() || (horizontal && k.width() < 1.0)) {
    drawStyleParts(painter, QStyle::SC_ScrollBarSlider);
    return;
  }
  k = adjustedKnobRect(k, horizontal, isArrowTogether());
  const KnobPieces p = knobPieces(k, horizontal, pointSize(images_.knobLeft),
                                  pointSize(images_.knobMid), pointSize(images_.knobRight));
  drawImage(painter, images_.knobLeft, p.start);
  drawImage(painter, images_.knobMid, p.middle);
  drawImage(painter, images_.knobRight, p.end);
}

void MyScroller::paintEvent(QPaintEvent* event) {
  (void)event;
  initImage();
  QPainter painter(this);
  drawKnobSlot(&painter, partRect(QStyle::SC_ScrollBarGroove));
  drawArrow(&painter, true);
  drawArrow(&painter, false);
  drawKnob(&painter);
}

void MyScroller::mousePressEvent(QMouseEvent* event) {
  QStyleOptionSlider option;
  styleOption(&option);
  hitPart_ = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(),
                                            this);
  QScrollBar::mousePressEvent(event);
  update();
}

void MyScroller::mouseReleaseEvent(QMouseEvent* event) {
  hitPart_ = QStyle::SC_None;
  QScrollBar::mouseReleaseEvent(event);
  update();
}
