/*
 * Draws an image into a rectangle of another size while its end caps or corners keep their size.
 * The layout functions cut source and target into matching pieces, using splitAxis along each
 * stretched axis, and drawPieces paints them with the requested blending, opacity and orientation.
 * The overloads taking a slice name first fetch the image and its caps from SlicesManager, then
 * call the ones taking an image. Layouts are in points; only drawPieces converts to image pixels.
 */
#include "SliceAssistant.h"

#include "SlicesManager.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

// Caps that can be used for a slice of `length` points: negative caps count
// as 0 and two caps wider than the slice shrink in proportion.
void fitCaps(qreal length, qreal& first, qreal& second) {
  // With a length of 20, caps of 15 and 25 add up to 40, so both are halved to 7.5 and 12.5 and no
  // middle is left.
  first = std::max<qreal>(0, first);
  second = std::max<qreal>(0, second);
  const qreal sum = first + second;
  if (sum > length && sum > 0) {
    // A negative length counts as 0, which turns both caps into 0 rather than negative widths.
    const qreal f = std::max<qreal>(0, length) / sum;
    first *= f;
    second *= f;
  }
}

// One stretch along an axis: where it lands in the target and which part of the source fills it.
struct Span {
  qreal target0, targetLen, source0, sourceLen;
};

// One axis split into (at most) three spans: start cap, stretched middle,
// end cap. A target shorter than both caps shrinks them and drops the middle.
QVector<Span> splitAxis(qreal sourceLen, qreal capStart, qreal capEnd, qreal targetPos, qreal targetLen) {
  // Works on the function's own copies of the caps; from here on they fit the source, so midSource
  // cannot fall below 0 beyond rounding.
  fitCaps(sourceLen, capStart, capEnd);
  QVector<Span> spans;
  // An empty axis yields no spans, and therefore no pieces in either layout.
  if (targetLen <= 0 || sourceLen <= 0) return spans;
  qreal startOut = capStart, endOut = capEnd;
  bool middle = true;
  // Source 30 with caps of 10 and a target of 100 gives spans of 10, 80 and 10. With a target of
  // 10 the factor is 0.5: two caps of 5, each still showing its full 10 source points.
  if (capStart + capEnd > targetLen) {
    const qreal f = targetLen / (capStart + capEnd);
    startOut = capStart * f;
    endOut = capEnd * f;
    middle = false;
  }
  const qreal midSource = sourceLen - capStart - capEnd;
  const qreal midTarget = targetLen - startOut - endOut;
  // Zero-length spans are left out, so the result may hold fewer than three entries.
  if (startOut > 0 && capStart > 0) spans.push_back({targetPos, startOut, 0, capStart});
  if (middle && midTarget > 0 && midSource > 0)
    spans.push_back({targetPos + startOut, midTarget, capStart, midSource});
  // Positioned from the far end, so the end cap finishes exactly at the target's edge.
  if (endOut > 0 && capEnd > 0) spans.push_back({targetPos + targetLen - endOut, endOut, sourceLen - capEnd, capEnd});
  return spans;
}

