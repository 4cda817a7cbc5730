#include "SliceAssistant.h"
#include "SlicesManager.h"

#include "SliceTestAtlas.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

using namespace slicetest;

namespace {

using Piece = SliceAssistant::Piece;

void expectPieces(const QVector<Piece>& got, const std::vector<std::pair<QRectF, QRectF>>& want) {
  ASSERT_EQ(got.size(), qsizetype(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[qsizetype(i)].target, want[i].first);
    EXPECT_EQ(got[qsizetype(i)].source, want[i].second);
  }
}

TEST(SliceLayoutTest, DefaultCaps) {
  struct Case {
    QSizeF size;
    int three;
    int nine;
  } cases[] = {
      {{80, 24}, 12, 8},  // three: min(12, 39.5) -> 12
      {{20, 30}, 9, 6},   // three: min(15, 9.5) -> 9
      {{1, 10}, 0, 0},    // one column: no caps at all
      {{0, 0}, 0, 0},
      {{7, 7}, 3, 2},
      {{9, 9}, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    EXPECT_EQ(SliceAssistant::defaultThreePartCaps(c.size), QMargins(c.three, 0, c.three, 0));
    EXPECT_EQ(SliceAssistant::defaultNinePartCaps(c.size), QMargins(c.nine, c.nine, c.nine, c.nine));
  }
}

TEST(SliceLayoutTest, ThreePartCapsAndStretchedCentre) {
  // A 20 x 10 slice with caps 4 and 6 into (10, 5, 100, 30).
  expectPieces(SliceAssistant::threePartLayout({20, 10}, QMargins(4, 0, 6, 0), {10, 5, 100, 30}),
               {{{10, 5, 4, 30}, {0, 0, 4, 10}}, {{14, 5, 90, 30}, {4, 0, 10, 10}}, {{104, 5, 6, 30}, {14, 0, 6, 10}}});
  // Exactly the two caps wide: no centre.
  expectPieces(SliceAssistant::threePartLayout({20, 10}, QMargins(4, 0, 6, 0), {0, 0, 10, 10}),
               {{{0, 0, 4, 10}, {0, 0, 4, 10}}, {{4, 0, 6, 10}, {14, 0, 6, 10}}});
  // Narrower than the caps: they shrink in proportion, no centre.
  expectPieces(SliceAssistant::threePartLayout({20, 10}, QMargins(4, 0, 6, 0), {0, 0, 5, 10}),
               {{{0, 0, 2, 10}, {0, 0, 4, 10}}, {{2, 0, 3, 10}, {14, 0, 6, 10}}});
  // No caps: the whole slice is stretched.
  expectPieces(SliceAssistant::threePartLayout({20, 10}, QMargins(), {0, 0, 50, 10}),
               {{{0, 0, 50, 10}, {0, 0, 20, 10}}});
  // Caps that do not fit in the slice are shrunk to it.
  expectPieces(SliceAssistant::threePartLayout({10, 10}, QMargins(10, 0, 10, 0), {0, 0, 40, 10}),
               {{{0, 0, 5, 10}, {0, 0, 5, 10}}, {{35, 0, 5, 10}, {5, 0, 5, 10}}});
  // Nothing to draw.
  EXPECT_TRUE(SliceAssistant::threePartLayout({20, 10}, QMargins(4, 0, 6, 0), {0, 0, 0, 10}).isEmpty());
  EXPECT_TRUE(SliceAssistant::threePartLayout({20, 10}, QMargins(4, 0, 6, 0), {0, 0, -5, 10}).isEmpty());
  EXPECT_TRUE(SliceAssistant::threePartLayout({0, 0}, QMargins(), {0, 0, 10, 10}).isEmpty());
}

TEST(SliceLayoutTest, NinePartCornersEdgesAndCentre) {
  const auto pieces = SliceAssistant::ninePartLayout({9, 9}, QMargins(3, 2, 4, 1), {0, 0, 30, 20});
  expectPieces(pieces, {
                           {{0, 0, 3, 2}, {0, 0, 3, 2}},
                           {{3, 0, 23, 2}, {3, 0, 2, 2}},
                           {{26, 0, 4, 2}, {5, 0, 4, 2}},
                           {{0, 2, 3, 17}, {0, 2, 3, 6}},
                           {{3, 2, 23, 17}, {3, 2, 2, 6}},
                           {{26, 2, 4, 17}, {5, 2, 4, 6}},
                           {{0, 19, 3, 1}, {0, 8, 3, 1}},
                           {{3, 19, 23, 1}, {3, 8, 2, 1}},
                           {{26, 19, 4, 1}, {5, 8, 4, 1}},
                       });
  // Lower than the top and bottom caps: three rows become two, shrunk.
  const auto low = SliceAssistant::ninePartLayout({9, 9}, QMargins(3, 3, 3, 3), {10, 10, 30, 3});
  ASSERT_EQ(low.size(), 6);
  EXPECT_EQ(low[0].target, QRectF(10, 10, 3, 1.5));
  EXPECT_EQ(low[5].target, QRectF(37, 11.5, 3, 1.5));
  EXPECT_EQ(low[5].source, QRectF(6, 6, 3, 3));
}

TEST(SliceLayoutTest, CompositingNumbers) {
  const std::pair<int, QPainter::CompositionMode> table[] = {
      {0, QPainter::CompositionMode_Clear},          {1, QPainter::CompositionMode_Source},
      {2, QPainter::CompositionMode_SourceOver},     {3, QPainter::CompositionMode_SourceIn},
      {4, QPainter::CompositionMode_SourceOut},      {5, QPainter::CompositionMode_SourceAtop},
      {6, QPainter::CompositionMode_DestinationOver}, {7, QPainter::CompositionMode_DestinationIn},
      {8, QPainter::CompositionMode_DestinationOut}, {9, QPainter::CompositionMode_DestinationAtop},
      {10, QPainter::CompositionMode_Xor},           {11, QPainter::CompositionMode_Darken},
      {13, QPainter::CompositionMode_Plus},          {12, QPainter::CompositionMode_SourceOver},
      {-1, QPainter::CompositionMode_SourceOver},    {99, QPainter::CompositionMode_SourceOver},
  };
  for (const auto& [number, mode] : table) EXPECT_EQ(SliceAssistant::compositionMode(number), mode) << number;
}

class SliceDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SlicesManager::defaultManager()->removeAllAtlases();
    ASSERT_TRUE(SlicesManager::defaultManager()->addConfigFile(writeAtlas(dir.path(), "Demo")));
  }
  void TearDown() override { SlicesManager::defaultManager()->removeAllAtlases(); }

