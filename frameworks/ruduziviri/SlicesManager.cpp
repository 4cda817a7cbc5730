/*
 * Turns atlas description files into an in-memory registry and cuts named slices out of the atlas
 * bitmaps on request. Registration parses into a private Atlas object and publishes it under lock_
 * near its end, so a failed parse leaves the registry as it was. Cutting takes lock_ just to find
 * the atlas, then works outside it with a shared pointer and decodes the bitmap on first use under
 * the atlas's own imageLock. Slice rectangles are checked once, against the 1x size read from the
 * header, and later cuts rely on that check.
 */
#include "SlicesManager.h"

#include "IM_Logger.h"
#include "XmlBounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QVector>
#include <QXmlStreamReader>

#include <atomic>
#include <cmath>

namespace {

// A description is a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxDescriptionBytes = 16 * 1024 * 1024;
// Slice coordinates beyond this are nonsense (and would overflow sums).
constexpr qint64 kMaxCoordinate = 1 << 20;

// Last highest screen scale seen on the main thread; other threads use it
// because screens may only be asked on the main thread.
std::atomic<int> gLastScreenScaleTimes100{100};

// A call on the application's thread refreshes the cached value; elsewhere, or with no GUI
// application, the answer is the cached one, which is 1.0 until the first refresh. With screens at
// 1.0 and 2.0 the answer is 2.0.
qreal highestScreenScale() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app && QThread::currentThread() == app->thread()) {
    qreal best = 1.0;
    for (QScreen* screen : QGuiApplication::screens()) best = std::max(best, screen->devicePixelRatio());
    // Rounded to hundredths, so 1.5 is kept as 150 and read back as 1.5, which still meets the 2x
    // threshold in sliceNamed.
    gLastScreenScaleTimes100.store(int(std::lround(best * 100)));
    return best;
  }
  return gLastScreenScaleTimes100.load() / 100.0;
}

// Parses a whole number attribute; nullopt when absent, false in *ok when
// present but not a number within the sane range.
std::optional<qint64> intAttribute(const QXmlStreamAttributes& attrs, const char* name, bool* ok) {
  const QString key = QString::fromLatin1(name);
  if (!attrs.hasAttribute(key)) return std::nullopt;
  bool parsed = false;
  const qint64 value = attrs.value(key).trimmed().toLongLong(&parsed);
  // The flag is cleared on bad input and otherwise left alone, so a caller can set it to true
  // once, read several attributes and test it at the end. An absent attribute does not touch it,
  // which keeps missing apart from malformed.
  if (!parsed || value < -kMaxCoordinate || value > kMaxCoordinate) {
    *ok = false;
    return std::nullopt;
  }
  return value;
}

}  // namespace

// One registered atlas. The fields from name to index are filled by addConfigFile before the
// object is shared and stay unchanged afterwards, so reading them needs no lock; the bitmap fields
// change later, under imageLock.
struct SlicesManager::Atlas {
  QString name;
  QString imagePath;
  QString image2xPath;  // "" when the atlas has no usable 2x bitmap
  QSize imageSize;      // of the 1x bitmap, read from its header
  QVector<SliceInfo> slices;
  // Slice name to position in slices; the two grow together, so a stored position is valid for
  // slices.at().
  QHash<QString, int> index;

  // The bitmaps are decoded when a slice is first cut from them: the
  // application registers every atlas at start but draws from few of them
  // for a long while, and decoding them all would hold its window up.
  QMutex imageLock;
  // Set on the first attempt whether or not it succeeds, so a broken file is read and logged once,
  // not at every draw.
  bool imageTried = false;
  QImage image;
  bool image2xTried = false;
  QImage image2x;

  // Holds imageLock through the decode, so threads asking together wait for one decode instead of
  // each doing their own. The returned QImage shares its pixels with the cached one until either
  // is modified.
  QImage bitmap1x() {
    QMutexLocker locker(&imageLock);
    if (!imageTried) {
      imageTried = true;
      QImageReader reader(imagePath);
      QImage decoded = reader.read();
      if (decoded.isNull()) {
        IM_Logger::share().error(QStringLiteral("Slices: cannot decode %1 (%2); atlas %3 draws nothing")
                                     .arg(imagePath, reader.errorString(), name));
      } else if (decoded.size() != imageSize) {
        // The slice rectangles were checked against the registered size; with other dimensions
        // they could reach outside the pixels or cut the wrong area, so the bitmap is dropped.
        IM_Logger::share().error(QStringLiteral("Slices: %1 changed size since it was registered; atlas %2 draws nothing")
                                     .arg(imagePath, name));
      } else {
        // QImageReader can set a ratio of 2 from an "@2x" file name, but in this bitmap one pixel
        // is one point.
        decoded.setDevicePixelRatio(1.0);
        image = decoded;
      }
    }
    return image;
  }

