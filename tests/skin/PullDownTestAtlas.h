#pragma once
// A tiny atlas of solid-colour slices, written to a temporary folder and
// registered with the slice registry, so that drawing tests do not depend
// on the generated art.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "SlicesManager.h"

namespace pulltest {

struct SolidSlice {
  QString name;
  QSize size;
  QColor color;
  QColor border = QColor();  // a 3-pixel frame of this colour when valid
};

// Writes "<atlas>.xml" and "<atlas>.png" (slices side by side, one row) to a
// temporary folder that lives as long as the process, and registers the
// atlas. Answers whether the registry took it.
inline bool registerSolidAtlas(const QString& atlas, const std::vector<SolidSlice>& slices) {
  static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  auto dir = std::make_unique<QTemporaryDir>();
  if (!dir->isValid()) return false;
  int width = 0, height = 1;
  for (const SolidSlice& s : slices) {
    width += s.size.width() + 1;
    height = std::max(height, s.size.height());
  }
  QImage image(std::max(width, 1), height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QString xml =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<atlas version=\"1\" image=\"%1.png\">\n")
          .arg(atlas);
  {
    QPainter p(&image);
    int x = 0;
    for (const SolidSlice& s : slices) {
      const QRect r(QPoint(x, 0), s.size);
      if (s.border.isValid()) {
        p.fillRect(r, s.border);
        p.fillRect(r.adjusted(3, 3, -3, -3), s.color);
      } else {
        p.fillRect(r, s.color);
      }
      xml += QStringLiteral("  <slice name=\"%1\" x=\"%2\" y=\"0\" width=\"%3\" height=\"%4\"/>\n")
                 .arg(s.name)
                 .arg(x)
                 .arg(s.size.width())
                 .arg(s.size.height());
      x += s.size.width() + 1;
    }
  }
  xml += QStringLiteral("</atlas>\n");
  const QString base = dir->path() + QLatin1Char('/') + atlas;
  if (!image.save(base + QStringLiteral(".png"))) return false;
  QFile f(base + QStringLiteral(".xml"));
  if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0) return false;
  f.close();
  const bool ok = SlicesManager::defaultManager()->addConfigFile(base + QStringLiteral(".xml"));
  dirs.push_back(std::move(dir));
  return ok;
}

// A colour compared loosely (drawing may blend edges).
inline bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace pulltest
