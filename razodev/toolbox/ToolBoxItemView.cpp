/*
 * Draws one tile and turns its mouse events into a click action. The event handlers only set the
 * entered, pressed and click-count state and request a repaint; paintEvent() reads that state and
 * picks the fill and the text colour from it. The rectangles are not stored: layout() works them
 * out from the current size, icon and texts at each paint, so a setter needs no more than
 * update().
 */
#include "ToolBoxItemView.h"

#include <QAbstractAnimation>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kFrameColor(48, 43, 43);
const QColor kEnteredFill(221, 221, 221);

QFont fontOf(const AttributedString& text) { return text.attributes.font.value_or(QFont()); }

QSizeF naturalSize(const AttributedString& text) {
  if (text.text.isEmpty()) return {};
  const QFontMetricsF fm(fontOf(text));
  // The width the text layout needs to keep the words on one line (the
  // advance alone may wrap the last word on some scales).
  const QRectF r = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text.text);
  // The width is rounded up and widened by 1 so that a column of exactly this width does not wrap
  // the text again.
  return {std::ceil(std::max(r.width(), fm.horizontalAdvance(text.text))) + 1,
          std::ceil(fm.height())};
}

// `color` overrides the text's own colour when valid.
void drawText(QPainter& p, const AttributedString& text, const QRectF& rect,
              const QColor& color = QColor()) {
  if (text.text.isEmpty()) return;
  p.save();
  p.setFont(fontOf(text));
  // An override colour comes first, then the text's own colour, then a dark default.
  p.setPen(color.isValid() ? color : text.attributes.color.value_or(QColor(52, 49, 58)));
  const Qt::Alignment align = text.attributes.paragraph ? text.attributes.paragraph->alignment
                                                        : Qt::Alignment(Qt::AlignLeft);
  p.drawText(rect, int(align | Qt::AlignTop | Qt::TextWordWrap), text.text);
  p.restore();
}

}  // namespace

ToolBoxItemView::ToolBoxItemView(QWidget* parent) : ActionView(parent) {
  // The pointer is tracked over the whole tile while the page shows.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  clickRect_ = rect();
}

ToolBoxItemView::~ToolBoxItemView() { stopAnimation(); }

void ToolBoxItemView::setFavicon(const QImage& favicon) {
  favicon_ = favicon;
  update();
}

void ToolBoxItemView::setTitle(const AttributedString& title) {
  title_ = title;
  update();
}

void ToolBoxItemView::setSubTitle(const AttributedString& subTitle) {
  subTitle_ = subTitle;
  update();
}

void ToolBoxItemView::stopAnimation() {
  if (animation_) animation_->stop();
}

QSizeF ToolBoxItemView::iconSize() const {
  if (favicon_.isNull()) return {};
  // Converts device pixels to view units: an 80 x 80 image with a ratio of 2 takes 40 x 40. A
  // ratio of 0 or less counts as 1, which keeps the division valid.
  const qreal dpr = favicon_.devicePixelRatio() > 0 ? favicon_.devicePixelRatio() : 1.0;
  return QSizeF(favicon_.size()) / dpr;
}

QSizeF ToolBoxItemView::calcTextSize(const AttributedString& text, qreal width) {
  const QSizeF natural = naturalSize(text);
  if (text.text.isEmpty() || natural.width() <= width || width <= 0) return natural;
  const qreal h = natural.height();
  // The height is an estimate from the one-line width, not a real line break. A text 450 wide and
  // 14 high in a column of 200 gives n = 2 and a height of 14 + 28 + 13 = 55. The test above has
  // already excluded a zero or negative width.
  const int n = int(natural.width() / width);
  return {width, h + n * h + 13};
}

