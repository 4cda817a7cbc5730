#pragma once
// A tiny hand-made atlas written by the tests themselves: a few plain
// coloured rectangles in a 1x bitmap and the same layout in other colours in
// a 2x bitmap, so a probe pixel tells which bitmap and which part was drawn.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

#include "TestSupport.h"

namespace slicetest {

// 1x colours
inline const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0), kGrey(128, 128, 128);
// 2x colours of the same parts
inline const QColor kDarkRed(128, 0, 0), kDarkGreen(0, 128, 0), kDarkBlue(0, 0, 128);

// Layout of the 1x bitmap (64 x 32):
//  "bar"   (0, 0, 12, 8): red 0..2, green 3..8, blue 9..11      (3-part, caps 3/3)
//  "box"   (16, 0, 9, 9): nine 3x3 cells, corners red/green/blue/yellow,
//                          edges and centre grey                  (caps 3 all round)
//  "tb"    (32, 0, 4, 8): top half red, bottom half blue          (no caps)
//  "half"  (40, 0, 8, 8): red at alpha 128
inline QImage paintAtlas(int scale, bool dark) {
  QImage img(64 * scale, 32 * scale, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.scale(scale, scale);
  const QColor r = dark ? kDarkRed : kRed, g = dark ? kDarkGreen : kGreen, b = dark ? kDarkBlue : kBlue;
  p.fillRect(QRect(0, 0, 3, 8), r);
  p.fillRect(QRect(3, 0, 6, 8), g);
  p.fillRect(QRect(9, 0, 3, 8), b);
  p.fillRect(QRect(16, 0, 9, 9), kGrey);
  p.fillRect(QRect(16, 0, 3, 3), r);
  p.fillRect(QRect(22, 0, 3, 3), g);
  p.fillRect(QRect(16, 6, 3, 3), b);
  p.fillRect(QRect(22, 6, 3, 3), kYellow);
  p.fillRect(QRect(32, 0, 4, 4), r);
  p.fillRect(QRect(32, 4, 4, 4), b);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRect(40, 0, 8, 8), QColor(255, 0, 0, 128));
  p.end();
  return img;
}

inline QString atlasXml(const QString& image, const QString& image2x) {
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<atlas version=\"1\" image=\"%1\"").arg(image);
  if (!image2x.isEmpty()) xml += QStringLiteral(" image2x=\"%1\"").arg(image2x);
  xml += QStringLiteral(
      ">\n"
      "  <slice name=\"bar\" x=\"0\" y=\"0\" width=\"12\" height=\"8\" capLeft=\"3\" capRight=\"3\"/>\n"
      "  <slice name=\"box\" x=\"16\" y=\"0\" width=\"9\" height=\"9\" capLeft=\"3\" capRight=\"3\" capTop=\"3\" "
      "capBottom=\"3\"/>\n"
      "  <slice name=\"tb\" x=\"32\" y=\"0\" width=\"4\" height=\"8\"/>\n"
      "  <slice name=\"half\" x=\"40\" y=\"0\" width=\"8\" height=\"8\"/>\n"
      "</atlas>\n");
  return xml;
}

// Writes <dir>/<name>.xml with both bitmaps (or only 1x) and answers the path.
inline QString writeAtlas(const QString& dir, const QString& name, bool with2x = true) {
  QDir().mkpath(dir);
  paintAtlas(1, false).save(dir + "/" + name + ".png");
  if (with2x) paintAtlas(2, true).save(dir + "/" + name + "@2x.png");
  const QString path = dir + "/" + name + ".xml";
  testsupport::writeFile(path, atlasXml(name + ".png", with2x ? name + "@2x.png" : QString()).toUtf8());
  return path;
}

inline QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

}  // namespace slicetest
