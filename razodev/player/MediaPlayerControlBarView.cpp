/*
 * Paints the bar in one pass: a solid fill, then a strip of it erased back to transparent.
 */
#include "MediaPlayerControlBarView.h"

#include <QPainter>

MediaPlayerControlBarView::MediaPlayerControlBarView(QWidget* parent) : QWidget(parent) {
  // The band must stay see-through: nothing is painted beneath the bar.
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAutoFillBackground(false);
}

MediaPlayerControlBarView::~MediaPlayerControlBarView() = default;

QRectF MediaPlayerControlBarView::clearBand(const QSizeF& size) {
  return QRectF(0, size.height() - kBandTop, size.width(), kBandTop - kBandBottom);
}

void MediaPlayerControlBarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fillColor());
  // Source mode replaces pixels, alpha included; with the default blending a transparent fill
  // would leave the grey as it was.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(clearBand(QSizeF(size())), Qt::transparent);
}
