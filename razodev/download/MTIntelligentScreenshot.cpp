/*
 * Judges a picture by a sparse sample of its pixels. The three filters count dark samples, count
 * bright samples and measure the range of grey values, all by way of forEachSample(). The path
 * functions read the file first, and a picture that cannot be read arrives as a null image, which
 * each filter refuses. score() runs the same filters and grades only what passes them.
 */
#include "MTIntelligentScreenshot.h"

#include <QImageReader>
#include <algorithm>
#include <functional>

namespace {

QImage readImage(const QString& path) {
  QImageReader reader(path);
  return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Calls `visit` for about kSamples pixels spread evenly over the picture.
void forEachSample(const QImage& image, const std::function<void(QRgb)>& visit) {
  const qint64 total = qint64(image.width()) * image.height();
  if (total <= 0) return;
  // A 1920x1080 picture has 2073600 pixels and so a stride of 5184. Below kSamples pixels the
  // division gives 0; the minimum of 1 keeps the loop moving and visits every pixel.
  const qint64 stride = std::max<qint64>(1, total / MTIntelligentScreenshot::kSamples);
  for (qint64 i = 0; i < total; i += stride)
    visit(image.pixel(int(i % image.width()), int(i / image.width())));
}

int countSamples(const QImage& image, const std::function<bool(QRgb)>& test) {
  int count = 0;
  forEachSample(image, [&](QRgb c) { count += test(c) ? 1 : 0; });
  return count;
}

int darkCount(const QImage& image) {
  return countSamples(image, [](QRgb c) {
    const int l = MTIntelligentScreenshot::kDarkLevel;
    return qRed(c) <= l && qGreen(c) <= l && qBlue(c) <= l;
  });
}

int brightCount(const QImage& image) {
  return countSamples(image, [](QRgb c) {
    const int l = MTIntelligentScreenshot::kHighlightLevel;
    return qRed(c) >= l && qGreen(c) >= l && qBlue(c) >= l;
  });
}

int luminanceSpread(const QImage& image) {
  // The limits start crossed, so a picture without samples is recognised below and gets a spread
  // of 0.
  int lo = 255, hi = 0;
  forEachSample(image, [&](QRgb c) {
    const int y = qGray(c);
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  });
  return hi < lo ? 0 : hi - lo;
}

}  // namespace

bool MTIntelligentScreenshot::passesDarkFilter(const QImage& image) {
  return !image.isNull() && darkCount(image) <= kDarkLimit;
}

bool MTIntelligentScreenshot::passesHighlightFilter(const QImage& image) {
  return !image.isNull() && brightCount(image) <= kHighlightLimit;
}

bool MTIntelligentScreenshot::passesColourDifferenceFilter(const QImage& image) {
  return !image.isNull() && luminanceSpread(image) >= kMinimumSpread;
}

double MTIntelligentScreenshot::score(const QImage& image) {
  if (!passesDarkFilter(image) || !passesHighlightFilter(image) ||
      !passesColourDifferenceFilter(image))
    return 0.0;
  // With 80 dark samples, 40 bright ones and a spread of 64 the score is 0.8 * 0.9 * 0.5 = 0.36. A
  // spread of 128 or more counts in full.
  const double dark = 1.0 - double(darkCount(image)) / kSamples;
  const double bright = 1.0 - double(brightCount(image)) / kSamples;
  const double spread = std::min(1.0, luminanceSpread(image) / 128.0);
  return std::clamp(dark * bright * spread, 0.0, 1.0);
}

bool MTIntelligentScreenshot::ScreenshotRecognitionWithImagePath(const QString& path) {
  const QImage image = readImage(path);
  return passesDarkFilter(image) && passesHighlightFilter(image) &&
         passesColourDifferenceFilter(image);
}

double MTIntelligentScreenshot::ScoreScreenshotRecognitionWithImagePath(const QString& path) {
  return score(readImage(path));
}
