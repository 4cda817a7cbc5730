// Image helpers: framed, letter-boxed, square and composited thumbnails,
// plain images and reflections, probed at a few pixels; the defaults for
// empty sizes and absent pictures.

#include <gtest/gtest.h>

#include <QPainter>

#include "ImageExtend.h"
#include "ImageFrameDrawer.h"
#include "ImageReflectedImage.h"

namespace {

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

QImage solid(int w, int h, const QColor& c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// Left half red, right half blue (w x h); with `rows` the top half red and
// the bottom half blue instead.
QImage halves(int w, int h, bool rows = false) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  if (rows) {
    p.fillRect(0, 0, w, h / 2, QColor(255, 0, 0));
    p.fillRect(0, h / 2, w, h - h / 2, QColor(0, 0, 255));
  } else {
    p.fillRect(0, 0, w / 2, h, QColor(255, 0, 0));
    p.fillRect(w / 2, 0, w - w / 2, h, QColor(0, 0, 255));
  }
  return img;
}

// Three horizontal bands of a tall picture: red top, green middle, blue bottom.
QImage bands(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.fillRect(0, 0, w, h / 3, QColor(255, 0, 0));
  p.fillRect(0, h / 3, w, h - 2 * (h / 3), QColor(0, 255, 0));
  p.fillRect(0, h - h / 3, w, h / 3, QColor(0, 0, 255));
  return img;
}

TEST(ImageFrameDrawerTest, RoundRectFrameAroundTheInsetPicture) {
  const QImage framed = imageWithRoundRectSize(solid(300, 200, QColor(0, 128, 0)), {126, 70}, 10);
  ASSERT_EQ(framed.size(), QSize(126, 70));
  // The picture fills 106 x 50 at (10, 10).
  EXPECT_EQ(at(framed, 10, 10), QColor(0, 128, 0));
  EXPECT_EQ(at(framed, 115, 59), QColor(0, 128, 0));
  EXPECT_EQ(at(framed, 9, 35), QColor(Qt::white));
  EXPECT_EQ(at(framed, 116, 35), QColor(Qt::white));
  EXPECT_EQ(at(framed, 63, 9), QColor(Qt::white));
  EXPECT_EQ(at(framed, 63, 60), QColor(Qt::white));
  // Grey outline on the edge, clear outside the rounded corner.
  const QColor edge = at(framed, 0, 35);
  EXPECT_LT(edge.red(), 250);
  EXPECT_EQ(edge.red(), edge.blue());
  EXPECT_EQ(at(framed, 0, 0).alpha(), 0);

  // No border: the picture covers the frame; a tall picture gives its
  // centred band of 126 : 70.
  const QImage tall = imageWithRoundRectSize(bands(70, 300), {126, 70}, 0);
  EXPECT_EQ(at(tall, 0, 0), QColor(0, 255, 0));
  EXPECT_EQ(at(tall, 125, 69), QColor(0, 255, 0));
  EXPECT_EQ(at(tall, 63, 35), QColor(0, 255, 0));
  // A wide one is squeezed whole.
  const QImage wide = imageWithRoundRectSize(halves(400, 100), {126, 70}, 0);
  EXPECT_EQ(at(wide, 10, 35), QColor(255, 0, 0));
  EXPECT_EQ(at(wide, 115, 35), QColor(0, 0, 255));

  // A border that leaves no room keeps the frame only; nothing to frame or
  // no size gives nothing.
  const QImage allBorder = imageWithRoundRectSize(bands(70, 300), {20, 20}, 10);
  ASSERT_FALSE(allBorder.isNull());
  EXPECT_EQ(at(allBorder, 10, 10), QColor(Qt::white));
  EXPECT_TRUE(imageWithRoundRectSize(QImage(), {126, 70}, 0).isNull());
  EXPECT_TRUE(imageWithRoundRectSize(solid(4, 4, Qt::red), {0, 70}, 0).isNull());
}

TEST(ImageFrameDrawerTest, OvalFrameFillsWithTheCentredPart) {
  const QImage oval = imageWithRoundSize(halves(200, 100), {60, 60}, 5);
  ASSERT_EQ(oval.size(), QSize(60, 60));
  // Scaled to fill: the centred 100 x 100 of the picture.
  EXPECT_EQ(at(oval, 20, 30), QColor(255, 0, 0));
  EXPECT_EQ(at(oval, 40, 30), QColor(0, 0, 255));
  EXPECT_EQ(at(oval, 2, 30), QColor(Qt::white));  // the frame between the edge and the clip
  EXPECT_EQ(at(oval, 0, 0).alpha(), 0);           // outside the oval
  EXPECT_TRUE(imageWithRoundSize(QImage(), {60, 60}, 5).isNull());
}

TEST(ImageExtendTest, LetterBoxAndSquareCrop) {
  // 200 x 100 into 100 x 100: drawn 100 x 50 with black bars above and below.
  const QImage boxed = prepareThumbnail(halves(200, 100), {100, 100});
  ASSERT_EQ(boxed.size(), QSize(100, 100));
  EXPECT_EQ(at(boxed, 50, 10), QColor(Qt::black));
  EXPECT_EQ(at(boxed, 50, 89), QColor(Qt::black));
  EXPECT_EQ(at(boxed, 10, 26), QColor(255, 0, 0));
  EXPECT_EQ(at(boxed, 90, 73), QColor(0, 0, 255));
  EXPECT_EQ(prepareThumbnail(halves(200, 100), {0, 0}).size(), QSize(108, 72));
  EXPECT_EQ(prepareThumbnail(halves(200, 100), {-5, 30}).size(), QSize(108, 72));

  // The centred 100 x 100 of a 200 x 100 picture, no bars.
  QImage quarters(200, 100, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&quarters);
    p.fillRect(0, 0, 50, 100, QColor(0, 0, 0));
    p.fillRect(50, 0, 50, 100, QColor(255, 0, 0));
    p.fillRect(100, 0, 50, 100, QColor(0, 0, 255));
    p.fillRect(150, 0, 50, 100, QColor(0, 0, 0));
  }
  const QImage square = prepareSquareThumbnail(quarters, {100, 100});
  ASSERT_EQ(square.size(), QSize(100, 100));
  EXPECT_EQ(at(square, 1, 50), QColor(255, 0, 0));
  EXPECT_EQ(at(square, 98, 50), QColor(0, 0, 255));
  EXPECT_EQ(at(square, 49, 0), QColor(255, 0, 0));
  EXPECT_EQ(prepareSquareThumbnail(quarters, {0, 10}).size(), QSize(100, 100));
  // A tall picture: its centred band.
  const QImage band = prepareSquareThumbnail(bands(100, 300), {50, 50});
  EXPECT_EQ(at(band, 0, 0), QColor(0, 255, 0));
  EXPECT_EQ(at(band, 49, 49), QColor(0, 255, 0));
  // Same proportions: the whole picture.
  const QImage whole = prepareSquareThumbnail(halves(100, 100, true), {50, 50});
  EXPECT_EQ(at(whole, 25, 2), QColor(255, 0, 0));
  EXPECT_EQ(at(whole, 25, 47), QColor(0, 0, 255));

