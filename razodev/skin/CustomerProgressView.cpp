/*
 * Paints a background and a proportional fill, each cut into two end caps and a stretched middle.
 * setValue() turns the value into a rate, and painting multiplies that rate by the current width,
 * so the fill follows a resize without a new value. The piece functions only compute rectangles
 * with y up; CustomSliderBar::drawImagePiece() flips and draws them.
 */
#include "CustomerProgressView.h"

#include <QPainter>

#include <cmath>

namespace {

QSizeF logicalSize(const QImage& image) {
  if (image.isNull()) return {};
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.width() / dpr, image.height() / dpr);
}

}  // namespace

CustomerProgressView::CustomerProgressView(QWidget* parent) : QWidget(parent) {}

CustomerProgressView::~CustomerProgressView() = default;

void CustomerProgressView::setValue(float value) {
  value_ = value;
  // A maximum of 0 has no rate: the bar stays empty.
  const float rate = maxValue_ != 0.0f ? value / maxValue_ : 0.0f;
  // A value or maximum that yields infinity or NaN also leaves the bar empty.
  progressRate_ = std::isfinite(rate) ? rate : 0.0f;
  update();
}

QVector<CustomerProgressView::Piece> CustomerProgressView::backgroundPieces(const QSizeF& bounds,
                                                                            const QSizeF& imageSize,
                                                                            qreal capWidth) {
  const qreal W = bounds.width();
  const qreal w = imageSize.width();
  const qreal h = imageSize.height();
  const qreal r = capWidth;
  // The image keeps its own height and is centred in the bounds; only the middle is stretched, and
  // only sideways. With bounds 200 wide, an image 20 wide and caps of 5, source 5 to 15 covers 5
  // to 195.
  const qreal y0 = (bounds.height() - h) * 0.5;
  return {
      {QRectF(0, 0, r, h), QRectF(0, y0, r, h)},
      {QRectF(w - r, 0, r, h), QRectF(W - r, y0, r, h)},
      {QRectF(r, 0, w - 2 * r, h), QRectF(r, y0, W - 2 * r, h)},
  };
}

QVector<CustomerProgressView::Piece> CustomerProgressView::fillPieces(const QSizeF& bounds, const QSizeF& imageSize,
                                                                      qreal capWidth, qreal f) {
  if (!(f > 0) || !std::isfinite(f)) return {};
  const qreal w = imageSize.width();
  const qreal h = imageSize.height();
  const qreal r = capWidth;
  const qreal y0 = (bounds.height() - h) * 0.5;
  // There is room for both full caps. The half-point shifts make the pieces overlap and hide the
  // seams: with f = 50 and r = 5 the left cap covers 0 to 5, the middle 4.5 to 45.5 and the right
  // cap 44.5 to 49.5.
  if (f > 2 * r) {
    return {
        {QRectF(0, 0, r, h), QRectF(0, y0, r, h)},
        {QRectF(w - r, 0, r, h), QRectF(f - r - 0.5, y0, r, h)},
        {QRectF(r, 0, w - 2 * r, h), QRectF(r - 0.5, y0, f - 2 * r + 1, h)},
    };
  }
  // A short fill has no middle, and each cap is narrowed to half the fill. With f = 8 the left
  // half covers 0 to 4 and the right half 3 to 7, overlapping by one point.
  const qreal half = f * 0.5;
  return {
      {QRectF(0, 0, half, h), QRectF(0, y0, half, h)},
      {QRectF(w - half - 0.5, 0, half, h), QRectF(half - 1, y0, half, h)},
  };
}

void CustomerProgressView::drawThreePart(QPainter* painter, const QSizeF& bounds, const QImage& background,
                                         const QImage& fill, qreal capWidth, qreal fillWidth) {
  // One size serves both images, so a fill of another size would be cut at the background's
  // measurements.
  const QSizeF size = logicalSize(background.isNull() ? fill : background);
  if (size.isEmpty()) return;
  const float H = float(bounds.height());
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!background.isNull())
    for (const Piece& p : backgroundPieces(bounds, size, capWidth))
      CustomSliderBar::drawImagePiece(painter, background, p.source, p.target, H);
  if (!fill.isNull())
    for (const Piece& p : fillPieces(bounds, size, capWidth, fillWidth))
      CustomSliderBar::drawImagePiece(painter, fill, p.source, p.target, H);
}

void CustomerProgressView::drawContents(QPainter* painter) const {
  drawThreePart(painter, QSizeF(width(), height()), bgImage_, fillImage_, redianLength_,
                qreal(width()) * progressRate_);
}

void CustomerProgressView::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  drawContents(&painter);
}