  // Same scheme as bitmap1x, but a failure is milder: the null image makes sliceNamed fall back to
  // the 1x bitmap. Check image2xPath before calling, since an empty path would be tried and logged
  // as a decode failure.
  QImage bitmap2x() {
    QMutexLocker locker(&imageLock);
    if (!image2xTried) {
      image2xTried = true;
      QImageReader reader(image2xPath);
      QImage decoded = reader.read();
      if (decoded.isNull()) {
        IM_Logger::share().error(QStringLiteral("Slices: cannot decode %1 (%2); using the 1x bitmap of atlas %3")
                                     .arg(image2xPath, reader.errorString(), name));
      } else if (decoded.size() != imageSize * 2) {
        IM_Logger::share().error(QStringLiteral("Slices: %1 is not twice the size of the 1x bitmap; ignored")
                                     .arg(image2xPath));
      } else {
        image2x = decoded;
      }
    }
    return image2x;
  }
};

SlicesManager* SlicesManager::defaultManager() {
  static SlicesManager manager;
  return &manager;
}

// Reads the file within a size limit, passes the bytes through XmlBounds, parses them, then swaps
// the result in. File errors, a bad root or an unusable 1x bitmap abandon the whole atlas; a bad
// slice or 2x bitmap costs just that item.
bool SlicesManager::addConfigFile(const QString& path) {
  IM_Logger& log = IM_Logger::share();
  if (path.isEmpty()) {
    log.error("Slices: no description file given; nothing registered");
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    log.error(QStringLiteral("Slices: cannot open %1: %2").arg(path, file.errorString()));
    return false;
  }
  if (file.size() > kMaxDescriptionBytes) {
    log.error(QStringLiteral("Slices: %1 is too large to be an atlas description").arg(path));
    return false;
  }
  const QByteArray data = file.readAll();
  file.close();

  const QFileInfo info(path);
  auto atlas = std::make_shared<Atlas>();
  // completeBaseName cuts at the last dot: "skin.dark.xml" gives "skin.dark", while ".xml" gives
  // an empty name and is refused.
  atlas->name = info.completeBaseName();
  if (atlas->name.isEmpty()) {
    log.error(QStringLiteral("Slices: %1 gives no atlas name").arg(path));
    return false;
  }
  // Relative bitmap names resolve against the description's folder, not the working directory.
  const QDir folder = info.absoluteDir();

  // A description may come with a skin someone handed us: a document shaped
  // to make the reader slow is refused before it is read.
  QString why;
  qint64 badLine = 0;
  if (!platform::XmlBounds::check(data, &why, &badLine)) {
    log.error(
        QStringLiteral("Slices: %1 is refused (line %2): %3").arg(path).arg(badLine).arg(why));
    return false;
  }

  QXmlStreamReader xml(data);
  bool sawRoot = false;
  QSize imageSize;
  // Number of open elements, the root being 1. Slices count only at depth 2, so one nested inside
  // an unknown element is ignored.
  int depth = 0;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 1) {
        if (xml.name() != QLatin1String("atlas")) {
          log.error(QStringLiteral("Slices: %1: the root element is <%2>, not <atlas>")
                        .arg(path, xml.name().toString()));
          return false;
        }
        sawRoot = true;
        const QXmlStreamAttributes attrs = xml.attributes();
        const QString image = attrs.value(QLatin1String("image")).toString().trimmed();
        if (image.isEmpty()) {
          log.error(QStringLiteral("Slices: %1 names no bitmap").arg(path));
          return false;
        }
        atlas->imagePath = folder.filePath(image);
        // Only the header now; the pixels are decoded on first use.
        QImageReader reader(atlas->imagePath);
        imageSize = reader.canRead() ? reader.size() : QSize();
        if (!imageSize.isValid() || imageSize.isEmpty()) {
          log.error(QStringLiteral("Slices: %1: cannot read the bitmap %2: %3")
                        .arg(path, atlas->imagePath, reader.errorString()));
          return false;
        }
        atlas->imageSize = imageSize;
        const QString image2x = attrs.value(QLatin1String("image2x")).toString().trimmed();
        if (!image2x.isEmpty()) {
          const QString p2 = folder.filePath(image2x);
          // Cutting simply doubles the slice coordinates, so a 100x50 bitmap needs a 2x one of
          // exactly 200x100.
          const QSize s2 = QImageReader(p2).size();
          if (!s2.isValid()) {
            log.error(QStringLiteral("Slices: %1: the 2x bitmap %2 cannot be read; only 1x is used").arg(path, p2));
          } else if (s2 != imageSize * 2) {
            log.error(QStringLiteral("Slices: %1: the 2x bitmap %2 is %3x%4, not twice %5x%6; only 1x is used")
                          .arg(path, p2)
                          .arg(s2.width())
                          .arg(s2.height())
                          .arg(imageSize.width())
                          .arg(imageSize.height()));
          } else {
            atlas->image2xPath = p2;
          }
        }
      } else if (depth == 2 && xml.name() == QLatin1String("slice")) {
        const QXmlStreamAttributes attrs = xml.attributes();
        const QString name = attrs.value(QLatin1String("name")).toString();
        const qint64 line = xml.lineNumber();
        // Each skip is followed by continue, which keeps depth right: the start was already
        // counted and the matching end element arrives on a later pass.
        auto skip = [&](const QString& why) {
          log.error(QStringLiteral("Slices: %1 line %2: slice \"%3\" skipped: %4").arg(path).arg(line).arg(name, why));
        };
        if (name.isEmpty()) {
          skip(QStringLiteral("it has no name"));
          continue;
        }
        bool ok = true;
        const auto x = intAttribute(attrs, "x", &ok);
        const auto y = intAttribute(attrs, "y", &ok);
        const auto w = intAttribute(attrs, "width", &ok);
        const auto h = intAttribute(attrs, "height", &ok);
        const auto cl = intAttribute(attrs, "capLeft", &ok);
        const auto cr = intAttribute(attrs, "capRight", &ok);
        const auto ct = intAttribute(attrs, "capTop", &ok);
        const auto cb = intAttribute(attrs, "capBottom", &ok);
        if (!ok) {
          skip(QStringLiteral("a number is not a whole number in range"));
          continue;
        }
        if (!x || !y || !w || !h) {
          skip(QStringLiteral("x, y, width and height are all needed"));
          continue;
        }
        // The sums are qint64 with both terms limited by intAttribute. In a bitmap 100 wide, x 20
        // with width 80 passes and x 21 with width 80 does not.
        if (*x < 0 || *y < 0 || *w <= 0 || *h <= 0 || *x + *w > imageSize.width() || *y + *h > imageSize.height()) {
          skip(QStringLiteral("the rectangle (%1, %2, %3, %4) is not inside the %5x%6 bitmap")
                   .arg(*x)
                   .arg(*y)
                   .arg(*w)
                   .arg(*h)
                   .arg(imageSize.width())
                   .arg(imageSize.height()));
          continue;
        }
        SliceInfo slice;
        slice.name = name;
        slice.atlas = atlas->name;
        slice.rect = QRect(int(*x), int(*y), int(*w), int(*h));
        // Tests presence, not value: an explicit zero counts as given, and caps left out beside it
        // become 0. QMargins takes left, top, right, bottom, which is not the order the attributes
        // are read in.
        slice.hasCaps = cl || cr || ct || cb;
        slice.caps = QMargins(int(cl.value_or(0)), int(ct.value_or(0)), int(cr.value_or(0)), int(cb.value_or(0)));
        // Caps may use up the slice: 40 and 40 fit a width of 80 and leave an empty centre.
        if (slice.caps.left() < 0 || slice.caps.right() < 0 || slice.caps.top() < 0 || slice.caps.bottom() < 0 ||
            slice.caps.left() + slice.caps.right() > *w || slice.caps.top() + slice.caps.bottom() > *h) {
          skip(QStringLiteral("its caps do not fit inside it"));
          continue;
        }
        // Tested last, so a skipped slice does not occupy its name and a later valid one can still
        // take it.
        if (atlas->index.contains(name)) {
          skip(QStringLiteral("the name is already used in this atlas"));
          continue;
        }
        atlas->index.insert(name, int(atlas->slices.size()));
        atlas->slices.push_back(slice);
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  // A parse error also ends the loop above, so this test has to come before publishing; the slices
  // collected so far go away with the local atlas.
  if (xml.hasError()) {
    log.error(QStringLiteral("Slices: %1 is not a well-formed description (line %2: %3)")
                  .arg(path)
                  .arg(xml.lineNumber())
                  .arg(xml.errorString()));
    return false;
  }
  if (!sawRoot) {
    log.error(QStringLiteral("Slices: %1 holds no <atlas> element").arg(path));
    return false;
  }

  // Locked only now, so lookups in other threads do not wait for file reading and parsing.
  QMutexLocker locker(&lock_);
  if (atlases_.count(atlas->name)) {
    // Taking the old entry out first keeps the name from being listed twice and moves the atlas to
    // the end of the order.
    order_.removeAll(atlas->name);
    log.info(QStringLiteral("Slices: atlas %1 registered again from %2").arg(atlas->name, path));
  }
  order_.append(atlas->name);
  atlases_[atlas->name] = atlas;
  return true;
}

