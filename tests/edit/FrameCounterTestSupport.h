#pragma once
// A clip whose pictures carry their own number, and reading that number back
// from a picture as a preview shows it (scaled, with black bars around it).
//
// Each picture of the clip is split into ten columns, one per bit of its
// number (bit 0 at the left): in the upper half a set bit is white and a
// clear one dark grey, in the lower half the other way round. Nothing of it
// is black, so the bars around a shown picture tell where it lies, and the
// two halves check each other: a picture caught between two (blended) or
// not drawn yet reads as no number at all.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "MediaFixtures.h"

namespace framecounter {

constexpr int kFps = 25;
constexpr int kFrameMs = 1000 / kFps;
constexpr int kBits = 10;

// A 12 s 320x180 H.264/AAC clip at 25 fps (a key picture every second)
// whose picture n shows the number n; picture n starts at n x 40 ms.
inline QString clip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("frame-counter-12s-320x180.mp4"),
      {"-f",
       "lavfi",
       "-i",
       "color=c=black:s=320x180:r=25:d=12,format=yuv420p,"
       "geq=lum='if(lt(Y,H/2),if(bitand(N,pow(2,floor(X*10/W))),235,80),"
       "if(bitand(N,pow(2,floor(X*10/W))),80,235))':cb=128:cr=128",
       "-f",
       "lavfi",
       "-i",
       "sine=frequency=440:sample_rate=44100:duration=12",
       "-ac",
       "2",
       "-c:v",
       "libx264",
       "-preset",
       "ultrafast",
       "-g",
       "25",
       "-pix_fmt",
       "yuv420p",
       "-c:a",
       "aac",
       "-shortest"});
}

namespace detail {

inline int grey(const QImage& image, int x, int y) {
  const QRgb c = image.pixel(x, y);
  return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

// Mean grey of a 3x3 patch.
inline int patch(const QImage& image, int x, int y) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) sum += grey(image, x + dx, y + dy);
  return sum / 9;
}

// Where the picture lies in `image`: the bounds of what is not black.
inline QRect pictureRect(const QImage& image) {
  constexpr int kBlack = 30;
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (grey(image, x, y) > kBlack) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < left || bottom < top) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace detail

// The number of the picture `image` shows; -1 when it shows none (no
// picture, black, a blend of two).
inline int frameNumber(const QImage& shown) {
  if (shown.isNull()) return -1;
  const QImage image = shown.convertToFormat(QImage::Format_RGB32);
  const QRect r = detail::pictureRect(image);
  if (r.width() < 4 * kBits || r.height() < 16) return -1;
  // White reads near 255, dark grey near 75: the middle is the threshold.
  constexpr int kThreshold = 165;
  constexpr int kMargin = 40;  // a value this near the threshold is a blend
  int n = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int x = r.left() + int((bit + 0.5) * r.width() / kBits);
    const int upper = detail::patch(image, x, r.top() + r.height() / 4);
    const int lower = detail::patch(image, x, r.top() + r.height() * 3 / 4);
    if (std::abs(upper - kThreshold) < kMargin || std::abs(lower - kThreshold) < kMargin) return -1;
    const bool set = upper > kThreshold;
    if (set == (lower > kThreshold)) return -1;  // the halves disagree
    if (set) n |= 1 << bit;
  }
  return n;
}

// The picture on show at `ms` on the clip's own time line.
constexpr int frameAtMs(qint64 ms) { return int(ms / kFrameMs); }

}  // namespace framecounter
