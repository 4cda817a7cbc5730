/*
 * Draws a scroll bar from atlas images while QScrollBar and the current style keep the behaviour
 * and the geometry. A paint asks the style where each part lies, lays the track image in the
 * groove, lets the style draw the arrows and puts the knob on top. Track and knob are cut into two
 * caps and a stretched middle by slotPieces() and knobPieces(), which only compute rectangles in
 * points; drawPieces() paints them. The enter, leave, press and release handlers record which
 * highlight applies, then pass the event to the base class.
 */
#include "CustomizeScroller.h"

#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>

#include "IM_Logger.h"
#include "SlicesManager.h"
#include "UIManager.h"

// These strings are handed as they stand to sliceNamed(), so a change of spelling changes the key
// that is looked up.
const QString CustomizeScroller::kAtlas = QStringLiteral("window");
const QString CustomizeScroller::kVerticalTrackSlice = QStringLiteral("v_background_");
const QString CustomizeScroller::kHorizontalTrackSlice = QStringLiteral("h_background_");
const QString CustomizeScroller::kKnobSlice = QStringLiteral("scroller_knob_");
const QString CustomizeScroller::kKnobHighlightSlice = QStringLiteral("scroller_knob_hightlight_");

namespace {

// Both orientations share the two knob slices; only the track differs.
struct SliceCache {
  QImage vBackground, hBackground, knob, knobHighlight;
};

// The slices, taken once; taken again while the atlas is not registered yet.
SliceCache slices() {
  static QMutex lock;
  static SliceCache cache;
  QMutexLocker locker(&lock);
  // The knob stands for the whole set: once it is found, none of the four is looked up again.
  if (cache.knob.isNull()) {
    UIManager::ensureRegistered();
    SlicesManager* m = SlicesManager::defaultManager();
    const QString& atlas = CustomizeScroller::kAtlas;
    cache.vBackground = m->sliceNamed(CustomizeScroller::kVerticalTrackSlice, atlas);
    cache.hBackground = m->sliceNamed(CustomizeScroller::kHorizontalTrackSlice, atlas);
    cache.knob = m->sliceNamed(CustomizeScroller::kKnobSlice, atlas);
    cache.knobHighlight = m->sliceNamed(CustomizeScroller::kKnobHighlightSlice, atlas);
  }
  // Copied out while the lock is still held. QImage shares its pixels between copies, so this is
  // cheap.
  return cache;
}

QSizeF pointSize(const QImage& image) {
  if (image.isNull()) return {};
  return QSizeF(image.size()) / image.devicePixelRatio();
}

}  // namespace

void CustomizeScroller::drawPieces(QPainter* painter, const QImage& image,
                                   const QVector<Piece>& pieces) {
  const qreal dpr = image.devicePixelRatio();
  for (const Piece& p : pieces) {
    // A middle piece shrinks to nothing or below when the target is shorter than its two caps; it
    // is dropped here.
    if (p.target.width() <= 0 || p.target.height() <= 0) continue;
    if (p.source.width() <= 0 || p.source.height() <= 0) continue;
    // Pieces are given in points, but drawImage() reads the source in device pixels: at a ratio of
    // 2, a source x of 3 becomes 6.
    const QRectF source(p.source.x() * dpr, p.source.y() * dpr, p.source.width() * dpr,
                        p.source.height() * dpr);
    painter->drawImage(p.target, image, source);
  }
}

QImage CustomizeScroller::trackSlice(bool horizontal) {
  const SliceCache cache = slices();
  return horizontal ? cache.hBackground : cache.vBackground;
}

QImage CustomizeScroller::knobSlice(bool highlighted) {
  const SliceCache cache = slices();
  return highlighted ? cache.knobHighlight : cache.knob;
}

CustomizeScroller::CustomizeScroller(QWidget* parent) : QScrollBar(parent) { initImage(); }

CustomizeScroller::CustomizeScroller(const QRect& frame, QWidget* parent) : QScrollBar(parent) {
  setGeometry(frame);
  initImage();
}

void CustomizeScroller::initImage() {
  // The knob images are copied into the object once, unlike the default track, which bkImage()
  // fetches on every call.
  if (!increase_.isNull()) return;
  const SliceCache cache = slices();
  knob_ = cache.knob;
  knobHighlight_ = cache.knobHighlight;
}

QImage CustomizeScroller::bkImage() const {
  // A separate flag lets a null image count as a choice: the default track is then not used, and
  // drawKnobSlot() falls back to the style's groove.
  if (bkImageSet_) return bkImage_;
  const SliceCache cache = slices();
  return isHorizontal() ? cache.hBackground : cache.vBackground;
}

