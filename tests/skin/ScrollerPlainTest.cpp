// The plain rounded-knob scroller and the knob-only scroller: knob insets,
// width, the fill colour, and that nothing but the knob is painted.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QStyleOptionSlider>

#include "KnobOnlyScroller.h"
#include "MGScroller.h"
#include "PullDownTestAtlas.h"

TEST(ScrollerPlain, KnobInsetsTable) {
  struct Case {
    QRectF k;
    bool legacy, colorSet;
    QRectF expected;
  };
  const QRectF h(20, 0, 60, 12), v(0, 20, 12, 60);
  const Case cases[] = {
      {h, true, false, {23, 2, 53, 8}},
      {h, true, true, {23, 2, 53, 8}},
      {v, true, false, {2, 23, 8, 56}},
      {h, false, false, {20, 4, 60, 4}},
      {h, false, true, {20, 4, 60, 4}},
      {v, false, true, {7, 20, 4, 60}},
      {v, false, false, {4, 20, 4, 60}},
      // 25 points wide still counts as vertical, 25.5 as horizontal.
      {{0, 0, 25, 40}, false, false, {4, 0, 17, 40}},
      {{0, 0, 25.5, 40}, false, false, {0, 4, 25.5, 32}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MGScroller::knobPaintRect(c.k, c.legacy, c.colorSet), c.expected)
        << c.k.width() << " legacy " << c.legacy << " colour " << c.colorSet;
}

TEST(ScrollerPlain, TwelvePointsWideInAScrollArea) {
  EXPECT_EQ(MGScroller::scrollerWidth(), 12.0);
  EXPECT_EQ(MGScroller::scrollerWidthForControlSize(2), 12.0);
  QScrollArea area;
  auto* content = new QWidget;
  content->setMinimumSize(1000, 1000);
  area.setWidget(content);
  auto* s = new MGScroller;
  area.setVerticalScrollBar(s);
  area.resize(200, 200);
  area.show();
  EXPECT_EQ(s->sizeHint().width(), 12);
  EXPECT_EQ(s->width(), 12);
}

TEST(ScrollerPlain, FillColourAndBlueKnob) {
  MGScroller s;
  s.resize(12, 200);
  s.setRange(0, 100);
  s.setPageStep(50);
  s.setCurrentColor(QColor(30, 30, 30));
  s.show();
  const QImage img = s.grab().toImage();
  // The knob sits 7 points in with a fill colour; across x 7..11 it is blue.
  const int y = img.height() / 4;
  bool sawKnob = false;
  for (int yy = 0; yy < img.height(); ++yy)
    if (pulltest::near(img.pixelColor(8, yy), MGScroller::knobColor())) sawKnob = true;
  EXPECT_TRUE(sawKnob);
  // No arrows and no slot: every pixel outside the knob is the fill colour.
  EXPECT_TRUE(pulltest::near(img.pixelColor(2, 2), QColor(30, 30, 30)));
  EXPECT_TRUE(pulltest::near(img.pixelColor(2, img.height() - 3), QColor(30, 30, 30)));
  EXPECT_TRUE(pulltest::near(img.pixelColor(2, y), QColor(30, 30, 30)));
}

TEST(ScrollerKnobOnly, OnlyTheKnobIsPainted) {
  const QColor kMagenta(255, 0, 255);
  for (bool withBackground : {false, true}) {
    KnobOnlyScroller s;
    s.resize(15, 200);
    s.setRange(0, 100);
    s.setPageStep(50);
    if (withBackground) s.setBackgroundColor(Qt::white);
    QImage img(s.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(kMagenta);
    s.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor outside = withBackground ? QColor(Qt::white) : kMagenta;
    // The arrow ends and the far part of the slot keep the background.
    EXPECT_TRUE(pulltest::near(img.pixelColor(7, 3), outside)) << withBackground;
    EXPECT_TRUE(pulltest::near(img.pixelColor(7, 196), outside)) << withBackground;
    EXPECT_TRUE(pulltest::near(img.pixelColor(7, 170), outside)) << withBackground;
    // Something is painted at the knob.
    bool knob = false;
    for (int y = 0; y < 100; ++y)
      if (!pulltest::near(img.pixelColor(7, y), outside)) knob = true;
    EXPECT_TRUE(knob) << withBackground;
  }
}

TEST(ScrollerPlain, WithoutFillTheStyleDrawsAroundTheBlueKnob) {
  MGScroller s;
  s.resize(12, 200);
  s.setRange(0, 100);
  s.setPageStep(50);
  s.show();
  QStyleOptionSlider option;
  option.initFrom(&s);
  option.orientation = Qt::Vertical;
  option.minimum = 0;
  option.maximum = 100;
  option.pageStep = 50;
  option.sliderPosition = option.sliderValue = 0;
  const QRect k = s.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &s);
  ASSERT_GT(k.height(), 20);
  const QImage img = s.grab().toImage();
  // Painted 4 points in and 4 wide, no fill colour set.
  const QRectF painted = MGScroller::knobPaintRect(QRectF(k), false, false);
  EXPECT_EQ(painted.x(), k.x() + 4);
  EXPECT_TRUE(pulltest::near(img.pixelColor(QPointF(painted.center().x(), k.center().y()).toPoint()),
                             MGScroller::knobColor()));
  // The style's own parts show below the knob: not the knob colour.
  EXPECT_FALSE(pulltest::near(img.pixelColor(6, k.bottom() + 20), MGScroller::knobColor()));
  EXPECT_FALSE(pulltest::near(img.pixelColor(1, k.center().y()), MGScroller::knobColor()));
}