void drawPieces(QPainter* painter, const QRectF& rect, const QImage& image, const QVector<SliceAssistant::Piece>& pieces,
                int compositing, qreal alpha, bool flip) {
  if (!painter || !painter->isActive() || image.isNull() || pieces.isEmpty()) return;
  // NaN has to be caught before the clamp, whose comparisons would let it through.
  if (std::isnan(alpha)) return;
  alpha = std::clamp<qreal>(alpha, 0.0, 1.0);
  // Nothing is painted at zero opacity, whatever the compositing number, including those that
  // would clear or replace the target.
  if (alpha <= 0) return;

  // Everything changed below (mode, opacity, transform, hints) is undone by the restore at the
  // end, so the caller's painter keeps its state.
  painter->save();
  painter->setCompositionMode(SliceAssistant::compositionMode(compositing));
  // Multiplied with the opacity already set: 0.5 on a painter at 0.5 draws at 0.25.
  painter->setOpacity(painter->opacity() * alpha);
  if (!flip) {
    // Mirror top to bottom about the target rectangle's middle.
    painter->translate(0, rect.top() + rect.bottom());
    // Together with the shift, y becomes top + bottom - y: in a rectangle from 10 to 30, y 12
    // lands on 28. The area covered stays the same.
    painter->scale(1, -1);
  }
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  for (const SliceAssistant::Piece& piece : pieces) {
    const QRectF sourcePx(piece.source.x() * dpr, piece.source.y() * dpr, piece.source.width() * dpr,
                          piece.source.height() * dpr);
    // Both sizes are in points, so a piece counts as stretched when its size in the layout
    // changes, regardless of the image's pixel ratio.
    const bool stretched = !qFuzzyCompare(piece.target.width(), piece.source.width()) ||
                           !qFuzzyCompare(piece.target.height(), piece.source.height());
    if (stretched) {
      // Sample only this piece: filtering over the whole slice would bleed
      // the neighbouring piece's edge pixels into the stretched one.
      const QRect whole = sourcePx.toAlignedRect().intersected(image.rect());
      if (whole.isEmpty()) continue;
      const QImage part = image.copy(whole);
      painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
      // The source rectangle is made relative to the cropped part and keeps the fraction that the
      // alignment rounded away.
      painter->drawImage(piece.target, part, QRectF(sourcePx.translated(-whole.topLeft())));
    } else {
      painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter->drawImage(piece.target, image, sourcePx);
    }
  }
  painter->restore();
}

// Falls back to 1 without a painter or device, so the name-based overloads can ask for an image
// before drawPieces rejects the painter.
qreal painterScale(QPainter* painter) {
  if (!painter || !painter->device()) return 1.0;
  return painter->device()->devicePixelRatioF();
}

}  // namespace

QMargins SliceAssistant::defaultThreePartCaps(const QSizeF& sliceSize) {
  // Half the height suits round ends; taking 1 off the width leaves at least one point to stretch.
  // A 41 by 20 slice gets caps of 10, an 11 by 20 slice gets 5.
  const qreal cap = std::min(sliceSize.height() / 2.0, (sliceSize.width() - 1.0) / 2.0);
  const int c = std::max(0, int(std::floor(cap)));
  return QMargins(c, 0, c, 0);
}

QMargins SliceAssistant::defaultNinePartCaps(const QSizeF& sliceSize) {
  // A third of the shorter side, rounded down: 32 by 20 gives 6 on all four sides. An empty size
  // gives 0.
  const int c = std::max(0, int(std::floor(std::min(sliceSize.width(), sliceSize.height()) / 3.0)));
  return QMargins(c, c, c, c);
}

// Only the left and right caps count. Each piece takes the full height of the slice and is
// stretched to the full height of the target.
QVector<SliceAssistant::Piece> SliceAssistant::threePartLayout(const QSizeF& sliceSize, const QMargins& caps,
                                                               const QRectF& target) {
  QVector<Piece> pieces;
  // The height never passes through splitAxis here, so an empty one must be refused separately; an
  // empty width yields no spans.
  if (sliceSize.height() <= 0 || target.height() <= 0) return pieces;
  const auto spans = splitAxis(sliceSize.width(), caps.left(), caps.right(), target.x(), target.width());
  for (const Span& s : spans)
    pieces.push_back({QRectF(s.target0, target.y(), s.targetLen, target.height()),
                      QRectF(s.source0, 0, s.sourceLen, sliceSize.height())});
  return pieces;
}

