#include "ImageBrowserBackgroundLayer.h"

#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

#include "Bundle.h"

namespace {

// Brushed metal: a light grey with fine horizontal streaks, the same every
// time (fixed seed) so that neighbouring tiles join without seams across.
QImage paintMetalTile() {
  constexpr int kSize = 64;
  QImage tile(kSize, kSize, QImage::Format_RGB32);
  QRandomGenerator random(0x5eed);
  for (int y = 0; y < kSize; ++y) {
    const int line = 206 + int(random.bounded(9)) - 4;
    for (int x = 0; x < kSize; ++x) {
      const int grain = int(random.bounded(5)) - 2;
      const int v = std::clamp(line + grain, 0, 255);
      tile.setPixel(x, y, qRgb(v, v, std::min(255, v + 3)));
    }
  }
  return tile;
}

}  // namespace

const QImage& ImageBrowserBackgroundLayer::tileImage() {
  static const QImage tile = [] {
    const QString path =
        platform::Bundle::main().pathForResource(QStringLiteral("metal_background.tif"), {});
    QImage image = path.isEmpty() ? QImage() : QImage(path);
    return image.isNull() ? paintMetalTile() : image;
  }();
  return tile;
}

void ImageBrowserBackgroundLayer::drawTiles(QPainter* painter, const QImage& tile,
                                            const QRect& visibleRect) {
  const int tw = tile.width(), th = tile.height();
  if (tw <= 0 || th <= 0 || visibleRect.isEmpty()) return;
  // Rows sit at multiples of the tile height in content coordinates.
  const int shift = ((visibleRect.top() % th) + th) % th;
  for (int y = visibleRect.top() - shift; y <= visibleRect.bottom(); y += th)
    for (int x = 0; x <= visibleRect.right(); x += tw) painter->drawImage(QPoint(x, y), tile);
}

void ImageBrowserBackgroundLayer::draw(QPainter* painter) const {
  if (!owner_) return;
  drawTiles(painter, tileImage(), owner_->visibleRect());
}