ToolBoxItemView::Layout ToolBoxItemView::layoutFor(const QSizeF& bounds, const QSizeF& iconSize,
                                                   const AttributedString& title,
                                                   const AttributedString& subTitle) {
  // The measures are those of a view whose y grows upwards; each rectangle
  // is turned over into this view's coordinates at the end.
  const qreal h = bounds.height();
  Layout out;
  qreal columnX = 0;
  if (!iconSize.isEmpty()) {
    // In a tile 76 high a 40 x 40 icon gets y = 23 and so a top edge at 76 - 23 - 40 = 13. In a
    // tile 250 wide the text column then starts at 66 and is 250 - 66 - 16 = 168 wide.
    const qreal y = (h + 10 - iconSize.height()) / 2;
    out.icon = QRectF(QPointF(16, h - y - iconSize.height()), iconSize);
    columnX = 16 + iconSize.width() + 10;
  }
  const qreal columnWidth = std::trunc(bounds.width() - columnX - 16);
  const QSizeF titleSize = calcTextSize(title, columnWidth);
  const QSizeF subTitleSize = calcTextSize(subTitle, columnWidth);
  const qreal mid = (h + 20) / 2;
  // A title higher than 40 moves down by 0.3 of its height and the description by half of that, in
  // whole pixels: a height of 55 gives 16 and 8. With h = 76 and no shift, a title 15 high spans 7
  // to 22 and the description starts at 28.
  const int shift = titleSize.height() > 40 ? int(titleSize.height() * 0.3) : 0;
  const qreal titleY = 6 + mid - shift;
  const qreal subTitleY = mid - (shift / 2 + subTitleSize.height());
  out.title = QRectF(QPointF(columnX, h - titleY - titleSize.height()), titleSize);
  out.subTitle = QRectF(QPointF(columnX, h - subTitleY - subTitleSize.height()), subTitleSize);
  return out;
}

ToolBoxItemView::Layout ToolBoxItemView::layout() const {
  return layoutFor(QSizeF(size()), iconSize(), title_, subTitle_);
}

void ToolBoxItemView::enterEvent(QEnterEvent* event) {
  isEntered_ = true;
  isPressed_ = false;
  update();
  ActionView::enterEvent(event);
}

void ToolBoxItemView::leaveEvent(QEvent* event) {
  stopAnimation();
  isEntered_ = false;
  isPressed_ = false;
  update();
  ActionView::leaveEvent(event);
}

void ToolBoxItemView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  clickCount_ = 1;
  stopAnimation();
  isEntered_ = false;
  isPressed_ = true;
  update();
}

void ToolBoxItemView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: its release must not act again.
  if (event->button() != Qt::LeftButton) return;
  clickCount_ = 2;
  stopAnimation();
  isEntered_ = false;
  isPressed_ = true;
  update();
}

void ToolBoxItemView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt delivers a double click as press, release, double click, release. The first release finds 1
  // and may send the action; the second finds 2 and returns. The count is cleared before the early
  // return, so it does not reach the next click.
  const int clicks = clickCount_;
  clickCount_ = 0;
  if (!isActionEnabled() || clicks >= 2) return;
  isEntered_ = false;
  isPressed_ = false;
  update();
  // Sent last, with the flags already cleared, because the action may run a modal window and
  // return only when that closes.
  if (clickRect_.contains(event->position().toPoint())) sendAction();
}

void ToolBoxItemView::resizeEvent(QResizeEvent* event) {
  clickRect_ = rect();
  ActionView::resizeEvent(event);
}

void ToolBoxItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath frame;
  // The inset of half a pixel keeps the 1 pixel wide outline inside the widget, where it is not
  // clipped.
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  if (isPressed_)
    p.fillPath(frame, kFrameColor);
  else if (isEntered_)
    p.fillPath(frame, kEnteredFill);
  p.setPen(QPen(kFrameColor, 1));
  p.drawPath(frame);

  // The icon and texts come after the fill and the frame, which would otherwise cover them.
  const Layout l = layout();
  if (!favicon_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(l.icon, favicon_);
  }
  // The dark fill of a pressed tile takes light text.
  const QColor pressedText = isPressed_ ? QColor(Qt::white) : QColor();
  drawText(p, title_, l.title, pressedText);
  drawText(p, subTitle_, l.subTitle, pressedText);
}
