/*
 * Finds a named picture in the bundle and caches it under its name and the wanted density, failed
 * lookups included. The lock covers the cache but not the decoding, so two threads may load the
 * same picture at once and the later insert wins.
 */
#include "ImageNamed.h"

#include "Bundle.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QScreen>

namespace platform {

namespace {

QMutex g_lock;
QHash<QString, QImage> g_cache;  // key: "<scale>|<name>"; null images cached too

qreal applicationScale() {
  qreal scale = 1;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    for (const QScreen* screen : QGuiApplication::screens()) scale = std::max(scale, screen->devicePixelRatio());
  return scale;
}

QImage load(const QString& name, bool twice) {
  const Bundle& bundle = Bundle::main();
  const QString suffix = QFileInfo(name).suffix();
  // For "photo.jpg" the suffix is "jpg", and 9 - 3 - 1 = 5 characters leave "photo"; the 2x file
  // is then "photo@2x" of type "jpg".
  const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
  const QString type = suffix.isEmpty() ? QStringLiteral("png") : suffix;
  if (twice) {
    const QString path2x = bundle.pathForResource(base + QStringLiteral("@2x"), type);
    if (!path2x.isEmpty()) {
      QImage image(path2x);
      if (!image.isNull()) {
        image.setDevicePixelRatio(2);
        return image;
      }
    }
  }
  const QString path = bundle.pathForResource(base, type);
  return path.isEmpty() ? QImage() : QImage(path);
}

}  // namespace

QImage imageNamed(const QString& name, qreal scale) {
  if (name.isEmpty()) return QImage();
  // A scale of 1.25 takes the 1x file, 1.5 or 3 the 2x one; zero or less asks the screens.
  const bool twice = (scale > 0 ? scale : applicationScale()) >= 1.5;
  const QString key = (twice ? QStringLiteral("2|") : QStringLiteral("1|")) + name;
  {
    QMutexLocker l(&g_lock);
    const auto it = g_cache.constFind(key);
    if (it != g_cache.constEnd()) return *it;
  }
  const QImage image = load(name, twice);
  QMutexLocker l(&g_lock);
  g_cache.insert(key, image);
  return image;
}

void clearImageNamedCache() {
  QMutexLocker l(&g_lock);
  g_cache.clear();
}

}  // namespace platform
