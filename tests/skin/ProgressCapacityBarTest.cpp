// The disc-capacity bar: its segments for used against available space,
// the guards of empty values, the text and a few painted probe pixels.

#include "DVDCapacityBar.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr float kGB = 1024.f * 1024.f * 1024.f;

QImage paint(const DVDCapacityBar& bar) {
  QImage out(bar.width(), bar.height(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::white);
  QPainter p(&out);
  bar.drawContents(&p);
  return out;
}

}  // namespace

TEST(ProgressCapacityBarTest, Segments) {
  const QSizeF bounds(102, 12);  // inner 100 x 10
  auto s = DVDCapacityBar::segments(bounds, 2 * kGB, 4 * kGB);
  ASSERT_TRUE(s.capacity);
  EXPECT_EQ(*s.capacity, QRectF(1, 1, 50, 10));
  EXPECT_FALSE(s.over);

  // 5 GB on a 4.7 GB disc: the last 6 % is over.
  s = DVDCapacityBar::segments(bounds, 5 * kGB, 4.7f * kGB);
  ASSERT_TRUE(s.capacity && s.over);
  EXPECT_NEAR(s.capacity->width(), 94.0, 1e-3);
  EXPECT_NEAR(s.over->x(), 95.0, 1e-3);
  EXPECT_NEAR(s.over->width(), 6.0, 1e-3);

  // Equal values: all capacity, an empty over segment.
  s = DVDCapacityBar::segments(bounds, 3 * kGB, 3 * kGB);
  ASSERT_TRUE(s.capacity && s.over);
  EXPECT_EQ(*s.capacity, QRectF(1, 1, 100, 10));
  EXPECT_DOUBLE_EQ(s.over->width(), 0.0);
}

TEST(ProgressCapacityBarTest, NothingUsedAndNothingAvailableDrawNoSegment) {
  const QSizeF bounds(102, 12);
  for (auto [used, available] : std::vector<std::pair<float, float>>{{0, 0}, {0, -1}}) {
    const auto s = DVDCapacityBar::segments(bounds, used, available);
    EXPECT_FALSE(s.capacity);
    EXPECT_FALSE(s.over);
  }
  // Something used with nothing available is all over.
  const auto s = DVDCapacityBar::segments(bounds, kGB, 0);
  ASSERT_TRUE(s.capacity && s.over);
  EXPECT_DOUBLE_EQ(s.capacity->width(), 0.0);
  EXPECT_DOUBLE_EQ(s.over->width(), 100.0);

  DVDCapacityBar bar;
  bar.resize(102, 12);
  bar.setValue(0);
  bar.setOverValue(0);
  const QImage img = paint(bar);
  EXPECT_EQ(img.pixelColor(3, 6), DVDCapacityBar::backgroundColor());
}

TEST(ProgressCapacityBarTest, TextAndColours) {
  EXPECT_EQ(DVDCapacityBar::capacityText(1.5f * kGB, 4.7f * kGB), "1.50GB/4.70GB");
  EXPECT_EQ(DVDCapacityBar::capacityText(0, 100), "0.00GB/0.00GB");
  DVDCapacityBar bar;
  EXPECT_FLOAT_EQ(bar.value(), 0.f);
  EXPECT_FLOAT_EQ(bar.overValue(), 100.f);
  EXPECT_EQ(bar.getCapacityColor(), QColor::fromRgbF(0.5f, 0.f, 0.5f));
  EXPECT_EQ(bar.getOverColor(), QColor(Qt::red));
}

TEST(ProgressCapacityBarTest, PaintProbes) {
  DVDCapacityBar bar;
  bar.resize(202, 20);
  bar.setCapacityColor(Qt::green);
  bar.setOverColor(Qt::blue);
  bar.setValue(5 * kGB);
  bar.setOverValue(4 * kGB);  // capacity up to x 161, over after
  const QImage img = paint(bar);
  EXPECT_EQ(img.pixelColor(0, 10), DVDCapacityBar::backgroundColor());  // the 1-point frame
  EXPECT_EQ(img.pixelColor(5, 2), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(190, 2), QColor(Qt::blue));
  // The text is drawn near the right edge in its own colour.
  bool textSeen = false;
  for (int x = 100; x < 202 && !textSeen; ++x)
    for (int y = 0; y < 20 && !textSeen; ++y) {
      const QColor c = img.pixelColor(x, y);
      textSeen = c != QColor(Qt::green) && c != QColor(Qt::blue) && c != DVDCapacityBar::backgroundColor();
    }
  EXPECT_TRUE(textSeen);
}
