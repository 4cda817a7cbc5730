// effect-painter: paints the thumbnails of the effect presets.
//
//   effect-painter <VideoEffect.xml> <output folder> [ffmpeg program]
//       writes <output folder>/None.png (the scene as it is) and, for every
//       "PlugInfo" of the preset file, <output folder>/<ThumbFileName>: the
//       scene passed through the filter chain the conversion engine uses for
//       the preset's GUID (run by the ffmpeg program)
//
// The scene is our own drawing: sky, sun, hills, a house, a tree and a lake,
// with strong colours and edges so that every preset shows. Runs without a
// display (offscreen platform). Fails when a GUID names no engine preset or
// ffmpeg cannot run the chain.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>

#include "EngineRecords.h"
#include "FFmpegCommand.h"
#include "VuvavadorFunctions.h"

namespace {

// Twice the picture area of a browser cell (54 x 50 points).
constexpr int kWidth = 108;
constexpr int kHeight = 100;

QImage paintScene() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Sky.
  QLinearGradient sky(0, 0, 0, 62);
  sky.setColorAt(0, QColor(40, 120, 215));
  sky.setColorAt(1, QColor(170, 215, 250));
  p.fillRect(QRectF(0, 0, kWidth, 64), sky);
  // Sun with a warm halo.
  QRadialGradient halo(QPointF(84, 18), 18);
  halo.setColorAt(0, QColor(255, 236, 120));
  halo.setColorAt(0.55, QColor(255, 200, 40));
  halo.setColorAt(1, QColor(255, 200, 40, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(halo);
  p.drawEllipse(QPointF(84, 18), 18, 18);
  // A cloud.
  p.setBrush(QColor(250, 250, 252));
  p.drawEllipse(QRectF(12, 12, 22, 11));
  p.drawEllipse(QRectF(22, 7, 20, 14));
  p.drawEllipse(QRectF(34, 12, 18, 10));
  // Hills.
  QPainterPath far;
  far.moveTo(0, 60);
  far.cubicTo(25, 38, 50, 42, 70, 56);
  far.cubicTo(85, 46, 100, 44, kWidth, 52);
  far.lineTo(kWidth, kHeight);
  far.lineTo(0, kHeight);
  p.setBrush(QColor(70, 150, 70));
  p.drawPath(far);
  QPainterPath nearHill;
  nearHill.moveTo(0, 72);
  nearHill.cubicTo(30, 60, 70, 62, kWidth, 74);
  nearHill.lineTo(kWidth, kHeight);
  nearHill.lineTo(0, kHeight);
  p.setBrush(QColor(115, 190, 60));
  p.drawPath(nearHill);
  // Lake.
  QLinearGradient water(0, 80, 0, kHeight);
  water.setColorAt(0, QColor(30, 110, 190));
  water.setColorAt(1, QColor(15, 70, 140));
  p.setBrush(water);
  p.drawEllipse(QRectF(52, 80, 70, 30));
  p.setPen(QPen(QColor(200, 230, 255), 1));
  p.drawLine(QPointF(66, 88), QPointF(80, 88));
  p.drawLine(QPointF(74, 93), QPointF(94, 93));
  p.setPen(Qt::NoPen);
  // House: walls, red roof, door and window.
  p.setBrush(QColor(245, 225, 170));
  p.drawRect(QRectF(14, 58, 28, 22));
  QPainterPath roof;
  roof.moveTo(10, 59);
  roof.lineTo(28, 44);
  roof.lineTo(46, 59);
  roof.closeSubpath();
  p.setBrush(QColor(200, 40, 35));
  p.drawPath(roof);
  p.setBrush(QColor(110, 60, 30));
  p.drawRect(QRectF(31, 66, 7, 14));
  p.setBrush(QColor(120, 200, 255));
  p.setPen(QPen(QColor(255, 255, 255), 1));
  p.drawRect(QRectF(18, 63, 8, 7));
  p.setPen(Qt::NoPen);
  // Tree.
  p.setBrush(QColor(120, 80, 40));
  p.drawRect(QRectF(52, 60, 4, 16));
  p.setBrush(QColor(30, 110, 45));
  p.drawEllipse(QRectF(44, 42, 20, 22));
  p.setBrush(QColor(230, 60, 120));
  p.drawEllipse(QRectF(48, 48, 3, 3));
  p.drawEllipse(QRectF(57, 51, 3, 3));
  // Sailboat on the lake.
  p.setBrush(QColor(250, 250, 250));
  QPainterPath sail;
  sail.moveTo(90, 72);
  sail.lineTo(90, 87);
  sail.lineTo(101, 87);
  sail.closeSubpath();
  p.drawPath(sail);
  p.setBrush(QColor(230, 120, 20));
  p.drawRect(QRectF(86, 88, 18, 3));
  p.end();
  return image;
}

struct Entry {
  QString guid;
  QString thumb;
};

bool readEntries(const QString& path, QList<Entry>* entries) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "effect-painter: cannot read %s\n", qPrintable(path));
    return false;
  }
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement()) return false;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("PlugInfo")) {
      xml.skipCurrentElement();
      continue;
    }
    Entry entry;
    while (xml.readNextStartElement()) {
      if (xml.name() == QLatin1String("GUID"))
        entry.guid = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
      else if (xml.name() == QLatin1String("ThumbFileName"))
        entry.thumb = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
      else
        xml.skipCurrentElement();
    }
    if (!entry.guid.isEmpty() && !entry.thumb.isEmpty()) entries->append(entry);
  }
  if (xml.hasError()) {
    std::fprintf(stderr, "effect-painter: %s: %s\n", qPrintable(path),
                 qPrintable(xml.errorString()));
    return false;
  }
  return true;
}

