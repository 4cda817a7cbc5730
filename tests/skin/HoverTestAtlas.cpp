/*
 * Paints solid-colour slices side by side into one image, writes it as a PNG with an XML
 * description naming each slice's rectangle, and registers the result with SlicesManager.
 * hoverAtlas does this on its first call and afterwards returns the stored name, while near
 * compares rendered pixels with the slice colours.
 */
#include "HoverTestAtlas.h"

#include "SlicesManager.h"
#include "TestSupport.h"
#include "UIManager.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

namespace hovertest {

QString writeAtlas(const QString& dir, const QString& atlas, const std::vector<SolidSlice>& slices) {
  // Height starts at 1 and the width is clamped below, so an empty list still gives a 1 x 1 image;
  // a zero-sized QImage is null and cannot be saved.
  int width = 0, height = 1;
  for (const SolidSlice& s : slices) {
    width += s.width;
    height = std::max(height, s.height);
  }
  QImage image(std::max(width, 1), height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<atlas version=\"1\" image=\"" +
                   atlas.toUtf8() + ".png\">\n";
  QPainter painter(&image);
  // Running left edge, advanced by each width: the slices of hoverAtlas start at 0, 40, 80, 120,
  // 160, 176, 192 and 208, in an image 224 x 20.
  int x = 0;
  for (const SolidSlice& s : slices) {
    painter.fillRect(QRect(x, 0, s.width, s.height), s.color);
    xml += QStringLiteral("  <slice name=\"%1\" x=\"%2\" y=\"0\" width=\"%3\" height=\"%4\"/>\n")
               .arg(s.name)
               .arg(x)
               .arg(s.width)
               .arg(s.height)
               .toUtf8();
    x += s.width;
  }
  painter.end();
  xml += "</atlas>\n";
  const QString png = dir + QLatin1Char('/') + atlas + QStringLiteral(".png");
  const QString path = dir + QLatin1Char('/') + atlas + QStringLiteral(".xml");
  if (!image.save(png, "PNG")) return QString();
  if (!testsupport::writeFile(path, xml)) return QString();
  return path;
}

QString hoverAtlas() {
  static const QString name = [] {
    // The application's own atlases first, so a later first use of the
    // skin registry cannot replace ours.
    UIManager::ensureRegistered();
    // Static, so the folder and its files last until the process exits instead of vanishing when
    // this initialiser returns.
    static QTemporaryDir dir;
    const QString path = writeAtlas(dir.path(), QStringLiteral("HoverTest"),
                                    {{QStringLiteral("n"), kNormal, 40, 20},
                                     {QStringLiteral("h"), kHover, 40, 20},
                                     {QStringLiteral("d"), kDown, 40, 20},
                                     {QStringLiteral("x"), kDisabled, 40, 20},
                                     {QStringLiteral("icon"), kIcon, 16, 16},
                                     {QStringLiteral("iconH"), kIconHover, 16, 16},
                                     {QStringLiteral("iconD"), kIconDown, 16, 16},
                                     {QStringLiteral("iconX"), kIconDisabled, 16, 16}});
    if (path.isEmpty() || !SlicesManager::defaultManager()->addConfigFile(path)) std::abort();
    return QStringLiteral("HoverTest");
  }();
  return name;
}

// Alpha is not compared.
bool near(const QColor& a, const QColor& b, int tol) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

}  // namespace hovertest
