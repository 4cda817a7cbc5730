// The three-image strip behind a list row's parameters: where each piece
// goes for widths around the caps, and what is painted.

#include <gtest/gtest.h>

#include <QPainter>

#include "BackGroundFrameView.h"

namespace {

using Piece = BackGroundFrameView::Piece;

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

TEST(BackGroundFrameViewTest, PiecesAroundTheCaps) {
  // Caps 10 and 6 wide, tiles 8 wide and 20 high, a view 30 high.
  {
    // 10 + 2 * 8 + 4 + 6 = 36: two whole tiles and a 4-point rest.
    const auto p = BackGroundFrameView::pieces(QSizeF(36, 30), 10, 6, 8, 20);
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[0].which, Piece::Left);
    EXPECT_EQ(p[0].target, QRectF(0, 0, 10, 30));
    EXPECT_EQ(p[1].which, Piece::Right);
    EXPECT_EQ(p[1].target, QRectF(30, 0, 6, 30));
    EXPECT_EQ(p[2].target, QRectF(10, 0, 8, 30));
    EXPECT_EQ(p[3].target, QRectF(18, 0, 8, 30));
    EXPECT_EQ(p[4].target, QRectF(26, 0, 4, 30));
    EXPECT_EQ(p[4].source, QRectF(0, 0, 4, 20));
    EXPECT_TRUE(p[2].source.isNull());
  }
  {
    // Exactly whole tiles: no cut tile.
    const auto p = BackGroundFrameView::pieces(QSizeF(32, 30), 10, 6, 8, 20);
    ASSERT_EQ(p.size(), 4);
    for (const Piece& piece : p) EXPECT_TRUE(piece.source.isNull());
  }
  {
    // Narrower than both caps: both caps, overlapping, and no middle.
    const auto p = BackGroundFrameView::pieces(QSizeF(12, 30), 10, 6, 8, 20);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[1].target, QRectF(6, 0, 6, 30));
  }
  {
    // A tile without width never fills the middle (and never loops).
    const auto p = BackGroundFrameView::pieces(QSizeF(100, 30), 10, 6, 0, 20);
    EXPECT_EQ(p.size(), 2);
  }
}

TEST(BackGroundFrameViewTest, PaintsTheStripOnlyWithAllThreeImages) {
  BackGroundFrameView view;
  view.resize(60, 20);
  view.setAttribute(Qt::WA_TranslucentBackground);
  const auto shot = [&] {
    QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    view.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
  };
  view.setLeftImage(solid(10, 10, Qt::red));
  view.setRightImage(solid(10, 10, Qt::blue));
  EXPECT_EQ(qAlpha(shot().pixel(5, 5)), 0) << "no middle image: nothing of its own";

  view.setMiddleImage(solid(7, 10, Qt::green));
  const QImage img = shot();
  EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(5, 19), QColor(Qt::red)) << "images stretch over the whole height";
  EXPECT_EQ(img.pixelColor(30, 10), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(49, 10), QColor(Qt::green)) << "the cut tile fills up to the right cap";
  EXPECT_EQ(img.pixelColor(55, 10), QColor(Qt::blue));
}

}  // namespace