void CustomizeScroller::setBkImage(const QImage& i) {
  bkImage_ = i;
  bkImageSet_ = true;
}

// Leaves a middle of 1 or 2 points for a whole length of at least 1: 9 gives caps of 4 and a
// middle of 1, 8 gives caps of 3 and a middle of 2.
qreal CustomizeScroller::capLength(qreal length) { return std::trunc((length - 1) * 0.5); }

// `b` is the size of the track image and `s` that of the slot; targets are relative to the slot's
// own corner. A horizontal bar without a knob stretches just the middle strip over the whole slot.
// Vertical bars ignore knobWidth.
QVector<CustomizeScroller::Piece> CustomizeScroller::slotPieces(const QSizeF& b, const QSizeF& s,
                                                                bool horizontal, qreal knobWidth) {
  if (b.isEmpty() || s.width() == 0 || s.height() == 0) return {};
  if (horizontal) {
    const qreal c = capLength(b.width());
    if (knobWidth <= 0)
      return {{QRectF(c, 0, b.width() - 2 * c, s.height()), QRectF(QPointF(0, 0), s)}};
    return {
        {QRectF(0, 0, c, b.height()), QRectF(0, 0, c, s.height())},
        {QRectF(b.width() - c, 0, c, b.height()), QRectF(s.width() - c, 0, c, s.height())},
        {QRectF(c, 0, b.width() - 2 * c, b.height()), QRectF(c, 0, s.width() - 2 * c, s.height())}};
  }
  // An image 9 high in a slot 100 high gets caps at 0 to 4 and 96 to 100, and its single middle
  // row fills 4 to 96. Across the bar, all pieces stretch to the slot's width.
  const qreal c = capLength(b.height());
  return {
      {QRectF(0, 0, b.width(), c), QRectF(0, 0, s.width(), c)},
      {QRectF(0, b.height() - c, b.width(), c), QRectF(0, s.height() - c, s.width(), c)},
      {QRectF(0, c, b.width(), b.height() - 2 * c), QRectF(0, c, s.width(), s.height() - 2 * c)}};
}

QVector<CustomizeScroller::Piece> CustomizeScroller::knobPieces(const QSizeF& i, const QRectF& k,
                                                                bool horizontal) {
  // A knob under 8 points either way is not drawn, which also covers the empty rectangle
  // partRect() returns when there is nothing to scroll.
  if (i.isEmpty() || k.width() < 8 || k.height() < 8) return {};
  if (horizontal) {
    const qreal c = capLength(i.width());
    const qreal y = static_cast<float>(k.y() + (k.height() - i.height()) * 0.5);
    return {
        {QRectF(0, 0, c, i.height()), QRectF(k.x(), y, c, i.height())},
        {QRectF(i.width() - c, 0, c, i.height()), QRectF(k.x() + k.width() - c, y, c, i.height())},
        {QRectF(c, 0, i.width() - 2 * c, i.height()),
         QRectF(k.x() + c, y, k.width() - 2 * c, i.height())}};
  }
  // Unlike the track, the knob keeps the image's thickness and is centred across the bar. An 8 x 9
  // image in a knob rectangle at (0, 20) sized 14 x 40 is drawn at x = 3, with caps at y = 20 and
  // y = 56 and the middle from 24 to 56.
  const qreal c = capLength(i.height());
  const qreal x = static_cast<float>(k.x() + (k.width() - i.width()) * 0.5);
  return {
      {QRectF(0, 0, i.width(), c), QRectF(x, k.y(), i.width(), c)},
      {QRectF(0, i.height() - c, i.width(), c), QRectF(x, k.y() + k.height() - c, i.width(), c)},
      {QRectF(0, c, i.width(), i.height() - 2 * c),
       QRectF(x, k.y() + c, i.width(), k.height() - 2 * c)}};
}

// The style supplies the rectangles, so the images land where QScrollBar itself takes clicks and
// drags.
QRectF CustomizeScroller::partRect(QStyle::SubControl part) const {
  // Content that fits leaves no room to scroll: there is no knob.
  if (part == QStyle::SC_ScrollBarSlider && minimum() == maximum()) return QRectF();
  QStyleOptionSlider option;
  initStyleOption(&option);
  return QRectF(style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this));
}

