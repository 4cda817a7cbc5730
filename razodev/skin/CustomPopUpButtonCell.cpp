/*
 * Works out and paints the parts of a pop-up button: bezel, image and title. drawWithFrame() runs
 * the three drawing steps in that order, so image and title lie over the bezel, and each step
 * takes its rectangles from a separate geometry method. Those methods and the drawing steps are
 * mostly virtual, so a subclass can change one part and keep the rest. Title, image, font and
 * enabled state must be set before drawing.
 */
#include "CustomPopUpButtonCell.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>

#include "ImageNamed.h"

const QVector<QImage>& CustomPopUpButtonCell::fallbackImages() {
  // The static is filled once, so an image that failed to load stays null and is not tried again.
  static const QVector<QImage> images{platform::imageNamed(QStringLiteral("Big_PopUpLeft")),
                                      platform::imageNamed(QStringLiteral("Big_PopUpMiddle")),
                                      platform::imageNamed(QStringLiteral("Big_PopUpRight"))};
  return images;
}

bool CustomPopUpButtonCell::acceptsSelectionOfItemAtIndex(int index, int count) const {
  return index >= -1 && index < count;
}

QVector<QImage> CustomPopUpButtonCell::bezelImages() const {
  // All or nothing: a single missing image switches the whole bezel to the fallbacks, so the two
  // sets are not mixed.
  if (!leftImage_.isNull() && !middleImage_.isNull() && !rightImage_.isNull())
    return {leftImage_, middleImage_, rightImage_};
  const QVector<QImage>& f = fallbackImages();
  if (f.size() == 3 && !f[0].isNull() && !f[1].isNull() && !f[2].isNull()) return f;
  return {};
}

QRectF CustomPopUpButtonCell::standardTitleRectForBounds(const QRectF& b, qreal imageWidth) {
  const qreal x = b.x() + 10 + (imageWidth > 0 ? imageWidth + 4 : 0);
  // Bounds 120 wide at x 0 with an image 16 wide give x = 30 and a width of 120 - 20 - 30 = 70.
  // Narrow bounds give 0 rather than a negative width.
  return QRectF(x, b.y(), std::max(0.0, b.right() - 20 - x), b.height());
}

QRectF CustomPopUpButtonCell::titleRectForBounds(const QRectF& bounds) const {
  const qreal imageWidth = image_.isNull() ? 0 : image_.deviceIndependentSize().width();
  QRectF t = standardTitleRectForBounds(bounds, imageWidth);
  if (useSystemDraw_) return t;
  if (!titleImage_.isNull()) {
    // moveLeft() keeps the width, which still comes from the standard rectangle. With bounds 120
    // wide, a title image 16 wide and no item image, the title starts at 23 and is 90 - 10 = 80
    // wide.
    t.moveLeft(bounds.x() + titleImage_.deviceIndependentSize().width() + 7);
    t.setWidth(std::max(0.0, t.width() - 10));
    return t;
  }
  t.translate(0, 1);
  return t;
}

QRectF CustomPopUpButtonCell::imageRectForFrame(const QRectF& frame) const {
  if (!titleImage_.isNull()) return QRectF(QPointF(frame.x() + 5, frame.y()), titleImage_.deviceIndependentSize());
  if (!image_.isNull())
    return QRectF(QPointF(frame.x() + 10, frame.y() + (frame.height() > 24 ? 3 : 2)), image_.deviceIndependentSize());
  return QRectF();
}

QVector<QRectF> CustomPopUpButtonCell::bezelRects(const QRectF& frame, const QVector<QImage>& images) {
  if (images.size() != 3) return {};
  const QSizeF l = images[0].deviceIndependentSize(), r = images[2].deviceIndependentSize();
  const qreal h = l.height();
  qreal lw = l.width(), rw = r.width();
  // Caps of 10 and 30 in a frame 20 wide are scaled by 0.5 to 5 and 15, leaving no middle. The
  // test for a positive sum prevents a division by zero when the frame width is negative.
  if (lw + rw > frame.width() && lw + rw > 0) {  // caps shrink in proportion
    const qreal k = std::max(0.0, frame.width()) / (lw + rw);
    lw *= k;
    rw *= k;
  }
  return {QRectF(frame.x(), frame.y(), lw, h),
          QRectF(frame.x() + lw, frame.y(), std::max(0.0, frame.width() - lw - rw), h),
          QRectF(frame.x() + frame.width() - rw, frame.y(), rw, h)};
}

void CustomPopUpButtonCell::drawBezelWithFrame(QPainter* painter, const QRectF& frame) const {
  const QVector<QImage> images = bezelImages();
  if (!painter || images.isEmpty()) return;
  const QVector<QRectF> rects = bezelRects(frame, images);
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (int i = 0; i < 3; ++i)
    if (!rects[i].isEmpty()) painter->drawImage(rects[i], images[i]);
  painter->restore();
}

void CustomPopUpButtonCell::drawImageWithFrame(QPainter* painter, const QRectF& frame) const {
  const QRectF r = imageRectForFrame(frame);
  if (!painter || r.isEmpty()) return;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Must prefer the title image just as imageRectForFrame() does, or one image would be stretched
  // into the other's rectangle.
  painter->drawImage(r, titleImage_.isNull() ? image_ : titleImage_);
  painter->restore();
}

void CustomPopUpButtonCell::drawTitleWithFrame(QPainter* painter, const QRectF& frame) const {
  const QRectF t = titleRectForBounds(frame);
  if (!painter || title_.isEmpty() || t.width() <= 0 || t.height() <= 0) return;
  const QFont font = titleAttribute_.font.value_or(font_);
  QColor color = titleAttribute_.color.isValid() ? titleAttribute_.color : QColor(Qt::black);
  // Halves the alpha the colour already has, so a translucent title colour fades further when
  // disabled.
  if (!enabled_) color.setAlphaF(color.alphaF() * 0.5);
  // Shortened to the title rectangle's width with the same font that draws it, so a long title
  // ends in an ellipsis before the arrow edge.
  const QString shown = QFontMetricsF(font).elidedText(title_, Qt::ElideRight, t.width());
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  painter->drawText(t, shown, QTextOption(Qt::AlignLeft | Qt::AlignVCenter));
  painter->restore();
}

void CustomPopUpButtonCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  drawBezelWithFrame(painter, frame);
  drawImageWithFrame(painter, frame);
  drawTitleWithFrame(painter, frame);
}

void CustomPopUpButtonCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  QRectF f = frame;
  const QImage left = leftImage_.isNull() ? fallbackImages().value(0) : leftImage_;
  // The new height affects placement too: a left image 22 high in a frame 30 high puts the item's
  // image at y 2 instead of 3 and centres the title within 22. Without any left image the frame
  // stays as given.
  if (!left.isNull()) f.setHeight(left.deviceIndependentSize().height());
  drawImageWithFrame(painter, f);
  drawTitleWithFrame(painter, f);
}
