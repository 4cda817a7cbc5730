/*
 * Paints the seek bar bottom to top: background, track picture, then the played part, which trim
 * mode leaves out.
 */
#include "MTPlaySliderBar.h"

#include <QPainter>
#include <algorithm>

void MTPlaySliderBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!backGroundImage().isNull()) painter.drawImage(QRectF(rect()), backGroundImage());
  const QRectF track = trackRect();
  if (!sliderImage().isNull()) painter.drawImage(track, sliderImage());
  const QImage played = playedSectionImage();
  if (!trimMode() && !played.isNull()) {
    const QSizeF s = played.deviceIndependentSize();
    const double length = playedLength();
    // With a 100 wide picture, 40 played shows its left 40 columns, while 150 played stretches all
    // 100.
    drawImagePart(painter, QRectF(track.x(), track.y(), length, track.height()), played,
                  QRectF(0, 0, std::min(length, s.width()), s.height()));
  }
}