bool saveImage(const QImage& image, const QString& path) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// Runs the chain over `input` and writes the PNG to `output` (through a
// temporary name beside it).
bool runChain(const QString& ffmpeg, const QString& input, const QString& chain,
              const QString& output) {
  const QString temporary = output + QStringLiteral(".part.png");
  QProcess process;
  process.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                         QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-vf"),
                         chain + QStringLiteral(",format=rgb24"), QStringLiteral("-frames:v"),
                         QStringLiteral("1"), temporary});
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    std::fprintf(stderr, "effect-painter: %s failed on \"%s\": %s\n", qPrintable(ffmpeg),
                 qPrintable(chain), process.readAllStandardError().constData());
    QFile::remove(temporary);
    return false;
  }
  QFile::remove(output);
  if (!QFile::rename(temporary, output)) {
    QFile::remove(temporary);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: effect-painter <VideoEffect.xml> <output folder> [ffmpeg]\n");
    return 2;
  }
  const QString folder = args.at(2);
  const QString ffmpeg = args.size() > 3 ? args.at(3) : QStringLiteral("ffmpeg");
  QList<Entry> entries;
  if (!readEntries(args.at(1), &entries)) return 1;
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "effect-painter: cannot make %s\n", qPrintable(folder));
    return 1;
  }
  const QImage scene = paintScene();
  if (!saveImage(scene, folder + QStringLiteral("/None.png"))) return 1;

  QTemporaryDir scratch;
  if (!scratch.isValid()) return 1;
  const QString input = scratch.filePath(QStringLiteral("scene.png"));
  if (!saveImage(scene, input)) return 1;
  for (const Entry& entry : entries) {
    // The chain the conversion engine builds for an effect record that
    // holds only this preset.
    tagEffectData effect{};
    effect.nVolume = 100;
    StringToWChar(entry.guid, effect.szEffectGUID);
    const QString chain = PictureEffectFilters(effect);
    if (chain.isEmpty()) {
      std::fprintf(stderr, "effect-painter: the engine knows no preset %s\n",
                   qPrintable(entry.guid));
      return 1;
    }
    if (!runChain(ffmpeg, input, chain, folder + QLatin1Char('/') + entry.thumb)) return 1;
  }
  return 0;
}
