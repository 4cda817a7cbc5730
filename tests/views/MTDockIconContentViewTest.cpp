// The dock tile picture: the plain icon without a count, the badge with one.
#include <gtest/gtest.h>

#include "MTDockIconContentView.h"

namespace {

QImage blueLogo() {
  QImage logo(128, 128, QImage::Format_ARGB32_Premultiplied);
  logo.fill(QColor(20, 40, 200));
  return logo;
}

}  // namespace

TEST(MTDockIconContentView, TheBadgeShowsOnlyForACountAboveZero) {
  const QImage logo = blueLogo();
  // The disc's centre lies at (w - 0.2w - 2, 0.2h + 2) from the bottom left;
  // a point inside the disc, left of the centre and below the wedge's start.
  const QPoint inDisc(128 - 26 - 2 - 20, 128 - (26 + 2) + 6);
  const QPoint rightHalf(128 - 26 - 2 + 14, 128 - (26 + 2) + 6);
  for (int num : {0, -3}) {
    const QImage plain = MTDockIconContentView::render(logo, 0.7, num, 128);
    EXPECT_EQ(plain.pixel(inDisc), QColor(20, 40, 200).rgb()) << num;
  }
  const QImage none = MTDockIconContentView::render(logo, 0.0, 5, 128);
  EXPECT_EQ(none.pixel(inDisc), QColor::fromRgbF(0.9, 0.9, 0.9).rgb()) << "the light disc";
  EXPECT_EQ(none.pixel(rightHalf), QColor::fromRgbF(0.9, 0.9, 0.9).rgb());

  // A quarter done: the wedge covers the upper right quarter only.
  const QImage quarter = MTDockIconContentView::render(logo, 0.25, 5, 128);
  const QPoint upperRight(128 - 26 - 2 + 12, 128 - (26 + 2) - 16);
  const QPoint upperLeft(128 - 26 - 2 - 12, 128 - (26 + 2) - 16);
  EXPECT_EQ(quarter.pixel(upperRight), QColor::fromRgbF(0.59, 0.85, 0.45).rgb());
  EXPECT_EQ(quarter.pixel(upperLeft), QColor::fromRgbF(0.9, 0.9, 0.9).rgb());
  // Done: the whole disc is green away from the text.
  const QImage full = MTDockIconContentView::render(logo, 1.0, 5, 128);
  EXPECT_EQ(full.pixel(upperLeft), QColor::fromRgbF(0.59, 0.85, 0.45).rgb());
}

TEST(MTDockIconContentView, CountsFrom1000ReadAsCapped) {
  EXPECT_EQ(MTDockIconContentView::numText(1), "1");
  EXPECT_EQ(MTDockIconContentView::numText(999), "999");
  EXPECT_EQ(MTDockIconContentView::numText(1000), "999+");
  EXPECT_EQ(MTDockIconContentView::numFontSize(999), 20);
  EXPECT_EQ(MTDockIconContentView::numFontSize(1000), 16);

  MTDockIconContentView* shared = MTDockIconContentView::shareDockIconContentView();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared, MTDockIconContentView::shareDockIconContentView());
  shared->setProgress(0.5, 3);
  EXPECT_EQ(shared->num(), 3);
  EXPECT_DOUBLE_EQ(shared->progress(), 0.5);
  delete shared;
  MTDockIconContentView* fresh = MTDockIconContentView::shareDockIconContentView();
  EXPECT_EQ(fresh->num(), 0) << "a new one after release";
  delete fresh;
}
