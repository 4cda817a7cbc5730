/*
 * Renders the button's pictures once, when the images are handed in, and afterwards only paints
 * the stored results. A later resize does not render them again: painting centres the old picture
 * or shrinks it, so set the images after the button has its final size to get a picture that fills
 * it. The title works in a similar way, with the stored font, colours and alignment copied into a
 * separate style when the title is set, and painting and measuring read only that copy.
 */
#include "MTThreePartButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "TextFieldFont.h"
#include "ThreePartImageDrawer.h"

MTThreePartButton::MTThreePartButton(QWidget* parent) : QAbstractButton(parent) {
  textFont_ = systemFontOfSize(13);
  // Copied after textFont_ is set, so sizeHint has the right font even before the first setTitle.
  titleStyle_ = {textFont_, foreColor_, backColor_, textAlignment_};
}

MTThreePartButton::~MTThreePartButton() = default;

Qt::Alignment MTThreePartButton::alignmentFor(unsigned a) {
  switch (a) {
    case 1:
      return Qt::AlignRight;
    case 2:
      return Qt::AlignHCenter;
    case 3:
      return Qt::AlignJustify;
    // Natural alignment (4) and any unknown value end up here as left.
    default:
      return Qt::AlignLeft;
  }
}

void MTThreePartButton::setTitle(const QString& title) {
  titleStyle_ = {textFont_, foreColor_, backColor_, textAlignment_};
  setText(title);
  update();
}

QImage MTThreePartButton::renderParts(const QImage& head, const QImage& body,
                                      const QImage& tail) const {
  const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
  // Allocated in device pixels: a 100 by 30 button at ratio 2 gets 200 by 60. Setting the ratio
  // before the painter opens lets the drawing below use the button's own units.
  QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  // A button with no width or height gives a null image, which paintEvent skips.
  if (image.isNull()) return QImage();
  image.setDevicePixelRatio(dpr);
  // A new QImage holds undefined pixels, so it must be cleared before parts with transparency are
  // drawn over it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  ThreePartImageDrawer::draw(&p, QRectF(QPointF(0, 0), QSizeF(size())), head, body, tail,
                             bVertical_, bFlipped_);
  return image;
}

void MTThreePartButton::setHeadImg(const QImage& head, const QImage& body, const QImage& tail) {
  normalImg_ = renderParts(head, body, tail);
  update();
}

void MTThreePartButton::setAlterHead(const QImage& head, const QImage& body, const QImage& tail) {
  alternateImg_ = renderParts(head, body, tail);
  update();
}

QRectF MTThreePartButton::scaledFrame(const QRectF& frame, qreal titleWidth, int orientation,
                                      qreal gap) {
  const qreal g = gap == 0 ? 3 : gap;
  const qreal newWidth = 2 * g + titleWidth;
  // Negative when the title needs less room, which moves the frame the other way. For x 100, width
  // 60, title 74 and gap 0, the new width is 80 and the growth 20: x stays 100, becomes 90 (centre
  // kept) or 80 (right edge kept at 160).
  const qreal growth = newWidth - frame.width();
  QRectF f = frame;
  switch (orientation) {
    case 0:
      break;
    case 1:
      f.moveLeft(frame.x() - growth / 2);
      break;
    case 2:
      f.moveLeft(frame.x() - growth);
      break;
    default:
      return frame;
  }
  f.setWidth(newWidth);
  return f;
}

void MTThreePartButton::scaleToFitTitle(const QString& title, int orientation, qreal gap) {
  if (text().isEmpty()) return;
  const qreal titleWidth = QFontMetricsF(titleStyle_.font).horizontalAdvance(title);
  const QRectF f = scaledFrame(QRectF(geometry()), titleWidth, orientation, gap);
  // The small subtraction keeps rounding noise such as 80.0000001 from adding a whole pixel, while
  // a real fraction still rounds up so the title is not cut.
  setGeometry(
      QRect(qRound(f.x()), qRound(f.y()), int(std::ceil(f.width() - 1e-6)), qRound(f.height())));
  setTitle(title);
}

QSize MTThreePartButton::sizeHint() const {
  const QFontMetricsF fm(titleStyle_.font);
  // The 6 matches the default gap of 3 on each side in scaledFrame.
  return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 6, int(std::ceil(fm.height())) + 6);
}

void MTThreePartButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage& picture = (isDown() && !alternateImg_.isNull()) ? alternateImg_ : normalImg_;
  if (!picture.isNull()) {
    // At its own size, centred; shrunk to fit when the button got smaller.
    QSizeF s = picture.deviceIndependentSize();
    // Bounding by the picture's own size prevents enlarging. A 100 by 30 picture stays as it is in
    // a 120 by 40 button, at (10, 5), and becomes 50 by 15 in a 50 by 30 one.
    s.scale(s.boundedTo(QSizeF(size())), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s),
                picture);
  }
  if (text().isEmpty()) return;
  const QFontMetricsF fm(titleStyle_.font);
  const Qt::Alignment h = alignmentFor(titleStyle_.alignment);
  const QRectF area(rect());
  QRectF textRect = fm.boundingRect(area, h | Qt::AlignVCenter | Qt::TextSingleLine, text());
  p.setFont(titleStyle_.font);
  // The background fills only the text's rectangle, cut to the button, and not the whole button.
  if (titleStyle_.back.isValid() && titleStyle_.back.alpha() > 0)
    p.fillRect(textRect.intersected(area), titleStyle_.back);
  p.setPen(isEnabled() ? titleStyle_.fore
                       : QColor(titleStyle_.fore.red(), titleStyle_.fore.green(),
                                titleStyle_.fore.blue(), titleStyle_.fore.alpha() / 2));
  p.drawText(area, h | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
