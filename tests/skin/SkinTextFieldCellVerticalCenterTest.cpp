// The text cell's vertical centring: where its one line of text is drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "SkinTextFieldCell.h"

namespace {

// The first and last rows holding dark pixels.
std::pair<int, int> inkRows(const QImage& image) {
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

QImage draw(const SkinTextFieldCell& cell) {
  QImage image(200, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  cell.drawWithFrame(&painter, QRectF(0, 0, 200, 80));
  return image;
}

}  // namespace

TEST(SkinTextFieldCell, VerticalCentringMovesTheLineToTheMiddleAndBack) {
  SkinTextFieldCell cell;
  cell.setStringValue(QStringLiteral("Hxg"));
  cell.setAlignment(Qt::AlignRight);
  EXPECT_FALSE(cell.isVerticalCentered());
  const auto top = inkRows(draw(cell));
  ASSERT_GE(top.first, 0);
  EXPECT_LT(top.first, 10);

  cell.setVerticalCentered(true);
  EXPECT_EQ(cell.alignment(), Qt::AlignRight);  // the horizontal alignment stays
  const auto centred = inkRows(draw(cell));
  EXPECT_NEAR((centred.first + centred.second) / 2.0, 40.0, 6.0);
  // Still drawn at the right.
  const QImage image = draw(cell);
  bool inkLeft = false;
  for (int y = 0; y < image.height() && !inkLeft; ++y)
    for (int x = 0; x < 100; ++x)
      if (qGray(image.pixel(x, y)) < 128) inkLeft = true;
  EXPECT_FALSE(inkLeft);

  cell.setVerticalCentered(false);
  EXPECT_EQ(inkRows(draw(cell)), top);
}
