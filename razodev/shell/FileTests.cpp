/*
 * Tests paths for existence and access, formats times, and draws stretchable images cut into nine
 * or three parts. The image drawers share one path: the image's logical size goes to a layout
 * function that pairs source and target rectangles in points, inPixels() scales the sources to the
 * image's pixels, and drawPieces() paints the pairs in order. The middle part stretches over what
 * the caps leave of the view.
 */
#include "FileTests.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include <unistd.h>

namespace {

QString stringArgument(const QVariant& value) {
  // toString() would also convert numbers and other types; the type test turns those into an empty
  // string, which the path tests answer with false.
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool itemAccessible(const QString& path, int mode) {
  if (path.isEmpty()) return false;
  return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

QString twoDigits(int64_t value) {
  // Pads below 10 and leaves longer numbers whole: 7 gives "07", 123 gives "123".
  return value > 9 ? QString::number(value) : QStringLiteral("0") + QString::number(value);
}

// Integer part of a coordinate, as the drawers take them.
double whole(double v) { return static_cast<double>(static_cast<long long>(v)); }

// The enlarged visible rectangle: integer parts, width and height + 2.
QRectF enlargedVisible(const QRectF& visible) {
  // The extra 2 makes up for the fractions cut off at the far edge: x 10.6 with width 20.8 ends at
  // 31.4, and the result runs from 10 to 32.
  return QRectF(whole(visible.x()), whole(visible.y()), whole(visible.width()) + 2,
                whole(visible.height()) + 2);
}

// NSIntersectsRect: empty rectangles meet nothing.
bool meets(const QRectF& a, const QRectF& b) {
  // QRectF::intersects() normalises negative sizes, so they are ruled out first: the middle of a
  // view narrower than its two caps has a negative width and must meet nothing.
  return a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0 && a.intersects(b);
}

// Sizes of one corner (cw, ch) and of the middle (mw, mh) of a sliced image.
struct Caps {
  int cw, ch, mw, mh;
};

Caps capsOf(const QSize& size) {
  Caps c;
  // Truncation leaves a middle of 1 or 2 for any size from 1 up: width 21 gives caps of 10 and a
  // middle of 1, width 20 gives caps of 9 (from 9.5) and a middle of 2.
  c.cw = static_cast<int>((size.width() - 1) * 0.5);
  c.ch = static_cast<int>((size.height() - 1) * 0.5);
  c.mw = size.width() - 2 * c.cw;
  c.mh = size.height() - 2 * c.ch;
  return c;
}

template <typename Image>
void drawPieces(QPainter& painter, const Image& image, const QList<ImagePiece>& pieces) {
  if (image.isNull()) return;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1.0);
  for (const ImagePiece& piece : pieces) {
    // isEmpty() is true for negative sizes too, so zero-width caps and a middle squeezed below
    // zero are both skipped.
    if (piece.source.isEmpty() || piece.target.isEmpty()) continue;
    painter.drawImage(piece.target, image, piece.source);
  }
  painter.restore();
}

// QPainter::drawImage() does not take a QPixmap, so pixmaps need this form with drawPixmap().
template <>
void drawPieces<QPixmap>(QPainter& painter, const QPixmap& image, const QList<ImagePiece>& pieces) {
  if (image.isNull()) return;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1.0);
  for (const ImagePiece& piece : pieces) {
    if (piece.source.isEmpty() || piece.target.isEmpty()) continue;
    painter.drawPixmap(piece.target, image, piece.source);
  }
  painter.restore();
}

}  // namespace

bool FolderExist(const QVariant& path) { return FolderExist(stringArgument(path)); }

bool FolderExist(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.exists() && info.isDir();
}

bool FolderExist(const char* path) { return path && FolderExist(QString::fromUtf8(path)); }

bool FileExist(const QVariant& path) { return FileExist(stringArgument(path)); }

bool FileExist(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // Anything that exists and is no folder counts, devices and sockets included. Links are
  // followed, so a dangling one gives false.
  return info.exists() && !info.isDir();
}

