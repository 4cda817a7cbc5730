// Slices of a given tone are drawn in that tone: an icon button meant for a
// coloured ground (the main window's blue header) shows a light glyph.

#include "SlicesManager.h"

#include "Bundle.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The mean lightness (0..255) of the well-covered pixels, weighted by cover.
double meanLightness(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  double sum = 0, weight = 0;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QColor c = QColor::fromRgba(argb.pixel(x, y));
      if (c.alpha() < 128) continue;
      sum += c.lightness() * c.alphaF();
      weight += c.alphaF();
    }
  return weight > 0 ? sum / weight : -1;
}

}  // namespace

TEST(SliceToneTest, WhiteIconButtonsDrawALightGlyphInEveryState) {
  SlicesManager* registry = SlicesManager::defaultManager();
  registry->removeAllAtlases();
  const QString path = platform::Bundle::main().pathForResource(QStringLiteral("window"), QStringLiteral("xml"));
  ASSERT_FALSE(path.isEmpty());
  ASSERT_TRUE(registry->addConfigFile(path));
  // The feedback button of the header: normal, pointer over, pressed.
  for (const char* name : {"window-368_", "window-370_", "window-372_"}) {
    SCOPED_TRACE(name);
    for (int scale : {1, 2}) {
      const QImage slice = registry->sliceNamed(QString::fromLatin1(name), QStringLiteral("window"), scale);
      ASSERT_FALSE(slice.isNull());
      EXPECT_GT(meanLightness(slice), 200) << "scale " << scale;
    }
  }
  registry->removeAllAtlases();
}
