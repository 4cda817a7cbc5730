#include "ImagePopUpButtonCell.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>
#include <cmath>

QRectF ImagePopUpButtonCell::arrowRect(const QRectF& f, const QSizeF& arrowSize) {
  if (arrowSize.width() == 0 && arrowSize.height() == 0)
    return QRectF(f.x() + 2 * f.width() / 3, f.y(), f.width() / 3, f.height());
  return QRectF(f.x() + f.width() - arrowSize.width(), f.y(), arrowSize.width(), arrowSize.height());
}

QRectF ImagePopUpButtonCell::titleRect(const QRectF& f, const QSizeF& iconImageSize, qreal arrowWidth) {
  if (iconImageSize.width() > 0)
    return QRectF(f.x() + 10 + iconImageSize.width(), f.y(),
                  std::max(0.0, f.width() - arrowWidth - iconImageSize.width()), f.height());
  return QRectF(f.x(), f.y(), std::max(0.0, f.width() - arrowWidth - 2), f.height());
}

ImagePopUpButtonCell::Press ImagePopUpButtonCell::pressAt(const QPointF& pos, const QRectF& frame) const {
  if (!showsMenuWhenArrowClicked_) return Press::StandardMenu;
  return arrowRect(frame, arrowSize_).contains(pos) ? Press::OpenMenuAtArrow : Press::TrackButton;
}

QPointF ImagePopUpButtonCell::resolveMenuShowLocation(const QPointF& controlOriginUp) {
  if (menuShowLocation_.isNull()) menuShowLocation_ = QPointF(controlOriginUp.x(), controlOriginUp.y() - 5);
  return menuShowLocation_;
}

QImage ImagePopUpButtonCell::faceImage(const QSizeF& size, qreal dpr) const {
  const QSize pixels(std::max(1, int(std::ceil(size.width() * dpr))), std::max(1, int(std::ceil(size.height() * dpr))));
  QImage face(pixels, QImage::Format_ARGB32_Premultiplied);
  face.setDevicePixelRatio(dpr);
  face.fill(Qt::transparent);
  QPainter p(&face);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(enabled_ ? 1.0 : 0.5);
  if (!arrowAndBgImage_.isNull()) p.drawImage(QRectF(QPointF(0, 0), size), arrowAndBgImage_);
  if (!iconImage_.isNull()) {
    const QSizeF is = iconImage_.deviceIndependentSize();
    p.drawImage(QRectF(QPointF(10, size.height() - is.height()), is), iconImage_);
  }
  return face;
}

void ImagePopUpButtonCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter || frame.isEmpty()) return;
  const QImage face = faceImage(frame.size(), painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
  painter->save();
  painter->drawImage(frame.topLeft(), face);
  if (highlighted_) painter->fillRect(frame, QColor(0, 0, 0, 40));  // pushed in
  painter->restore();

  const QSizeF iconSize = iconImage_.isNull() ? QSizeF() : iconImage_.deviceIndependentSize();
  const QRectF t = titleRect(frame, iconSize, arrowSize_.width());
  if (title_.isEmpty() || t.width() <= 0) return;
  const QFont font = titleAttribute_.font.value_or(font_);
  QColor color = titleAttribute_.color.isValid() ? titleAttribute_.color : QColor(Qt::black);
  if (!enabled_) color.setAlphaF(color.alphaF() * 0.5);
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  painter->drawText(t, QFontMetricsF(font).elidedText(title_, Qt::ElideRight, t.width()),
                    QTextOption(Qt::AlignLeft | Qt::AlignVCenter));
  painter->restore();
}