  EXPECT_TRUE(prepareThumbnail(QImage(), {10, 10}).isNull());
  EXPECT_TRUE(prepareSquareThumbnail(QImage(), {10, 10}).isNull());
}

TEST(ImageExtendTest, CompositeThumbnailUnderTheMask) {
  QImage mask(80, 40, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.fillRect(0, 0, 10, 40, QColor(255, 255, 0));
  }
  // 400 x 100 into 80 x 40: the centred 250 x 100 of the picture.
  const QImage thumb = compositeThumbnail(halves(400, 100), {80, 40}, mask);
  ASSERT_EQ(thumb.size(), QSize(80, 40));
  EXPECT_EQ(at(thumb, 5, 20), QColor(255, 255, 0));  // the mask over it
  EXPECT_EQ(at(thumb, 20, 20), QColor(255, 0, 0));
  EXPECT_EQ(at(thumb, 70, 20), QColor(0, 0, 255));
  // A tall picture: the centred band.
  EXPECT_EQ(at(compositeThumbnail(bands(80, 400), {80, 40}, QImage()), 40, 2), QColor(0, 255, 0));
  // An empty size has nothing to divide by: no image.
  EXPECT_TRUE(compositeThumbnail(halves(400, 100), {0, 40}, mask).isNull());
  EXPECT_TRUE(compositeThumbnail(QImage(), {80, 40}, mask).isNull());
}

