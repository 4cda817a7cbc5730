/*
 * Lays out and paints one header section from the cell's stored settings. The static and const
 * geometry methods turn a frame into the rectangles for body, divider, title, picture and arrow,
 * and drawWithFrame() fills them from back to front. The sort arrow is a separate call, to be made
 * after drawWithFrame(), whose background would otherwise cover it.
 */
#include "OVTableViewHeaderCell.h"

#include "IM_Logger.h"
#include "UIManager.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>

OVTableViewHeaderCell OVTableViewHeaderCell::textCell(const QString& title) {
  OVTableViewHeaderCell cell;
  cell.title_ = title;
  cell.sortType_ = kDefaultSortType;
  cell.headTextColor_ = defaultTextColor();
  QFont font;
  font.setPixelSize(11);  // points of the layout are our logical pixels
  cell.headTextFont_ = font;
  cell.headTextAlignment_ = Qt::AlignLeft;
  cell.headTextMarginLeft_ = 0;
  // Equal stops make a flat body. The gradient is used while the divider is on; the background
  // colour and the top line count once it is off.
  cell.backgroundGradient_ = Gradient{defaultBackgroundColor(), defaultBackgroundColor()};
  cell.drawDivider_ = true;
  cell.drawTopLine_ = true;
  cell.backgroundColor_ = defaultBackgroundColor();
  return cell;
}

OVTableViewHeaderCell OVTableViewHeaderCell::imageCell(const QImage& image) {
  // Both draw flags stay off and the background colour invalid, so drawing starts from a white
  // fill with a bottom line.
  OVTableViewHeaderCell cell;
  cell.image_ = image;
  return cell;
}

void OVTableViewHeaderCell::setSortType(int type) {
  sortType_ = type;
  // The callback is empty until setRepaint() is called, and calling an empty std::function throws.
  if (repaint_) repaint_();
}

QRectF OVTableViewHeaderCell::bottomStrip(const QRectF& frame) {
  return QRectF(frame.x(), frame.bottom() - 1, frame.width(), std::min<qreal>(1, frame.height()));
}

QRectF OVTableViewHeaderCell::bodyAboveBottomStrip(const QRectF& frame) {
  return QRectF(frame.x(), frame.y(), frame.width(), std::max<qreal>(0, frame.height() - 1));
}

// A frame at x 100 and 80 wide gets a divider from 179 to 181, one point into the next column.
QRectF OVTableViewHeaderCell::dividerRect(const QRectF& frame) {
  // The divider starts at the header's top (y 0), whatever the frame's y.
  return QRectF(frame.x() + frame.width() - 1, 0, 2, frame.height());
}

QRectF OVTableViewHeaderCell::bodyRect(const QRectF& frame) const {
  // A frame 24 high at y 0 gives a body 23 high in each case: it starts at y 1 under a top line
  // without divider, otherwise at y 0.
  if (drawDivider_) return bodyAboveBottomStrip(frame);
  if (drawTopLine_)
    return QRectF(frame.x(), frame.y() + 1, frame.width(), std::max<qreal>(0, frame.height() - 1));
  return bodyAboveBottomStrip(frame);
}

QRectF OVTableViewHeaderCell::titleRect(const QRectF& frame, qreal titleHeight) const {
  const QRectF body = bodyRect(frame);
  // A frame 24 high gives a body of 23 and an inset height of 21, so a title 13 high starts at y
  // 4.
  QRectF r = body.adjusted(0, 1, 0, -1);
  // Centred on the inset height, measured from 0 rather than from the body.
  r.moveTop((r.height() - titleHeight) / 2);
  r.translate(headTextMarginLeft_, 0);
  return r;
}

QRectF OVTableViewHeaderCell::headImageRect(const QRectF& frame) const {
  const QRectF body = bodyRect(frame);
  const QSizeF s = headImage_.deviceIndependentSize();
  // The picture is not scaled; one wider than the body overhangs equally on both sides.
  return QRectF(body.x() + (body.width() - s.width()) / 2, (body.height() - s.height()) / 2, s.width(),
                s.height());
}

QRectF OVTableViewHeaderCell::sortIndicatorRectForBounds(const QRectF& frame) {
  constexpr qreal kSide = 12, kRightMargin = 5;
  return QRectF(frame.right() - kRightMargin - kSide, frame.y() + (frame.height() - kSide) / 2, kSide, kSide);
}

void OVTableViewHeaderCell::drawWithFrame(QPainter* p, const QRectF& frame, bool highlighted) const {
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  if (drawDivider_) {
    const QRectF body = bodyAboveBottomStrip(frame);
    if (backgroundGradient_) {
      QLinearGradient g(body.topLeft(), body.bottomLeft());
      g.setColorAt(0, backgroundGradient_->start);
      g.setColorAt(1, backgroundGradient_->end);
      p->fillRect(body, g);
    }
    // 0.1 * 255 is 25.5, rounded to an alpha of 26. The tint goes on before the divider, which
    // therefore stays white.
    if (highlighted) p->fillRect(body, QColor(0, 0, 0, qRound(0.1 * 255)));
    p->fillRect(dividerRect(frame), Qt::white);
  } else {
    if (backgroundColor_.isValid()) {
      p->fillRect(frame, backgroundColor_);
    } else {
      p->fillRect(frame, Qt::white);
      p->fillRect(bottomStrip(frame), bottomLineColor());
    }
    // Drawn after the fill, which covers the whole frame and would hide it.
    if (drawTopLine_) p->fillRect(QRectF(frame.x(), frame.y(), frame.width(), 1), topLineColor());
  }

  if (!title_.isEmpty()) {
    const QFontMetricsF fm(headTextFont_);
    const QRectF r = titleRect(frame, fm.height());
    // Top alignment is enough, since titleRect() has already placed the top for this font height.
    QTextOption option(headTextAlignment_ | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    p->setFont(headTextFont_);
    p->setPen(headTextColor_);
    p->drawText(r, fm.elidedText(title_, Qt::ElideRight, r.width()), option);
  }

  if (!headImage_.isNull()) p->drawImage(headImageRect(frame), headImage_);
  p->restore();
}

void OVTableViewHeaderCell::drawSortIndicator(QPainter* p, const QRectF& frame, bool ascending, int) const {
  const QImage arrow = UIManager::sliceNamedInMain(ascending ? ascendingArrowSlice() : descendingArrowSlice());
  if (arrow.isNull()) return;
  // Just the square's corner is used, and the arrow keeps its own size. A frame ending at x 180
  // puts it at 180 - 5 - 12 = 163.
  p->drawImage(sortIndicatorRectForBounds(frame).topLeft(), arrow);
}

unsigned OVTableViewHeaderCell::hitTest(const QPointF& point, const QRectF& frame) const {
  IM_Logger::share().info(QStringLiteral("hiteTest"));
  // QRectF::contains() counts the edges, so a point on the border of two columns hits either one.
  // A hit answers 1 | 4 = 5.
  return frame.contains(point) ? (HitContentArea | HitTrackableArea) : HitNone;
}

bool OVTableViewHeaderCell::trackMouse(const QPointF& point, const QRectF& frame) const {
  IM_Logger::share().info(QStringLiteral("track mouse"));
  return frame.contains(point);
}