  static QImage canvas(int w, int h, qreal dpr = 1.0, QColor fill = Qt::white) {
    QImage img(int(w * dpr), int(h * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(fill);
    return img;
  }
  QTemporaryDir dir;
};

TEST_F(SliceDrawingTest, ThreePartKeepsCapsAndStretchesCentre) {
  QImage img = canvas(100, 20);
  {
    QPainter p(&img);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 100, 20), "bar", "Demo");
  }
  EXPECT_EQ(px(img, 0, 0), kRed);
  EXPECT_EQ(px(img, 2, 19), kRed);
  EXPECT_EQ(px(img, 3, 10), kGreen);
  EXPECT_EQ(px(img, 50, 10), kGreen);
  EXPECT_EQ(px(img, 96, 10), kGreen);
  EXPECT_EQ(px(img, 97, 10), kBlue);
  EXPECT_EQ(px(img, 99, 19), kBlue);
}

TEST_F(SliceDrawingTest, NinePartCornersStayPut) {
  QImage img = canvas(40, 30);
  {
    QPainter p(&img);
    SliceAssistant::draw9PartImage(&p, QRectF(5, 5, 30, 20), "box", "Demo");
  }
  EXPECT_EQ(px(img, 4, 4), QColor(Qt::white));
  EXPECT_EQ(px(img, 5, 5), kRed);
  EXPECT_EQ(px(img, 7, 7), kRed);
  EXPECT_EQ(px(img, 8, 8), kGrey);  // the stretched centre
  EXPECT_EQ(px(img, 20, 15), kGrey);
  EXPECT_EQ(px(img, 34, 5), kGreen);
  EXPECT_EQ(px(img, 32, 7), kGreen);
  EXPECT_EQ(px(img, 5, 24), kBlue);
  EXPECT_EQ(px(img, 34, 24), kYellow);
  EXPECT_EQ(px(img, 35, 25), QColor(Qt::white));
}

TEST_F(SliceDrawingTest, TheDevicePixelRatioChoosesThe2xBitmap) {
  QImage img = canvas(50, 10, 2.0);
  {
    QPainter p(&img);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 50, 10), "bar", "Demo");
  }
  EXPECT_EQ(img.size(), QSize(100, 20));
  EXPECT_EQ(px(img, 0, 0), kDarkRed);
  EXPECT_EQ(px(img, 5, 19), kDarkRed);   // a 3-point cap is 6 device pixels
  EXPECT_EQ(px(img, 6, 10), kDarkGreen);
  EXPECT_EQ(px(img, 93, 10), kDarkGreen);
  EXPECT_EQ(px(img, 94, 10), kDarkBlue);
}