TEST(ImageExtendTest, PlainImagesAndTheirDefaults) {
  const QImage white = generatePureColorImage(QColor(), {0, 0});
  ASSERT_EQ(white.size(), QSize(64, 64));
  EXPECT_EQ(at(white, 0, 0), QColor(Qt::white));
  EXPECT_EQ(at(white, 63, 63), QColor(Qt::white));
  const QImage red = generatePureColorImage(QColor(255, 0, 0, 128), {10, 4});
  ASSERT_EQ(red.size(), QSize(10, 4));
  EXPECT_EQ(at(red, 5, 2).alpha(), 128);

  const QImage line = generateSingleLineImage(QColor(), {0, 0});
  ASSERT_EQ(line.size(), QSize(110, 35));
  EXPECT_EQ(at(line, 50, 33), QColor(Qt::black));  // one point above the bottom edge
  EXPECT_EQ(at(line, 50, 34).alpha(), 0);
  EXPECT_EQ(at(line, 50, 32).alpha(), 0);
  EXPECT_EQ(at(line, 50, 0).alpha(), 0);
  EXPECT_EQ(at(generateSingleLineImage(QColor(0, 0, 255), {20, 10}), 19, 8), QColor(0, 0, 255));

  const QImage bg = generateBgImage(QColor(), solid(10, 6, QColor(255, 0, 0)), {40, 20});
  ASSERT_EQ(bg.size(), QSize(40, 20));
  EXPECT_EQ(at(bg, 8, 7), QColor(255, 0, 0));  // icon at (8, 7)
  EXPECT_EQ(at(bg, 17, 12), QColor(255, 0, 0));
  EXPECT_EQ(at(bg, 7, 10), QColor(Qt::white));
  EXPECT_EQ(at(bg, 18, 10), QColor(Qt::white));
  EXPECT_EQ(at(bg, 0, 0).alpha() < 255, true);  // rounded corner
  EXPECT_TRUE(generateBgImage(QColor(), QImage(), {40, 20}).isNull());
}

TEST(ImageReflectedImageTest, MirroredFadeOverTheFirstHalf) {
  // Red top half, blue bottom half; 40 x 100.
  const QImage reflection = reflectedImage(halves(40, 100, true), 0.5f);
  ASSERT_EQ(reflection.size(), QSize(40, 100));
  // Mirrored: the picture's bottom (blue) meets the top edge, half opaque.
  const QColor top = at(reflection, 20, 0);
  EXPECT_NEAR(top.alpha(), 127, 3);
  EXPECT_EQ(top.red(), 0);
  EXPECT_EQ(top.blue(), 255);
  EXPECT_NEAR(at(reflection, 20, 25).alpha(), 64, 3);  // halfway through the fade
  EXPECT_LT(at(reflection, 20, 49).alpha(), 4);
  // The second half is fully transparent.
  for (int y : {50, 60, 75, 99}) EXPECT_EQ(at(reflection, 20, y).alpha(), 0) << y;

  EXPECT_EQ(at(reflectedImage(halves(40, 100, true), 0), 20, 0).alpha(), 0);
  EXPECT_TRUE(reflectedImage(QImage(), 0.5f).isNull());
}

TEST(ImageCategoriesTest, KeepThePicturesScale) {
  QImage hiDpi = solid(200, 100, QColor(255, 0, 0));
  hiDpi.setDevicePixelRatio(2);  // 100 x 50 points
  const QImage framed = imageWithRoundRectSize(hiDpi, {50, 25}, 0);
  EXPECT_EQ(framed.size(), QSize(100, 50));
  EXPECT_EQ(framed.devicePixelRatio(), 2);
  const QImage reflection = reflectedImage(hiDpi, 0.5f);
  EXPECT_EQ(reflection.size(), QSize(200, 100));
  EXPECT_NEAR(at(reflection, 100, 0).alpha(), 127, 3);
}

}  // namespace
