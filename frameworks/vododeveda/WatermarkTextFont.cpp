/*
 * Turns a font family and style into a font file through fontconfig, and an item's stored font
 * size into a pixel size and margin for a given picture. The file lookup goes through a
 * mutex-guarded cache, so a name and style pair is matched once; the size functions keep no state.
 */
#include "WatermarkTextFont.h"

#include <fontconfig/fontconfig.h>

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kDefaultPixelSize = 24;
constexpr int kMaxPixelSize = 1000;

WatermarkFontFile matchFont(const QString& family, int styleBits) {
  WatermarkFontFile found;
  if (!FcInit()) return found;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return found;
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (styleBits & 2) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (styleBits & 1) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* best = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!best) return found;
  FcChar8* file = nullptr;
  int index = 0;
  if (result == FcResultMatch && FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch &&
      file) {
    // file points into best, so the path is copied out before best is destroyed.
    found.path = QString::fromUtf8(reinterpret_cast<const char*>(file));
    if (FcPatternGetInteger(best, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
  }
  FcPatternDestroy(best);
  return found;
}

}  // namespace

WatermarkFontFile WatermarkTextFontFile(const QString& family, int styleBits) {
  static QMutex mutex;
  static QHash<QString, WatermarkFontFile> known;
  const QString name = family.trimmed().isEmpty() ? QStringLiteral("Sans") : family.trimmed();
  const QString key = name + QLatin1Char('\n') + QString::number(styleBits & 3);
  const QMutexLocker lock(&mutex);
  const auto it = known.constFind(key);
  if (it != known.constEnd()) return *it;
  const WatermarkFontFile found = matchFont(name, styleBits & 3);
  // A failed match is stored too, so an empty path is also final for that key.
  known.insert(key, found);
  return found;
}

int WatermarkTextPixelSize(const IM_MediaItem& item, int pictureHeight) {
  auto& record = const_cast<IM_MediaItem&>(item);
  const unsigned stored = record.watermarkEffect()->textItem.uFontSize;
  double size = stored > 0 ? std::min<unsigned>(stored, kMaxPixelSize) : kDefaultPixelSize;
  const int madeFor = record.mediaInfo()->nOutputHeight;
  // Size 48 made for height 1080 becomes 24 at height 540; an unknown height on either side leaves
  // the size as it is.
  if (madeFor > 0 && pictureHeight > 0 && pictureHeight != madeFor)
    size = size * pictureHeight / madeFor;
  // Scaling can leave the range again: size 10 made for 2160 gives about 0.4 at height 90, which
  // rounds to 0 and is raised to 1.
  return std::clamp(int(std::lround(size)), 1, kMaxPixelSize);
}

int WatermarkTextMargin(int pixelSize) { return std::max(1, pixelSize / 8); }