void CustomizeScroller::showRect(const QRectF& rect) const {
  IM_Logger::share().info("rect width:%f height:%f x:%f y:%f", rect.width(), rect.height(),
                          rect.x(), rect.y());
}

void CustomizeScroller::drawStyleParts(QPainter* painter, QStyle::SubControls parts) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Applies the same rule as partRect(), so the style draws no knob either when the range is
  // empty.
  if (minimum() == maximum()) parts &= ~QStyle::SubControls(QStyle::SC_ScrollBarSlider);
  option.subControls = parts;
  // Keeps a pressed or hovered state only for parts drawn in this call.
  option.activeSubControls &= parts;
  style()->drawComplexControl(QStyle::CC_ScrollBar, &option, painter, this);
}

void CustomizeScroller::drawKnobSlot(QPainter* painter, const QRectF& slot) {
  // The colour goes underneath, so it shows through transparent parts of the track image.
  if (drawSlot_ && slotColor_.isValid()) painter->fillRect(slot, slotColor_);
  const QImage track = bkImage();
  if (track.isNull() || slot.width() == 0 || slot.height() == 0) {
    drawStyleParts(painter, QStyle::SC_ScrollBarGroove);
    return;
  }
  // The pieces go where the slot is: the style may put an arrow before it.
  painter->save();
  painter->translate(slot.topLeft());
  drawPieces(painter, track,
             slotPieces(pointSize(track), slot.size(), isHorizontal(),
                        partRect(QStyle::SC_ScrollBarSlider).width()));
  painter->restore();
}

void CustomizeScroller::drawKnob(QPainter* painter) {
  if (drawSystemKnob_) {
    drawStyleParts(painter, QStyle::SC_ScrollBarSlider);
    return;
  }
  // The normal image decides for both states: without it, a highlighted knob is not drawn either.
  if (knob_.isNull()) return;
  const QImage image = highlight_ ? knobHighlight_ : knob_;
  if (image.isNull()) return;
  drawPieces(painter, image,
             knobPieces(pointSize(image), partRect(QStyle::SC_ScrollBarSlider), isHorizontal()));
}

void CustomizeScroller::drawArrow(QPainter* painter, bool decrement) {
  // All four images are required, so one missing image leaves both arrows undrawn.
  if (increase_.isNull() || increaseHighlight_.isNull() || decrease_.isNull() ||
      decreaseHighlight_.isNull())
    return;
  const QStyle::SubControl part =
      decrement ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
  const bool pressed = hitPart_ == part;
  const QImage image = decrement ? (pressed ? decreaseHighlight_ : decrease_)
                                 : (pressed ? increaseHighlight_ : increase_);
  QRectF r = partRect(part);
  // The source is in device pixels, hence the raw image size rather than pointSize().
  const QRectF whole(QPointF(0, 0), QSizeF(image.size()));
  if (isHorizontal()) {
    if (decrement) r.adjust(-4, 0, 0, 0);
    painter->drawImage(r, image, whole);
    return;
  }
  // A vertical arrow keeps its natural size instead of filling the part. With a part at y = 0 and
  // height 16, the decrement image ends at 17, so one 16 high starts at row 1.
  const QSizeF size = pointSize(image);
  // Composited at a point: the point is the image's bottom-left corner.
  const qreal bottom = r.y() + r.height() + (decrement ? 1 : 0);
  painter->drawImage(QRectF(QPointF(r.x(), bottom - size.height()), size), image, whole);
}

void CustomizeScroller::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  // The order matters: the track covers the groove, so the knob has to be painted last to stay
  // visible.
  drawKnobSlot(&painter, partRect(QStyle::SC_ScrollBarGroove));
  drawStyleParts(&painter, QStyle::SC_ScrollBarSubLine | QStyle::SC_ScrollBarAddLine);
  drawKnob(&painter);
}

void CustomizeScroller::enterEvent(QEnterEvent* event) {
  highlight_ = true;
  QScrollBar::enterEvent(event);
}

void CustomizeScroller::leaveEvent(QEvent* event) {
  highlight_ = false;
  QScrollBar::leaveEvent(event);
}

void CustomizeScroller::mousePressEvent(QMouseEvent* event) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Taken before the base class handles the press, because that can already move the knob and
  // change what lies under the pointer.
  hitPart_ = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option,
                                            event->position().toPoint(), this);
  QScrollBar::mousePressEvent(event);
}

void CustomizeScroller::mouseReleaseEvent(QMouseEvent* event) {
  hitPart_ = QStyle::SC_None;
  QScrollBar::mouseReleaseEvent(event);
}