// Splits both axes independently and pairs each row span with each column span, up to nine pieces,
// ordered row by row. If either axis is empty, the result is empty.
QVector<SliceAssistant::Piece> SliceAssistant::ninePartLayout(const QSizeF& sliceSize, const QMargins& caps,
                                                              const QRectF& target) {
  QVector<Piece> pieces;
  const auto rows = splitAxis(sliceSize.height(), caps.top(), caps.bottom(), target.y(), target.height());
  const auto cols = splitAxis(sliceSize.width(), caps.left(), caps.right(), target.x(), target.width());
  for (const Span& r : rows)
    for (const Span& c : cols)
      pieces.push_back({QRectF(c.target0, r.target0, c.targetLen, r.targetLen),
                        QRectF(c.source0, r.source0, c.sourceLen, r.sourceLen)});
  return pieces;
}

QPainter::CompositionMode SliceAssistant::compositionMode(int compositing) {
  switch (compositing) {
    case 0: return QPainter::CompositionMode_Clear;
    case 1: return QPainter::CompositionMode_Source;
    case 2: return QPainter::CompositionMode_SourceOver;
    case 3: return QPainter::CompositionMode_SourceIn;
    case 4: return QPainter::CompositionMode_SourceOut;
    case 5: return QPainter::CompositionMode_SourceAtop;
    case 6: return QPainter::CompositionMode_DestinationOver;
    case 7: return QPainter::CompositionMode_DestinationIn;
    case 8: return QPainter::CompositionMode_DestinationOut;
    case 9: return QPainter::CompositionMode_DestinationAtop;
    case 10: return QPainter::CompositionMode_Xor;
    // Qt has no additive-darker operation; darken is the nearest it offers
    // (it keeps the darker of the two colours instead of summing darkness).
    case 11: return QPainter::CompositionMode_Darken;
    case 13: return QPainter::CompositionMode_Plus;
    // Numbers without a case, 12 and negative ones among them, draw as plain source-over.
    default: return QPainter::CompositionMode_SourceOver;
  }
}

void SliceAssistant::draw3PartImage(QPainter* painter, const QRectF& rect, const QImage& image, const QMargins& caps,
                                    int compositing, qreal alpha, bool flip) {
  if (image.isNull()) return;
  // Size in points, the unit of the caps and the target: a 60-pixel-wide image with ratio 2 is
  // laid out as 30 wide.
  const QSizeF size = image.deviceIndependentSize();
  drawPieces(painter, rect, image, threePartLayout(size, caps, rect), compositing, alpha, flip);
}

void SliceAssistant::draw9PartImage(QPainter* painter, const QRectF& rect, const QImage& image, const QMargins& caps,
                                    int compositing, qreal alpha, bool flip) {
  if (image.isNull()) return;
  const QSizeF size = image.deviceIndependentSize();
  drawPieces(painter, rect, image, ninePartLayout(size, caps, rect), compositing, alpha, flip);
}

void SliceAssistant::draw3PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                                    const QString& atlas, int compositing, qreal alpha, bool flip) {
  SlicesManager* registry = SlicesManager::defaultManager();
  const auto info = registry->sliceInfo(sliceName, atlas);
  // An unknown slice draws nothing.
  if (!info) return;
  // Requested at the painter's device scale, so a high-density screen can get a matching image. A
  // null result is dropped by the overload called below.
  const QImage image = registry->sliceNamed(sliceName, atlas, painterScale(painter));
  const QMargins caps = info->hasCaps ? info->caps : defaultThreePartCaps(info->rect.size());
  draw3PartImage(painter, rect, image, caps, compositing, alpha, flip);
}

void SliceAssistant::draw9PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                                    const QString& atlas, int compositing, qreal alpha, bool flip) {
  SlicesManager* registry = SlicesManager::defaultManager();
  const auto info = registry->sliceInfo(sliceName, atlas);
  if (!info) return;
  const QImage image = registry->sliceNamed(sliceName, atlas, painterScale(painter));
  // Caps stored with the slice win; the computed ones are used only when it has none.
  const QMargins caps = info->hasCaps ? info->caps : defaultNinePartCaps(info->rect.size());
  draw9PartImage(painter, rect, image, caps, compositing, alpha, flip);
}