QImage SlicesManager::sliceNamed(const QString& name, const QString& atlasName, qreal scale) const {
  std::shared_ptr<Atlas> atlas;
  {
    QMutexLocker locker(&lock_);
    const auto it = atlases_.find(atlasName);
    if (it == atlases_.end()) return QImage();
    // This copy keeps the atlas alive if another thread replaces or removes it during the cut.
    atlas = it->second;
  }
  // The atlas is immutable after registration except its lazily decoded 2x
  // bitmap, which guards itself; a later registration swaps the whole object.
  const auto found = atlas->index.constFind(name);
  if (found == atlas->index.constEnd()) return QImage();
  const SliceInfo& slice = atlas->slices.at(*found);

  // NaN needs its own test because it compares false with everything and would slip past scale <=
  // 0.
  if (scale <= 0 || std::isnan(scale)) scale = highestScreenScale();
  // The 2x bitmap is used from 1.5 upwards; 1.25 still gets the 1x one.
  if (scale >= 1.5 && !atlas->image2xPath.isEmpty()) {
    const QImage big = atlas->bitmap2x();
    if (!big.isNull()) {
      // A slice at (10, 0) of 80x24 points becomes pixels (20, 0) of 160x48; the ratio of 2 set
      // below brings its logical size back to 80x24.
      const QRect r(slice.rect.topLeft() * 2, slice.rect.size() * 2);
      QImage cut = big.copy(r);
      cut.setDevicePixelRatio(2.0);
      return cut;
    }
  }
  const QImage small = atlas->bitmap1x();
  if (small.isNull()) return QImage();
  QImage cut = small.copy(slice.rect);
  cut.setDevicePixelRatio(1.0);
  return cut;
}

