#include "MiddleTextAndInstallImageCell.h"

#include <algorithm>

QPainterPath MiddleTextAndInstallImageCell::remainingSector(const QPointF& centre, int progress) {
  QPainterPath path;
  const int done = std::clamp(progress, 0, 100);
  if (done >= 100) return path;
  const QRectF box(centre.x() - kPieRadius, centre.y() - kPieRadius, 2 * kPieRadius, 2 * kPieRadius);
  if (done == 0) {
    path.addEllipse(box);
    return path;
  }
  // The done part grows clockwise from twelve o'clock, so what is left runs
  // anticlockwise from the top (Qt's positive sweep).
  path.moveTo(centre);
  path.arcTo(box, 90.0, (100 - done) * 3.6);
  path.closeSubpath();
  return path;
}

void MiddleTextAndInstallImageCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  if (image_.isNull()) {
    MiddleTextFieldCell::drawWithFrame(painter, frame);
    return;
  }
  const QRectF t = titleRectForBounds(frame);
  const qreal w = boundingSizeOfString(stringValue(), t.size()).width();
  const ImagePlacement p = placeImage(frame, t, w, image_.deviceIndependentSize(), direct_);
  MiddleTextFieldCell::drawWithFrame(painter, p.textFrame);
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawImage(p.imageRect, image_);
  if (progress_ <= 100) {
    if (!installImage_.isNull()) painter->drawImage(p.imageRect, installImage_);
    const QPainterPath sector = remainingSector(p.imageRect.center(), progress_);
    if (!sector.isEmpty()) {
      painter->setRenderHint(QPainter::Antialiasing, true);
      painter->fillPath(sector, sectorColor());
    }
  }
  painter->restore();
}