bool FileExist(const char* path) { return path && FileExist(QString::fromUtf8(path)); }

bool ItemWritable(const QString& path) { return itemAccessible(path, W_OK); }

bool ItemReadable(const QString& path) { return itemAccessible(path, R_OK); }

QString timeFormatEx(int64_t milliseconds, int32_t framesPerSecond) {
  const int64_t ms = std::max<int64_t>(milliseconds, 0);
  const int64_t fps = framesPerSecond > 0 ? framesPerSecond : 25;
  // Above 1000 frames per second 1000 / fps is 0; the minimum of 1 ms keeps the division below
  // valid.
  const int64_t frameLength = std::max<int64_t>(1000 / fps, 1);
  const int64_t hours = ms / 3600000;
  const int64_t minutes = (ms - hours * 3600000) / 60000;
  const int64_t seconds = (ms - hours * 3600000 - minutes * 60000) / 1000;
  // 3723480 ms at 25 frames per second: 1 hour, 2 minutes and 3 seconds, then 480 / 40 = 12
  // frames, giving "01:02:03:12".
  const int64_t frames = (ms % 1000) / frameLength;
  return QStringLiteral("%1:%2:%3:%4")
      .arg(twoDigits(hours), twoDigits(minutes), twoDigits(seconds), twoDigits(frames));
}

QList<ImagePiece> image9PartPieces(const QSize& imageSize, const QRectF& visibleRect,
                                   const QRectF& viewBounds) {
  const Caps c = capsOf(imageSize);
  const double bx = viewBounds.x(), by = viewBounds.y();
  const int bw = static_cast<int>(viewBounds.width());
  const int bh = static_cast<int>(viewBounds.height());
  // A view 100 wide with caps of 10 leaves 80. A view smaller than its two caps makes this
  // negative, and drawPieces() passes over the pieces that use it.
  const int W = bw - 2 * c.cw;
  const int H = bh - 2 * c.ch;
  const QRectF visible = enlargedVisible(visibleRect);

  const int tx[3] = {0, c.cw, c.cw + W}, tw[3] = {c.cw, W, c.cw};
  const int ty[3] = {0, c.ch, c.ch + H}, th[3] = {c.ch, H, c.ch};
  const int sx[3] = {0, c.cw, c.cw + c.mw}, sw[3] = {c.cw, c.mw, c.cw};
  const int sy[3] = {0, c.ch, c.ch + c.mh}, sh[3] = {c.ch, c.mh, c.ch};

  QList<ImagePiece> pieces;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      ImagePiece piece;
      piece.index = row * 3 + col;
      piece.source = QRectF(sx[col], sy[row], sw[col], sh[row]);
      piece.target = QRectF(bx + tx[col], by + ty[row], tw[col], th[row]);
      // Index 4 is the centre, the one piece clipped to the visible rectangle; its source stays
      // whole. The other eight are returned even when out of sight.
      if (piece.index == 4) {
        if (!meets(piece.target, visible)) continue;
        piece.target = piece.target.intersected(visible);
      }
      pieces.append(piece);
    }
  }
  return pieces;
}