// Answers with a copy, so the result stays valid after the atlas is replaced or removed.
std::optional<SliceInfo> SlicesManager::sliceInfo(const QString& name, const QString& atlasName) const {
  QMutexLocker locker(&lock_);
  const auto it = atlases_.find(atlasName);
  if (it == atlases_.end()) return std::nullopt;
  const auto found = it->second->index.constFind(name);
  if (found == it->second->index.constEnd()) return std::nullopt;
  return it->second->slices.at(*found);
}

bool SlicesManager::hasAtlas(const QString& atlas) const {
  QMutexLocker locker(&lock_);
  return atlases_.count(atlas) > 0;
}

QStringList SlicesManager::atlasNames() const {
  QMutexLocker locker(&lock_);
  return order_;
}

QStringList SlicesManager::sliceNames(const QString& atlasName) const {
  QMutexLocker locker(&lock_);
  QStringList names;
  const auto it = atlases_.find(atlasName);
  if (it == atlases_.end()) return names;
  names.reserve(it->second->slices.size());
  for (const SliceInfo& s : it->second->slices) names.append(s.name);
  return names;
}

// Images already handed out keep their own pixels, and a cut in progress finishes on the atlas it
// holds.
void SlicesManager::removeAllAtlases() {
  QMutexLocker locker(&lock_);
  atlases_.clear();
  order_.clear();
}
