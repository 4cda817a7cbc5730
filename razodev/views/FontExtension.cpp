/*
 * Turns a font file's name and a size into a QFont through two process-wide caches: finished fonts
 * by name and size, and loaded faces by file path. Several sizes of one file therefore share a
 * single registration with Qt. customFontWithName does the work for the other font functions and
 * holds the lock from the first cache lookup to the last insert.
 */
#include "FontExtension.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRawFont>

#include "Bundle.h"
#include "IM_Logger.h"
#include "TextFieldFont.h"

namespace {

// A font file loaded into the process: its family and face.
struct LoadedFace {
  QString family;
  int weight = QFont::Normal;
  QFont::Style style = QFont::StyleNormal;
};

// Guards both caches. loadFace uses the face cache without locking, so it must be called with this
// held.
QMutex g_mutex;
QHash<QString, QFont>& fontCache() {
  static QHash<QString, QFont> cache;
  return cache;
}
QHash<QString, LoadedFace>& faceCache() {  // by file path
  static QHash<QString, LoadedFace> faces;
  return faces;
}

QString fontFilePath(const QString& name, const QString& type) {
  const QString inBundle = platform::Bundle::main().pathForResource(name, type);
  if (!inBundle.isEmpty()) return inBundle;
  const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
  const QString inSystem = systemNotoFontFolder() + QLatin1Char('/') + fileName;
  // isFile turns down a directory of that name as well as a missing path.
  if (QFileInfo(inSystem).isFile()) return inSystem;
  return QString();
}

// Loads the file's bytes into the process once; nullopt-like empty family
// when it cannot be read or is not a font.
LoadedFace loadFace(const QString& path) {
  auto it = faceCache().constFind(path);
  if (it != faceCache().constEnd()) return *it;
  LoadedFace face;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    // Qt returns -1 for data it cannot register, which leaves the list empty.
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) {
      face.family = families.first();
      // Opened only to read weight and style, so the size 12 has no effect on the font returned.
      // If this fails, the face keeps normal weight and upright style.
      const QRawFont raw(bytes, 12);
      if (raw.isValid()) {
        face.weight = raw.weight();
        face.style = raw.style();
      }
      // Only successes are stored; a file that failed is read again on the next request.
      faceCache().insert(path, face);
    }
  }
  return face;
}

}  // namespace

QString systemNotoFontFolder() { return QStringLiteral("/usr/share/fonts/truetype/noto"); }

QFont customFontOfSize(qreal size) {
  return customTTFFontWithName(QStringLiteral("NotoSans-Regular"), size);
}

QFont customBoldFontOfSize(qreal size) {
  return customTTFFontWithName(QStringLiteral("NotoSans-Bold"), size);
}

QFont customTTFFontWithName(const QString& name, qreal size) {
  return customFontWithName(name, QStringLiteral("ttf"), size);
}

QFont customFontWithName(const QString& name, const QString& type, qreal size) {
  // For example, "NotoSans-Bold" at 12.5 gives "NotoSans-Bold-12.5".
  const QString key = QStringLiteral("%1-%2").arg(name, QString::number(size));
  QMutexLocker lock(&g_mutex);
  auto cached = fontCache().constFind(key);
  if (cached != fontCache().constEnd()) return *cached;

  // Carries the requested size into the result and doubles as the fallback.
  QFont font = systemFontOfSize(size);

  const QString path = fontFilePath(name, type);
  const LoadedFace face = path.isEmpty() ? LoadedFace() : loadFace(path);
  if (face.family.isEmpty()) {
    IM_Logger::share().error(
        path.isEmpty()
            ? QStringLiteral("font file %1.%2 not found; using the application font")
                  .arg(name, type)
            : QStringLiteral("font file %1 could not be loaded; using the application font")
                  .arg(path));
    return font;  // not cached: a file that appears later is found then
  }
  // Regular and bold files can report the same family name, so weight and style are needed to pick
  // the right face.
  font.setFamilies({face.family});
  font.setWeight(QFont::Weight(face.weight));
  font.setStyle(face.style);
  fontCache().insert(key, font);
  return font;
}
