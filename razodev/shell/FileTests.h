#pragma once
// File-system tests, the time-code formatter, and the drawers that paint a
// stretchable image (3-part or 9-part) over a view's bounds while touching
// only what is visible.

#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstdint>

class QImage;
class QPainter;
class QPixmap;

// Whether the argument is a string naming an existing folder / an existing
// item that is not a folder. Any other argument (invalid, not a string) and
// an empty path answer false.
bool FolderExist(const QVariant& path);
bool FolderExist(const QString& path);
bool FolderExist(const char* path);
bool FileExist(const QVariant& path);
bool FileExist(const QString& path);
bool FileExist(const char* path);

// Whether the current user may write / read the item at path.
bool ItemWritable(const QString& path);
bool ItemReadable(const QString& path);

// "HH:MM:SS:FF" from milliseconds: hours (not limited to 24), minutes,
// seconds and frames, each at least two digits. A frame rate of 0 or less
// means 25; the frame length in milliseconds (1000 / fps) is at least 1.
// Negative times count as 0.
QString timeFormatEx(int64_t milliseconds, int32_t framesPerSecond);

// One piece of a stretchable image: the part of the image (source) and
// where it goes (target), numbered as drawn (0-8 for 9 parts, 0-2 for 3).
struct ImagePiece {
  int index = 0;
  QRectF source;
  QRectF target;
  friend bool operator==(const ImagePiece&, const ImagePiece&) = default;
};

// The pieces the 9-part drawer paints for an image of imageSize: the eight
// border pieces whole, the centre (index 4) only when it meets the visible
// rectangle (enlarged by 2), with its whole source going into the intersection.
QList<ImagePiece> image9PartPieces(const QSize& imageSize, const QRectF& visibleRect,
                                   const QRectF& viewBounds);

// The pieces the 3-part drawer paints: left, middle, right (horizontal) or
// first, middle, last along the height; each only when it meets the visible
// band, the middle's whole source into the intersection. Horizontal caps are
// narrowed to (width - 1) / 2 in narrow bounds.
QList<ImagePiece> image3PartPieces(const QSize& imageSize, const QRectF& visibleRect,
                                   const QRectF& viewBounds, bool horizontal);

// Paint those pieces (source-over, full opacity). A null image draws nothing;
// pieces with an empty source or target are skipped.
void drawImage9PartInVisibleRectOfViewBounds(QPainter& painter, const QImage& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds);
void drawImage9PartInVisibleRectOfViewBounds(QPainter& painter, const QPixmap& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds);
void drawImage3PartInVisibleRectOfViewBounds(QPainter& painter, const QImage& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds,
                                             bool horizontal);
void drawImage3PartInVisibleRectOfViewBounds(QPainter& painter, const QPixmap& image,
                                             const QRectF& visibleRect, const QRectF& viewBounds,
                                             bool horizontal);
