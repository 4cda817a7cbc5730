#pragma once
// A tiny atlas for the text cell, search field and pop-up tests, written to
// a temporary folder and registered with the slice registry: solid slices
// and one slice whose top half and bottom half differ, to see mirroring.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "SlicesManager.h"

namespace textcelltest {

inline const QString kAtlas = QStringLiteral("TextCellTestAtlas");
inline const QColor kRed(220, 20, 20), kBlue(20, 20, 220), kGreen(20, 200, 20);

// Slices: "red" 20x20, "green" 20x20, "halves" 20x20 (top red, bottom blue).
inline bool registerAtlas() {
  static bool done = [] {
    static QTemporaryDir dir;
    if (!dir.isValid()) return false;
    QImage image(62, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.fillRect(QRect(0, 0, 20, 20), kRed);
      p.fillRect(QRect(21, 0, 20, 20), kGreen);
      p.fillRect(QRect(42, 0, 20, 10), kRed);
      p.fillRect(QRect(42, 10, 20, 10), kBlue);
    }
    const QString base = dir.path() + QLatin1Char('/') + kAtlas;
    if (!image.save(base + QStringLiteral(".png"))) return false;
    QFile f(base + QStringLiteral(".xml"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<atlas version=\"1\" image=\"%1.png\">\n"
                           "  <slice name=\"red\" x=\"0\" y=\"0\" width=\"20\" height=\"20\"/>\n"
                           "  <slice name=\"green\" x=\"21\" y=\"0\" width=\"20\" height=\"20\"/>\n"
                           "  <slice name=\"halves\" x=\"42\" y=\"0\" width=\"20\" height=\"20\"/>\n"
                           "</atlas>\n")
                .arg(kAtlas)
                .toUtf8());
    f.close();
    return SlicesManager::defaultManager()->addConfigFile(base + QStringLiteral(".xml"));
  }();
  return done;
}

inline QImage canvas(int w, int h, const QColor& fill = Qt::white) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

inline QImage solid(int w, int h, const QColor& c) { return canvas(w, h, c); }

inline bool near(const QColor& a, const QColor& b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace textcelltest
