/*
 * Checks path tests, the time code text and the cutting of an image into three or nine parts that
 * stretch to fill a rectangle. The path tests use real files in the test's home folder. The
 * geometry tests compare lists of ImagePiece, each with an index, a source rectangle in the image
 * and a target rectangle in the view. The last test paints small images and reads single pixels
 * back, so it shows the same layout rules at work in the drawing functions.
 */
#include "FileTests.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <unistd.h>

namespace {
QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The order of the list is kept, so comparing the result also checks the order in which pieces are
// returned.
std::vector<int> indexes(const QList<ImagePiece>& pieces) {
  std::vector<int> out;
  for (const ImagePiece& p : pieces) out.push_back(p.index);
  return out;
}

// The pointer leads into the caller's list and holds only while that list lives unchanged. It is
// null when no piece has the index, so check that before using it.
const ImagePiece* pieceAt(const QList<ImagePiece>& pieces, int index) {
  for (const ImagePiece& p : pieces)
    if (p.index == index) return &p;
  return nullptr;
}
}  // namespace

TEST(FileTests, FolderAndFileExistence) {
  const QString dir = testsupport::homeDir() + "/folder";
  const QString file = testsupport::homeDir() + "/file.txt";
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(testsupport::writeFile(file, "x"));
  const QString missing = testsupport::homeDir() + "/missing";

  EXPECT_TRUE(FolderExist(dir));
  EXPECT_FALSE(FolderExist(file));
  EXPECT_FALSE(FolderExist(missing));
  EXPECT_TRUE(FileExist(file));
  EXPECT_FALSE(FileExist(dir));
  EXPECT_FALSE(FileExist(missing));

  // Only strings name paths: no value, numbers, lists and null pointers answer false.
  EXPECT_TRUE(FolderExist(QVariant(dir)));
  EXPECT_TRUE(FileExist(QVariant(file)));
  // The list and the byte array both name an existing folder and still answer false: the type of
  // the value decides, not its content.
  for (const QVariant& notString : {QVariant(), QVariant(42), QVariant(QStringList{dir}), QVariant(dir.toUtf8())}) {
    EXPECT_FALSE(FolderExist(notString));
    EXPECT_FALSE(FileExist(notString));
  }
  // The cast selects the form that takes a C string.
  EXPECT_FALSE(FolderExist(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(FileExist(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(FolderExist(QString()));
  EXPECT_FALSE(FileExist(""));
}

TEST(FileTests, ReadableAndWritable) {
  const QString file = testsupport::homeDir() + "/rw.txt";
  ASSERT_TRUE(testsupport::writeFile(file, "x"));
  EXPECT_TRUE(ItemReadable(file));
  EXPECT_TRUE(ItemWritable(file));
  EXPECT_TRUE(ItemWritable(testsupport::homeDir()));
  EXPECT_FALSE(ItemReadable(testsupport::homeDir() + "/missing"));
  // The home folder is writable, so a file could be created here, but a missing item does not
  // count as writable.
  EXPECT_FALSE(ItemWritable(testsupport::homeDir() + "/missing"));
  EXPECT_FALSE(ItemReadable(""));
  if (::geteuid() != 0) {  // root may write anything
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    EXPECT_FALSE(ItemWritable(file));
    EXPECT_TRUE(ItemReadable(file));
    // Now only writing is allowed, which shows that reading is judged by its own permission.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    EXPECT_FALSE(ItemReadable(file));
  }
}

TEST(FileTests, TimeFormatEx) {
  // The last field counts whole frames within the second, using an integer frame length. For
  // 3723040 ms at 25 frames per second, 1 h, 2 min and 3 s leave 40 ms; a frame lasts 1000 / 25 =
  // 40 ms, so the field is 01. Because the division rounds down, the field can reach the rate
  // itself, as the case with 30 shows.
  const struct {
    int64_t ms;
    int32_t fps;
    const char* text;
  } cases[] = {
      {0, 25, "00:00:00:00"},
      {3723040, 25, "01:02:03:01"},
      {3723040, 0, "01:02:03:01"},        // 0 means 25
      {40, -10, "00:00:00:01"},           // so does a negative rate
      {999, 30, "00:00:00:30"},           // 1000 / 30 = 33, 999 / 33 = 30
      {59999, 25, "00:00:59:24"},
      {360000000, 25, "100:00:00:00"},    // hours are not limited to 24
      {86399999, 25, "23:59:59:24"},
      {1000, 2000, "00:00:01:00"},        // a frame length below 1 ms counts as 1 ms
      {999, 5000, "00:00:00:999"},
      {5, 1001, "00:00:00:05"},
      {-5000, 25, "00:00:00:00"},         // negative times count as 0
      {10LL * 3600000 + 9 * 60000 + 10000 + 400, 25, "10:09:10:10"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeFormatEx(c.ms, c.fps), c.text) << c.ms << " @ " << c.fps;
}

TEST(FileTests, NinePartGeometry) {
  // 21 x 21 image: caps 10, middle 1.
  const QRectF bounds(5, 7, 100, 60);
  // Indexes run row by row from the top left, with 4 as the centre. Corners keep their size of 10,
  // so the centre gets 100 - 20 = 80 by 60 - 20 = 40. The right column starts at 5 + 100 - 10 = 95
  // and the bottom row at 7 + 60 - 10 = 57.
  const QList<ImagePiece> all = image9PartPieces(QSize(21, 21), QRectF(0, 0, 120, 80), bounds);
  ASSERT_EQ(indexes(all), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(all[0], (ImagePiece{0, QRectF(0, 0, 10, 10), QRectF(5, 7, 10, 10)}));
  EXPECT_EQ(all[1], (ImagePiece{1, QRectF(10, 0, 1, 10), QRectF(15, 7, 80, 10)}));
  EXPECT_EQ(all[2], (ImagePiece{2, QRectF(11, 0, 10, 10), QRectF(95, 7, 10, 10)}));
  EXPECT_EQ(all[3], (ImagePiece{3, QRectF(0, 10, 10, 1), QRectF(5, 17, 10, 40)}));
  EXPECT_EQ(all[4], (ImagePiece{4, QRectF(10, 10, 1, 1), QRectF(15, 17, 80, 40)}));
  EXPECT_EQ(all[8], (ImagePiece{8, QRectF(11, 11, 10, 10), QRectF(95, 57, 10, 10)}));

  // A visible rectangle that misses the centre: the eight border pieces, whole.
  const QList<ImagePiece> border = image9PartPieces(QSize(21, 21), QRectF(0, 0, 3, 3), bounds);
  // The visible rectangle ends at 3 and the bounds start at (5, 7), so the border pieces are
  // returned even when none of them can be seen.
  EXPECT_EQ(indexes(border), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(*pieceAt(border, 8), all[8]);

  // Part of the centre visible: integer parts, enlarged by 2, the whole centre source into it.
  const QList<ImagePiece> part = image9PartPieces(QSize(21, 21), QRectF(50.7, 20.2, 10.9, 5.5), bounds);
  ASSERT_NE(pieceAt(part, 4), nullptr);
  // The fractions are cut off before 2 is added: 10.9 becomes 10 + 2 = 12 and 5.5 becomes 5 + 2 =
  // 7, at the origin (50, 20).
  EXPECT_EQ(*pieceAt(part, 4), (ImagePiece{4, QRectF(10, 10, 1, 1), QRectF(50, 20, 12, 7)}));
  EXPECT_EQ(part.size(), 9);
}

TEST(FileTests, ThreePartGeometry) {
  // Cap 10 in bounds 15 wide: caps narrowed to 7, middle 1.
  const QList<ImagePiece> narrow = image3PartPieces(QSize(21, 8), QRectF(0, 0, 15, 8), QRectF(0, 0, 15, 8), true);
  ASSERT_EQ(narrow.size(), 3);
  // Each cap gets (15 - 1) / 2 = 7, which leaves 1 for the middle. The source stays 10 wide, so
  // the cap is squeezed and not cropped.
  EXPECT_EQ(narrow[0], (ImagePiece{0, QRectF(0, 0, 10, 8), QRectF(0, 0, 7, 8)}));
  EXPECT_EQ(narrow[1], (ImagePiece{1, QRectF(10, 0, 1, 8), QRectF(7, 0, 1, 8)}));
  EXPECT_EQ(narrow[2], (ImagePiece{2, QRectF(11, 0, 10, 8), QRectF(8, 0, 7, 8)}));

  // Only the part that meets the visible band is drawn; the middle only over the intersection.
  const QList<ImagePiece> right =
      image3PartPieces(QSize(21, 20), QRectF(150, 3, 20, 4), QRectF(0, 0, 200, 20), true);
  ASSERT_EQ(indexes(right), std::vector<int>{1});
  // The middle spans 10 to 190. The visible part of it, 150 to 170, is 20 wide and grows by 2 to
  // 22. Only the direction of stretching is limited: the target keeps the full height of 20,
  // although the visible band is 4 high.
  EXPECT_EQ(right[0], (ImagePiece{1, QRectF(10, 0, 1, 20), QRectF(150, 0, 22, 20)}));
  const QList<ImagePiece> end =
      image3PartPieces(QSize(21, 20), QRectF(185, 0, 15, 20), QRectF(0, 0, 200, 20), true);
  // The visible band from 185 to 200 touches the last 5 points of the middle and the right cap,
  // which starts at 200 - 10 = 190.
  EXPECT_EQ(indexes(end), (std::vector<int>{1, 2}));
  EXPECT_EQ(pieceAt(end, 2)->target, QRectF(190, 0, 10, 20));

  // Bounds origin offsets the targets.
  const QList<ImagePiece> moved = image3PartPieces(QSize(21, 8), QRectF(0, 0, 100, 8), QRectF(30, 0, 50, 8), true);
  ASSERT_EQ(moved.size(), 3);
  EXPECT_EQ(moved[0].target, QRectF(30, 0, 10, 8));
  // The middle runs from 30 + 10 = 40 to 80 - 10 = 70. It is wholly visible and stays 30 wide, so
  // the extra 2 points do not carry it over the right cap.
  EXPECT_EQ(moved[1].target, QRectF(40, 0, 30, 8));
  EXPECT_EQ(moved[2].target, QRectF(70, 0, 10, 8));

  // Vertical: caps are not narrowed; sources span the bounds width.
  const QList<ImagePiece> vertical =
      image3PartPieces(QSize(8, 21), QRectF(0, 0, 8, 30), QRectF(0, 0, 8, 100), false);
  // The bottom cap starts at 100 - 10 = 90, below the visible height of 30, so index 2 is absent.
  ASSERT_EQ(indexes(vertical), (std::vector<int>{0, 1}));
  EXPECT_EQ(vertical[0], (ImagePiece{0, QRectF(0, 0, 8, 10), QRectF(0, 0, 8, 10)}));
  // Of the middle, 10 to 30 is visible: 20 + 2 = 22.
  EXPECT_EQ(vertical[1], (ImagePiece{1, QRectF(0, 10, 8, 1), QRectF(0, 10, 8, 22)}));
  const QList<ImagePiece> squeezed =
      image3PartPieces(QSize(8, 21), QRectF(0, 0, 8, 15), QRectF(0, 0, 8, 15), false);
  EXPECT_EQ(indexes(squeezed), (std::vector<int>{0, 2}));  // the middle has no height left
  // The bottom cap starts at 15 - 10 = 5 and so overlaps the top cap, which ends at 10.
  EXPECT_EQ(pieceAt(squeezed, 2)->target, QRectF(0, 5, 8, 10));
}

TEST(FileTests, DrawersPaintCapsAndStretchedMiddle) {
  // 3 x 3 image: caps of 1 pixel, a 1-pixel middle.
  QImage source(3, 3, QImage::Format_ARGB32);
  // Nine different colours let one pixel tell which piece was painted there.
  const QColor colours[3][3] = {{Qt::red, Qt::green, Qt::blue},
                                {Qt::cyan, Qt::magenta, Qt::yellow},
                                {Qt::black, Qt::white, Qt::gray}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) source.setPixelColor(x, y, colours[y][x]);

  QImage canvas(30, 30, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  {
    // The block ends the painter before the pixels are read and before another painter opens on
    // the same image, since a paint device takes one painter at a time.
    QPainter painter(&canvas);
    drawImage9PartInVisibleRectOfViewBounds(painter, source, QRectF(0, 0, 30, 30), QRectF(0, 0, 30, 30));
  }
  EXPECT_EQ(pixel(canvas, 0, 0), QColor(Qt::red));
  EXPECT_EQ(pixel(canvas, 15, 0), QColor(Qt::green));
  EXPECT_EQ(pixel(canvas, 29, 0), QColor(Qt::blue));
  EXPECT_EQ(pixel(canvas, 0, 15), QColor(Qt::cyan));
  EXPECT_EQ(pixel(canvas, 15, 15), QColor(Qt::magenta));
  EXPECT_EQ(pixel(canvas, 29, 29), QColor(Qt::gray));

  // The centre is skipped when the visible rectangle misses it; borders still drawn.
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    // An empty rectangle at the corner meets nothing of the centre, which spans 1 to 29.
    drawImage9PartInVisibleRectOfViewBounds(painter, QPixmap::fromImage(source), QRectF(29, 29, 0, 0),
                                            QRectF(0, 0, 30, 30));
  }
  EXPECT_EQ(pixel(canvas, 15, 15).alpha(), 0);
  EXPECT_EQ(pixel(canvas, 0, 15), QColor(Qt::cyan));
  EXPECT_EQ(pixel(canvas, 29, 29), QColor(Qt::gray));

  // Horizontal 3-part of the top row: caps at both ends, green stretched between.
  QImage strip(40, 3, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  {
    QPainter painter(&strip);
    drawImage3PartInVisibleRectOfViewBounds(painter, source, QRectF(0, 0, 40, 3), QRectF(0, 0, 40, 3), true);
  }
  EXPECT_EQ(pixel(strip, 0, 0), QColor(Qt::red));
  EXPECT_EQ(pixel(strip, 20, 0), QColor(Qt::green));
  EXPECT_EQ(pixel(strip, 39, 0), QColor(Qt::blue));
  // The bounds are as high as the image, so rows are not stretched and row 1 shows the image's
  // second row.
  EXPECT_EQ(pixel(strip, 20, 1), QColor(Qt::magenta));

  // A 2x image lays out in its points and draws like its 1x self.
  QImage doubled = source.scaled(6, 6);
  // Six pixels at a ratio of 2 make 3 points, so the caps are again 1 point wide.
  doubled.setDevicePixelRatio(2.0);
  strip.fill(Qt::transparent);
  {
    QPainter painter(&strip);
    drawImage3PartInVisibleRectOfViewBounds(painter, doubled, QRectF(0, 0, 40, 3), QRectF(0, 0, 40, 3), true);
  }
  EXPECT_EQ(pixel(strip, 0, 0), QColor(Qt::red));
  // Green at x = 1 proves the layout in points; a cap measured in pixels would be wider and still
  // red here.
  EXPECT_EQ(pixel(strip, 1, 0), QColor(Qt::green));
  EXPECT_EQ(pixel(strip, 39, 0), QColor(Qt::blue));
  EXPECT_EQ(pixel(strip, 20, 1), QColor(Qt::magenta));

  // Nothing at all for a null image.
  strip.fill(Qt::transparent);
  {
    QPainter painter(&strip);
    drawImage3PartInVisibleRectOfViewBounds(painter, QImage(), QRectF(0, 0, 40, 3), QRectF(0, 0, 40, 3), true);
    drawImage9PartInVisibleRectOfViewBounds(painter, QPixmap(), QRectF(0, 0, 40, 3), QRectF(0, 0, 40, 3));
  }
  // The strip was cleared to transparent, so an alpha of 0 means that neither call painted here.
  EXPECT_EQ(pixel(strip, 20, 1).alpha(), 0);
}
