#include "OVCustomSliderCell.h"

#include "UIManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QSizeF logicalSize(const QImage& image) {
  if (image.isNull()) return {};
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

void drawPiece(QPainter* painter, const QImage& image, const QRectF& source, const QRectF& target) {
  if (image.isNull() || !(source.width() > 0) || !(source.height() > 0) || !(target.width() > 0) ||
      !(target.height() > 0))
    return;
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  painter->drawImage(target, image,
                     QRectF(source.x() * dpr, source.y() * dpr, source.width() * dpr, source.height() * dpr));
}

constexpr qreal kDefaultKnob = 15.0;

}  // namespace

OVCustomSliderCell::OVCustomSliderCell() { initDefaultParam(); }

void OVCustomSliderCell::initDefaultParam() {
  sliderTrackImage_ = UIManager::sliceNamedInMain("Slice-picture-313_");
  knobFocusImage_ = UIManager::sliceNamedInMain("TWknobFocusImage_");
  knobNormalImage_ = UIManager::sliceNamedInMain("TWknobFocusImage_");
  sliderTrackPosImage_ = UIManager::sliceNamedInMain("Slice-picture-310_");
  isPressed_ = false;
}

double OVCustomSliderCell::valueFraction() const {
  const double range = maxValue_ - minValue_;
  if (range == 0.0) return 0.0;
  const double p = (doubleValue_ - minValue_) / range;
  return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

QRectF OVCustomSliderCell::knobRectFlipped(bool flipped) const {
  const QSizeF image = logicalSize(knobNormalImage_);
  const qreal kw = image.isEmpty() ? kDefaultKnob : image.width();
  const qreal kh = image.isEmpty() ? kDefaultKnob : image.height();
  const QRectF track = trackRect();
  if (vertical_) {
    // The minimum at the bottom; no tick marks on this axis.
    const qreal top = track.y() + (1.0 - valueFraction()) * (track.height() - kh);
    return QRectF((cellSize_.width() - kw) / 2, top, kw, kh);
  }
  QRectF knob(track.x() + valueFraction() * (track.width() - kw), (cellSize_.height() - kh) / 2, kw, kh);
  if (numberOfTickMarks_ > 0) {
    knob.setHeight(knob.height() + 2);
    // Two points lower on screen.
    knob.moveTop(flipped ? knob.y() + 2 : knob.y() - 2);
  }
  return knob;
}

QRectF OVCustomSliderCell::rectOfTickMarkAtIndex(int index) const {
  if (index < 0 || index >= numberOfTickMarks_) return {};
  const QSizeF image = logicalSize(knobNormalImage_);
  const qreal kw = image.isEmpty() ? kDefaultKnob : image.width();
  const qreal share = numberOfTickMarks_ == 1 ? 0.5 : qreal(index) / (numberOfTickMarks_ - 1);
  const qreal x = share * (cellSize_.width() - kw) + kw / 2;
  return QRectF(std::floor(x), cellSize_.height() - 4, 1, 4);
}

int OVCustomSliderCell::trackInset() const {
  if (vertical_) return int(logicalSize(knobNormalImage_).height() / 2);
  const int k = int(knobRectFlipped(false).width());
  return int((k - logicalSize(knobNormalImage_).width()) / 2);
}

QRectF OVCustomSliderCell::insetTrackRect() const {
  const QSizeF image = logicalSize(sliderTrackImage_);
  const qreal h = image.height();
  const QRectF t = trackRect();
  if (vertical_) {
    const int i = trackInset();
    return QRectF(std::round((cellSize_.width() - image.width()) / 2), t.y() + i, image.width(), t.height() - 2 * i);
  }
  const int i = trackInset();
  return QRectF(t.x() + i, std::round((cellSize_.height() - h) / 2), t.width() - 2 * i, h);
}

QVector<OVCustomSliderCell::Piece> OVCustomSliderCell::trackPieces() const {
  const QSizeF image = logicalSize(sliderTrackImage_);
  if (image.isEmpty()) return {};
  const QRectF t = insetTrackRect();
  if (vertical_) {
    const qreal w = image.width();
    const qreal c = std::floor((image.height() - 1) / 2);
    return {
        {QRectF(0, 0, w, c), QRectF(t.x(), t.y(), w, c)},
        {QRectF(0, c, w, 1), QRectF(t.x(), t.y() + c, w, t.height() - 2 * c)},
        {QRectF(0, c + 1, w, image.height() - c - 1), QRectF(t.x(), t.y() + t.height() - c, w, c)},
    };
  }
  const qreal h = image.height();
  const qreal c = std::floor((image.width() - 1) / 2);
  return {
      {QRectF(0, 0, c, h), QRectF(t.x(), t.y(), c, h)},
      {QRectF(c, 0, 1, h), QRectF(t.x() + c, t.y(), t.width() - 2 * c, h)},
      {QRectF(c + 1, 0, image.width() - c - 1, h), QRectF(t.x() + t.width() - c, t.y(), c, h)},
  };
}

QVector<OVCustomSliderCell::Piece> OVCustomSliderCell::fillPieces(const QRectF& f) const {
  if (numberOfTickMarks_ > 0 || !enabled_) return {};
  const QSizeF image = logicalSize(sliderTrackPosImage_);
  if (image.isEmpty()) return {};
  if (vertical_) {
    // From the track's bottom up to the knob's centre: an end cap and a
    // stretched one-point row.
    const QRectF t = insetTrackRect();
    const qreal bottom = t.y() + t.height();
    const qreal centre = f.y() + f.height() / 2;
    const qreal length = bottom - centre;
    if (!(length > 0)) return {};
    const qreal pw = image.width();
    const qreal ph = image.height();
    const qreal x = std::round((cellSize_.width() - pw) / 2);
    const qreal c = std::max<qreal>(0, std::min(length - 1, std::floor((ph - 1) / 2)));
    return {
        {QRectF(0, ph - c, pw, c), QRectF(x, bottom - c, pw, c)},
        {QRectF(0, ph - c - 1, pw, 1), QRectF(x, centre, pw, length - c)},
    };
  }
  const qreal P = image.height();
  const qreal x = insetTrackRect().x();
  const qreal y = std::round((cellSize_.height() - P) / 2);
  const qreal w = f.x() + f.width() / 2 - x;
  if (!(w > 0)) return {};
  const qreal c = std::max<qreal>(0, std::min(w - 1, std::floor((image.width() - 1) / 2)));
  return {
      {QRectF(0, 0, c, P), QRectF(x, y, c, P)},
      {QRectF(c, 0, 1, P), QRectF(x + c, y, w - c, P)},
  };
}

QRectF OVCustomSliderCell::knobImageRect(const QRectF& f) const {
  const QSizeF image = logicalSize(currentKnobImage());
  if (vertical_)
    return QRectF(f.x() + std::round((f.width() - image.width()) / 2),
                  f.y() + std::round((f.height() - image.height()) / 2), image.width(), image.height());
  const qreal H = cellSize_.height();
  const qreal x = f.x() + std::round((f.width() - image.width()) / 2);
  const qreal bottom = H - std::round((H - image.height()) / 2);
  return QRectF(x, bottom - image.height(), image.width(), image.height());
}

void OVCustomSliderCell::drawBarInside(QPainter* painter, const QRectF& rect, bool flipped) const {
  (void)rect;
  (void)flipped;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1.0);
  for (const Piece& p : trackPieces()) drawPiece(painter, sliderTrackImage_, p.source, p.target);
  for (int i = 0; i < numberOfTickMarks_; ++i) painter->fillRect(rectOfTickMarkAtIndex(i), Qt::white);
  painter->restore();
}

void OVCustomSliderCell::drawKnob(QPainter* painter, const QRectF& knobRect) const {
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(knobFraction());
  for (const Piece& p : fillPieces(knobRect)) drawPiece(painter, sliderTrackPosImage_, p.source, p.target);
  const QImage& knob = currentKnobImage();
  if (!knob.isNull()) {
    const QRectF r = knobImageRect(knobRect);
    drawPiece(painter, knob, QRectF(QPointF(0, 0), r.size()), r);
  }
  painter->restore();
}

void OVCustomSliderCell::drawWithFrame(QPainter* painter) const {
  drawBarInside(painter, trackRect(), true);
  drawKnob(painter, knobRectFlipped(true));
}