TEST_F(SliceDrawingTest, AlphaAndCompositing) {
  // Alpha 0.5 over white.
  QImage half = canvas(30, 10);
  {
    QPainter p(&half);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 30, 10), "bar", "Demo", 2, 0.5);
  }
  const QColor mixed = px(half, 1, 1);
  EXPECT_EQ(mixed.red(), 255);
  EXPECT_NEAR(mixed.green(), 128, 2);
  EXPECT_NEAR(mixed.blue(), 128, 2);
  // The painter's own opacity is multiplied, not replaced.
  QImage quarter = canvas(30, 10);
  {
    QPainter p(&quarter);
    p.setOpacity(0.5);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 30, 10), "bar", "Demo", 2, 0.5);
    EXPECT_DOUBLE_EQ(p.opacity(), 0.5);  // restored afterwards
  }
  EXPECT_NEAR(px(quarter, 1, 1).green(), 191, 2);

  // Source-over blends the half-transparent slice; copy replaces the pixels.
  QImage over = canvas(8, 8, 1.0, Qt::blue);
  QImage copy = canvas(8, 8, 1.0, Qt::blue);
  QImage clear = canvas(8, 8, 1.0, Qt::blue);
  {
    QPainter p1(&over), p2(&copy), p3(&clear);
    SliceAssistant::draw9PartImage(&p1, QRectF(0, 0, 8, 8), "half", "Demo", 2);
    SliceAssistant::draw9PartImage(&p2, QRectF(0, 0, 8, 8), "half", "Demo", 1);
    SliceAssistant::draw9PartImage(&p3, QRectF(0, 0, 8, 8), "half", "Demo", 0);
  }
  EXPECT_EQ(px(over, 4, 4).alpha(), 255);
  EXPECT_NEAR(px(over, 4, 4).red(), 128, 2);
  EXPECT_NEAR(px(over, 4, 4).blue(), 127, 2);
  EXPECT_NEAR(px(copy, 4, 4).alpha(), 128, 1);
  EXPECT_EQ(px(copy, 4, 4).blue(), 0);
  EXPECT_EQ(px(clear, 4, 4).alpha(), 0);
  // Alpha 0 (and a nonsense alpha) draws nothing.
  QImage none = canvas(8, 8);
  {
    QPainter p(&none);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 8, 8), "bar", "Demo", 2, 0.0);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 8, 8), "bar", "Demo", 2, std::nan(""));
  }
  EXPECT_EQ(px(none, 1, 1), QColor(Qt::white));
}

TEST_F(SliceDrawingTest, FlipFalseMirrorsTopToBottom) {
  QImage upright = canvas(10, 20), mirrored = canvas(10, 20);
  {
    QPainter p1(&upright), p2(&mirrored);
    SliceAssistant::draw3PartImage(&p1, QRectF(0, 4, 10, 16), "tb", "Demo", 2, 1.0, true);
    SliceAssistant::draw3PartImage(&p2, QRectF(0, 4, 10, 16), "tb", "Demo", 2, 1.0, false);
  }
  EXPECT_EQ(px(upright, 5, 3), QColor(Qt::white));
  EXPECT_EQ(px(upright, 5, 5), kRed);
  EXPECT_EQ(px(upright, 5, 18), kBlue);
  // Same rectangle, upside down.
  EXPECT_EQ(px(mirrored, 5, 3), QColor(Qt::white));
  EXPECT_EQ(px(mirrored, 5, 5), kBlue);
  EXPECT_EQ(px(mirrored, 5, 18), kRed);
}

TEST_F(SliceDrawingTest, UnknownSlicesAndBadPaintersDrawNothing) {
  QImage img = canvas(10, 10);
  {
    QPainter p(&img);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 10, 10), "nope", "Demo");
    SliceAssistant::draw9PartImage(&p, QRectF(0, 0, 10, 10), "bar", "Nope");
    SliceAssistant::draw9PartImage(&p, QRectF(0, 0, 10, 10), QImage(), QMargins(1, 1, 1, 1));
  }
  EXPECT_EQ(px(img, 5, 5), QColor(Qt::white));
  SliceAssistant::draw3PartImage(nullptr, QRectF(0, 0, 10, 10), "bar", "Demo");
  QPainter inactive;
  SliceAssistant::draw9PartImage(&inactive, QRectF(0, 0, 10, 10), "box", "Demo");
}

TEST_F(SliceDrawingTest, ImagesOutsideTheRegistryUseTheirOwnCaps) {
  QImage slice(6, 2, QImage::Format_ARGB32_Premultiplied);
  slice.fill(kGreen);
  for (int y = 0; y < 2; ++y) {
    slice.setPixelColor(0, y, kRed);
    slice.setPixelColor(5, y, kBlue);
  }
  QImage img = canvas(40, 4);
  {
    QPainter p(&img);
    SliceAssistant::draw3PartImage(&p, QRectF(0, 0, 40, 4), slice, QMargins(1, 0, 1, 0));
  }
  EXPECT_EQ(px(img, 0, 2), kRed);
  EXPECT_EQ(px(img, 1, 2), kGreen);
  EXPECT_EQ(px(img, 38, 2), kGreen);
  EXPECT_EQ(px(img, 39, 2), kBlue);
}

}  // namespace
