// icon-painter: paints the application icon.
//
//   icon-painter <output folder>
//       writes AppIcon-<size>.png for every size of the icon theme the
//       application installs into, and AppIcon.svg (the same drawing)
//
// Runs without a display (offscreen platform). The drawing is defined once,
// in a 256-point square, and both the pictures and the SVG come from it.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

// The drawing, in a 256 x 256 square.
constexpr qreal kCorner = 52;
const QRectF kTile(16, 16, 224, 224);
const QColor kTileTop(38, 166, 255);
const QColor kTileBottom(9, 110, 230);
const QPointF kCentre(128, 128);
constexpr qreal kRingRadius = 72;
constexpr qreal kRingWidth = 14;
const QColor kAccent(255, 113, 0);
// The accent arc runs clockwise from 12 o'clock.
constexpr qreal kArcStartDegrees = -90;  // clockwise from 3 o'clock, y down
constexpr qreal kArcSweepDegrees = 100;
const QPointF kPlay[] = {{112, 90}, {112, 166}, {174, 128}};

QPointF onRing(qreal degrees) {
  const qreal a = qDegreesToRadians(degrees);
  return kCentre + QPointF(kRingRadius * std::cos(a), kRingRadius * std::sin(a));
}

void paint(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient tile(kTile.topLeft(), kTile.bottomLeft());
  tile.setColorAt(0, kTileTop);
  tile.setColorAt(1, kTileBottom);
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(kTile, kCorner, kCorner);

  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, kRingWidth));
  p.drawEllipse(kCentre, kRingRadius, kRingRadius);

  QPainterPath arc(onRing(kArcStartDegrees));
  const QRectF ring(kCentre.x() - kRingRadius, kCentre.y() - kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
  // Qt counts angles the other way round.
  arc.arcTo(ring, -kArcStartDegrees, -kArcSweepDegrees);
  p.setPen(QPen(kAccent, kRingWidth, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(arc);

  p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPolygon(kPlay, 3);
}

QByteArray svg() {
  const QPointF a0 = onRing(kArcStartDegrees);
  const QPointF a1 = onRing(kArcStartDegrees + kArcSweepDegrees);
  auto n = [](qreal v) { return QByteArray::number(v, 'f', 2); };
  auto hex = [](const QColor& c) { return c.name().toLatin1(); };
  QByteArray out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  out += "  <defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
  out += "<stop offset=\"0\" stop-color=\"" + hex(kTileTop) + "\"/>";
  out += "<stop offset=\"1\" stop-color=\"" + hex(kTileBottom) + "\"/></linearGradient></defs>\n";
  out += "  <rect x=\"" + n(kTile.x()) + "\" y=\"" + n(kTile.y()) + "\" width=\"" + n(kTile.width()) +
         "\" height=\"" + n(kTile.height()) + "\" rx=\"" + n(kCorner) + "\" fill=\"url(#tile)\"/>\n";
  out += "  <circle cx=\"" + n(kCentre.x()) + "\" cy=\"" + n(kCentre.y()) + "\" r=\"" + n(kRingRadius) +
         "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"" + n(kRingWidth) + "\"/>\n";
  out += "  <path d=\"M " + n(a0.x()) + " " + n(a0.y()) + " A " + n(kRingRadius) + " " + n(kRingRadius) + " 0 " +
         (kArcSweepDegrees > 180 ? "1" : "0") + " 1 " + n(a1.x()) + " " + n(a1.y()) +
         "\" fill=\"none\" stroke=\"" + hex(kAccent) + "\" stroke-width=\"" + n(kRingWidth) +
         "\" stroke-linecap=\"round\"/>\n";
  out += "  <polygon points=\"";
  for (const QPointF& pt : kPlay) out += n(pt.x()) + "," + n(pt.y()) + " ";
  out.chop(1);
  out += "\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"6\" stroke-linejoin=\"round\"/>\n";
  out += "</svg>\n";
  return out;
}

bool save(const QString& path, const QByteArray& data) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
    std::fprintf(stderr, "icon-painter: cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon-painter <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "icon-painter: cannot create %s\n", argv[1]);
    return 1;
  }
  for (int size : kSizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.scale(size / 256.0, size / 256.0);
      paint(p);
    }
    QSaveFile f(out.filePath(QStringLiteral("AppIcon-%1.png").arg(size)));
    if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "PNG") || !f.commit()) {
      std::fprintf(stderr, "icon-painter: cannot write %s\n", qPrintable(f.fileName()));
      return 1;
    }
  }
  return save(out.filePath(QStringLiteral("AppIcon.svg")), svg()) ? 0 : 1;
}
