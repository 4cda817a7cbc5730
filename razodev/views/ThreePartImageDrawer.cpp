#include "ThreePartImageDrawer.h"

#include <QPainter>
#include <algorithm>

QVector<QRectF> ThreePartImageDrawer::pieceRects(const QRectF& frame, const QSizeF& startSize,
                                                 const QSizeF& endSize, bool vertical) {
  const qreal length = std::max<qreal>(0, vertical ? frame.height() : frame.width());
  qreal a = std::max<qreal>(0, vertical ? startSize.height() : startSize.width());
  qreal b = std::max<qreal>(0, vertical ? endSize.height() : endSize.width());
  if (a + b > length && a + b > 0) {
    const qreal k = length / (a + b);
    a *= k;
    b *= k;
  }
  const qreal middle = std::max<qreal>(0, length - a - b);
  if (vertical) {
    return {QRectF(frame.left(), frame.top(), frame.width(), a),
            QRectF(frame.left(), frame.top() + a, frame.width(), middle),
            QRectF(frame.left(), frame.top() + a + middle, frame.width(), b)};
  }
  return {QRectF(frame.left(), frame.top(), a, frame.height()),
          QRectF(frame.left() + a, frame.top(), middle, frame.height()),
          QRectF(frame.left() + a + middle, frame.top(), b, frame.height())};
}

void ThreePartImageDrawer::draw(QPainter* painter, const QRectF& frame, const QImage& start,
                                const QImage& centre, const QImage& end, bool vertical,
                                bool upsideDown, qreal alpha) {
  if (!painter || frame.isEmpty()) return;
  const QVector<QRectF> rects =
      pieceRects(frame, start.deviceIndependentSize(), end.deviceIndependentSize(), vertical);
  const QImage* images[3] = {&start, &centre, &end};
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(painter->opacity() * alpha);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < 3; ++i) {
    const QRectF& r = rects[i];
    if (images[i]->isNull() || r.isEmpty()) continue;
    if (upsideDown) {
      painter->save();
      painter->translate(0, r.top() + r.bottom());
      painter->scale(1, -1);
      painter->drawImage(r, *images[i]);
      painter->restore();
    } else {
      painter->drawImage(r, *images[i]);
    }
  }
  painter->restore();
}