QList<ImagePiece> image3PartPieces(const QSize& imageSize, const QRectF& visibleRect,
                                   const QRectF& viewBounds, bool horizontal) {
  const Caps c = capsOf(imageSize);
  const double bx = viewBounds.x(), by = viewBounds.y();
  const int bw = static_cast<int>(viewBounds.width());
  const int bh = static_cast<int>(viewBounds.height());
  const QRectF visible = enlargedVisible(visibleRect);

  QRectF band;
  QRectF targets[3];
  QRectF sources[3];
  if (horizontal) {
    band = QRectF(visible.x(), 0, visible.width(), bh);
    // A narrow view shrinks the end caps so that they don't overlap: with c.cw = 10 and bw = 15
    // the cap is 7 and the middle 1. The sources keep their full width and are squeezed.
    const int cap = std::min(c.cw, (bw - 1) / 2);
    const int W = bw - 2 * cap;
    targets[0] = QRectF(0, 0, cap, bh);
    targets[1] = QRectF(cap, 0, W, bh);
    targets[2] = QRectF(cap + W, 0, cap, bh);
    sources[0] = QRectF(0, 0, c.cw, bh);
    sources[1] = QRectF(c.cw, 0, c.mw, bh);
    sources[2] = QRectF(c.cw + c.mw, 0, c.cw, bh);
  } else {
    band = QRectF(0, visible.y(), bw, visible.height());
    const int H = bh - 2 * c.ch;
    targets[0] = QRectF(0, 0, bw, c.ch);
    targets[1] = QRectF(0, c.ch, bw, H);
    targets[2] = QRectF(0, c.ch + H, bw, c.ch);
    sources[0] = QRectF(0, 0, bw, c.ch);
    sources[1] = QRectF(0, c.ch, bw, c.mh);
    sources[2] = QRectF(0, c.ch + c.mh, bw, c.ch);
  }

  QList<ImagePiece> pieces;
  for (int i = 0; i < 3; ++i) {
    const QRectF target = targets[i].translated(bx, by);
    if (!meets(target, band)) continue;
    // The ends stay whole once they touch the band, while the middle is trimmed to it. Skipped
    // pieces leave gaps in the numbering, so the index, not the list position, tells which part
    // this is.
    pieces.append(ImagePiece{i, sources[i], i == 1 ? target.intersected(band) : target});
  }
  return pieces;
}

namespace {

// The pieces are laid out in the image's own points (a 2x slice is as wide as
// its 1x self) and cut from its pixels.
QSize logicalSize(const QImage& image) { return image.deviceIndependentSize().toSize(); }
// toSize() rounds: a pixmap 41 pixels wide at ratio 2 measures 20.5 points and is laid out as 21.
QSize logicalSize(const QPixmap& image) { return image.deviceIndependentSize().toSize(); }

QList<ImagePiece> inPixels(QList<ImagePiece> pieces, qreal ratio) {
  // The targets stay in points, which the painter expects. At ratio 2 a source at (10, 0) sized 1
  // by 20 becomes (20, 0) sized 2 by 40.
  if (ratio == 1.0) return pieces;
  for (ImagePiece& piece : pieces)
    piece.source = QRectF(piece.source.topLeft() * ratio, piece.source.size() * ratio);
  return pieces;
}

}  // namespace

void drawImage9PartInVisibleRectOfViewBounds(QPainter& painter, const QImage& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds) {
  if (image.isNull()) return;
  drawPieces(painter, image,
             inPixels(image9PartPieces(logicalSize(image), visibleRect, viewBounds),
                      image.devicePixelRatio()));
}

void drawImage9PartInVisibleRectOfViewBounds(QPainter& painter, const QPixmap& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds) {
  if (image.isNull()) return;
  drawPieces(painter, image,
             inPixels(image9PartPieces(logicalSize(image), visibleRect, viewBounds),
                      image.devicePixelRatio()));
}

void drawImage3PartInVisibleRectOfViewBounds(QPainter& painter, const QImage& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds,
                                             bool horizontal) {
  if (image.isNull()) return;
  // The layout comes first, in points, and the scaling second; laid out from its pixel size, a 2x
  // image would get caps twice as wide.
  drawPieces(painter, image,
             inPixels(image3PartPieces(logicalSize(image), visibleRect, viewBounds, horizontal),
                      image.devicePixelRatio()));
}

void drawImage3PartInVisibleRectOfViewBounds(QPainter& painter, const QPixmap& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds,
                                             bool horizontal) {
  if (image.isNull()) return;
  drawPieces(painter, image,
             inPixels(image3PartPieces(logicalSize(image), visibleRect, viewBounds, horizontal),
                      image.devicePixelRatio()));
}
