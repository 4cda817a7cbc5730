// Image-skinned scrollers: arrow arrangement, where arrows, the end cap and
// the knob pieces go, what is painted from the images, fall-backs, and a
// scroll area that scrolls when its skinned knob is dragged.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSet>
#include <QTest>

#include "MGCustomScroller.h"
#include "MyScroller.h"
#include "PullDownTestAtlas.h"

namespace {

// Every pixel has the same colour, so a check stays valid however the image is scaled or tiled, as
// long as the sample lies inside the painted area.
QImage solid(const QSize& size, const QColor& color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// Each part has a colour of its own, so one sampled pixel tells which image was painted there. The
// pressed colours are the normal ones at half strength.
const QColor kTrack(10, 200, 10), kKnobStart(200, 0, 0), kKnobMid(0, 0, 200), kKnobEnd(200, 200, 0),
    kDec(255, 0, 255), kDecDown(128, 0, 128), kInc(0, 255, 255), kIncDown(0, 128, 128);

// A vertical scroller 15 x 200 with solid images for the apart arrangement.
void skin(MyScroller* s) {
  s->setBackground(solid({15, 15}, kTrack));
  s->setKnobLeftImage(solid({15, 6}, kKnobStart));
  s->setKnobMidImage(solid({15, 4}, kKnobMid));
  s->setKnobRightImage(solid({15, 6}, kKnobEnd));
  // Both pairs of arrow images get the same colours, so the pixel checks tell increase from
  // decrease and pressed from normal, but not which pair was painted.
  s->setNdecreaseImage(solid({15, 15}, kDec));
  s->setNdecreaseHightlightImage(solid({15, 15}, kDecDown));
  s->setNincreaseImage(solid({15, 15}, kInc));
  s->setNincreaseHightlightImage(solid({15, 15}, kIncDown));
  s->setIncreaseImage(solid({15, 15}, kInc));
  s->setIncreaseHightlightImage(solid({15, 15}, kIncDown));
  s->setDecreaseImage(solid({15, 15}, kDec));
  s->setDecreaseHightlightImage(solid({15, 15}, kDecDown));
}

// Grabs anew on each call, so it shows the widget's state at that moment. The point is used
// directly as an image pixel, which matches widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget* w, const QPointF& p) {
  return w->grab().toImage().pixelColor(p.toPoint());
}

}  // namespace

TEST(ScrollerImage, ArrowsTogetherThreshold) {
  struct Case {
    QRectF d, i;
    bool horizontal, together;
  };
  // The distance runs from one leading edge to the other, not across the gap: 121 - 100 = 21 is 16
  // + 5 and still counts as together, while 21.5 does not. Horizontal cases use x and width in the
  // same way.
  const Case cases[] = {
      {{0, 100, 15, 16}, {0, 121, 15, 16}, false, true},    // exactly height + 5
      {{0, 100, 15, 16}, {0, 121.5, 15, 16}, false, false},
      {{0, 121, 15, 16}, {0, 100, 15, 16}, false, true},    // either order
      {{0, 0, 15, 16}, {0, 185, 15, 16}, false, false},     // one at each end
      {{100, 0, 16, 15}, {121, 0, 16, 15}, true, true},
      {{100, 0, 16, 15}, {121.5, 0, 16, 15}, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MyScroller::arrowsTogether(c.d, c.i, c.horizontal), c.together)
        << c.d.y() << " " << c.i.x() << " " << c.i.y();
}

TEST(ScrollerImage, ArrowRectangles) {
  struct Case {
    bool decrement, together, horizontal;
    QRectF r;
    QSizeF img;
    QRectF expected;
  };
  // Both parts cover 100 to 116 along the bar. A together decrement 20 long therefore starts at
  // 116 - 20 = 96, and one 10 long at 106. An apart increment 20 long overhangs by 4 and moves
  // back to 96, but one 10 long stays at 100. A together increment keeps the part's rectangle
  // whatever the image size. The apart decrement differs by orientation: the vertical one takes
  // the image's full 20, the horizontal one is held to the part's 16.
  const QRectF v(0, 100, 15, 16), h(100, 0, 16, 15);
  const Case cases[] = {
      // Together decrement keeps its bottom (right) edge on the part's, unclamped.
      {true, true, false, v, {15, 20}, {0, 96, 15, 20}},
      {true, true, false, v, {15, 10}, {0, 106, 15, 10}},
      {true, false, false, v, {15, 20}, {0, 100, 15, 20}},
      {false, true, false, v, {15, 30}, v},
      // Apart increment shifts back by the overhang, never forward.
      {false, false, false, v, {15, 20}, {0, 96, 15, 20}},
      {false, false, false, v, {15, 10}, {0, 100, 15, 10}},
      {true, true, true, h, {20, 15}, {96, 0, 20, 15}},
      {true, true, true, h, {10, 15}, {106, 0, 10, 15}},
      {true, false, true, h, {20, 12}, {100, 0, 16, 12}},
      {false, true, true, h, {30, 15}, h},
      {false, false, true, h, {20, 15}, {96, 0, 20, 15}},
      {false, false, true, h, {10, 15}, {100, 0, 10, 15}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MyScroller::arrowRect(c.decrement, c.together, c.horizontal, c.r, c.img), c.expected)
        << c.decrement << c.together << c.horizontal << " img " << c.img.width() << "x" << c.img.height();
  // The arrow part starts at 100 along the bar in both calls, yet the cap starts at 0. Its length,
  // 7 or 9, comes from the image.
  EXPECT_EQ(MyScroller::endCapRect(false, v, {15, 7}), QRectF(0, 0, 15, 7));
  EXPECT_EQ(MyScroller::endCapRect(true, h, {9, 15}), QRectF(0, 0, 9, 15));
}

TEST(ScrollerImage, KnobInsetsAndPieces) {
  // The vertical knob runs from 20 to 60. With the last argument true it loses 1 at the top and 4
  // at the bottom (21 to 56); with false it loses 2 at each end (22 to 58). A horizontal knob is
  // returned unchanged.
  const QRectF k(0, 20, 15, 40);
  EXPECT_EQ(MyScroller::adjustedKnobRect(k, false, true), QRectF(0, 21, 15, 35));
  EXPECT_EQ(MyScroller::adjustedKnobRect(k, false, false), QRectF(0, 22, 15, 36));
  EXPECT_EQ(MyScroller::adjustedKnobRect(k, true, true), k);
  EXPECT_EQ(MyScroller::adjustedKnobRect(k, true, false), k);

  // The ends keep their images' lengths and the middle fills the rest: 36 - 6 - 5 = 25, so the
  // middle image's own length of 4 plays no part. Across the bar, vertical pieces take the knob's
  // width of 13, while horizontal pieces take each image's own height.
  const auto v = MyScroller::knobPieces(QRectF(1, 22, 13, 36), false, {9, 6}, {9, 4}, {9, 5});
  EXPECT_EQ(v.start, QRectF(1, 22, 13, 6));
  EXPECT_EQ(v.middle, QRectF(1, 28, 13, 25));
  EXPECT_EQ(v.end, QRectF(1, 53, 13, 5));
  const auto h = MyScroller::knobPieces(QRectF(30, 1, 50, 13), true, {6, 12}, {4, 11}, {5, 10});
  EXPECT_EQ(h.start, QRectF(30, 1, 6, 12));
  EXPECT_EQ(h.middle, QRectF(36, 1, 39, 11));
  EXPECT_EQ(h.end, QRectF(75, 1, 5, 10));
}

TEST(ScrollerImage, TwentySixDistinctImageNames) {
  // With 13 names per orientation, the set reaches 26 only if no name repeats within a list or
  // between the two.
  QSet<QString> names;
  for (bool horizontal : {false, true}) {
    const QStringList list = MyScroller::imageFileNames(horizontal);
    ASSERT_EQ(list.size(), 13);
    for (const QString& n : list) names.insert(n);
  }
  EXPECT_EQ(names.size(), 26);
  EXPECT_TRUE(names.contains("ScrollBarVTogetherIncrement"));
  EXPECT_TRUE(names.contains("HScrollBarVArrowOtherSideEndPart"));
  EXPECT_TRUE(names.contains("ScrollBarVNotTogetherDecrementHighlight"));
}

TEST(ScrollerImage, ShippedImagesResolve) {
  const MyScroller::ImageCache cache = MyScroller::loadImageCache();
  for (const MyScroller::ImageSet* set : {&cache.vertical, &cache.horizontal}) {
    const QImage* images[] = {&set->increase,  &set->increaseHighlight, &set->decrease,
                              &set->decreaseHighlight, &set->knobMid, &set->knobLeft,
                              &set->knobRight, &set->background, &set->nincrease,
                              &set->nincreaseHighlight, &set->ndecrease, &set->ndecreaseHighlight,
                              &set->arrowOtherSiderEndPart};
    for (const QImage* image : images) EXPECT_FALSE(image->isNull());
  }
  // Each orientation is taken whole from its own set at the first paint.
  MyScroller s;
  s.resize(15, 120);
  // Rendering through grab() triggers the first paint without showing the widget. The getters are
  // read only afterwards, because that paint is what fills them.
  s.grab();
  EXPECT_EQ(s.knobLeftImage(), cache.vertical.knobLeft);
  EXPECT_EQ(s.background(), cache.vertical.background);
  MyScroller h;
  // The orientation must be set before the first paint, since that is when the image set is
  // picked.
  h.setOrientation(Qt::Horizontal);
  h.resize(120, 15);
  h.grab();
  // QImage compares by content, so this holds for a copy of the cached image as well.
  EXPECT_EQ(h.knobLeftImage(), cache.horizontal.knobLeft);
  EXPECT_EQ(h.increaseImage(), cache.horizontal.increase);
}

TEST(ScrollerImage, PaintsTrackArrowsAndKnobFromImages) {
  MyScroller s;
  s.resize(15, 200);
  s.setRange(0, 100);
  s.setPageStep(50);
  skin(&s);
  s.show();
  ASSERT_FALSE(s.isHorizontal());
  ASSERT_FALSE(s.isArrowTogether());
  const QRectF dec = s.partRect(QStyle::SC_ScrollBarSubLine);
  const QRectF inc = s.partRect(QStyle::SC_ScrollBarAddLine);
  // The painted knob is shorter than the style's slider part, so the samples near its ends are
  // measured from the inset rectangle.
  const QRectF k = MyScroller::adjustedKnobRect(s.partRect(QStyle::SC_ScrollBarSlider), false, false);
  const QRectF slot = s.partRect(QStyle::SC_ScrollBarGroove);
  // The two end pieces take 6 each. A knob longer than 20 leaves more than 8 for the middle piece,
  // so the centre sample cannot land on an end.
  ASSERT_GT(k.height(), 20);
  const QImage img = s.grab().toImage();
  EXPECT_TRUE(pulltest::near(img.pixelColor(dec.center().toPoint()), kDec));
  EXPECT_TRUE(pulltest::near(img.pixelColor(inc.center().toPoint()), kInc));
  EXPECT_TRUE(pulltest::near(img.pixelColor(QPoint(7, int(k.top()) + 2)), kKnobStart));
  EXPECT_TRUE(pulltest::near(img.pixelColor(k.center().toPoint()), kKnobMid));
  EXPECT_TRUE(pulltest::near(img.pixelColor(QPoint(7, int(k.bottom()) - 2)), kKnobEnd));
  // The value is 0, so the knob is at the top and the free track lies between it and the increase
  // arrow. A gap over 10 keeps the halfway point about 5 clear of both.
  const int free = int((k.bottom() + inc.top()) / 2);
  ASSERT_GT(inc.top() - k.bottom(), 10);
  EXPECT_TRUE(pulltest::near(img.pixelColor(QPoint(7, free)), kTrack));
  EXPECT_TRUE(slot.contains(QPointF(7, free)));

  // The pressed arrow shows its pressed image while it is the hit part.
  QTest::mousePress(&s, Qt::LeftButton, {}, inc.center().toPoint());
  // The hit part is held from press to release, so a grab in between catches the pressed image.
  // The other arrow must keep its normal one.
  EXPECT_EQ(s.hitPart(), QStyle::SC_ScrollBarAddLine);
  EXPECT_TRUE(pulltest::near(pixel(&s, inc.center()), kIncDown));
  EXPECT_TRUE(pulltest::near(pixel(&s, dec.center()), kDec));
  QTest::mouseRelease(&s, Qt::LeftButton, {}, inc.center().toPoint());
  EXPECT_EQ(s.hitPart(), QStyle::SC_None);
  EXPECT_TRUE(pulltest::near(pixel(&s, inc.center()), kInc));
}

TEST(ScrollerImage, MissingImagesFallBack) {
  MyScroller s;
  s.resize(15, 200);
  s.setRange(0, 100);
  s.setPageStep(50);
  skin(&s);
  // One missing piece is enough to give up the whole skinned knob: the middle and right images are
  // still set, yet the centre must not show the middle colour.
  s.setKnobLeftImage(QImage());  // the style paints the knob
  s.setNdecreaseImage(QImage());  // that arrow is left out
  s.show();
  const QRectF k = s.partRect(QStyle::SC_ScrollBarSlider);
  const QRectF dec = s.partRect(QStyle::SC_ScrollBarSubLine);
  const QImage img = s.grab().toImage();
  EXPECT_FALSE(pulltest::near(img.pixelColor(k.center().toPoint()), kKnobMid));
  EXPECT_FALSE(pulltest::near(img.pixelColor(k.center().toPoint()), kTrack));
  // The other decrease image set by skin() has this same colour, so the check also rules out that
  // image being used in its place.
  EXPECT_FALSE(pulltest::near(img.pixelColor(dec.center().toPoint()), kDec));
  EXPECT_TRUE(pulltest::near(img.pixelColor(s.partRect(QStyle::SC_ScrollBarAddLine).center().toPoint()), kInc));
}

TEST(ScrollerImage, NothingToScrollShowsNoKnob) {
  for (bool horizontal : {false, true}) {
    MyScroller s;
    s.setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    s.resize(horizontal ? QSize(200, 15) : QSize(15, 200));
    // Equal minimum and maximum leave nothing to scroll, and the slider part becomes empty.
    s.setRange(0, 0);
    skin(&s);
    s.show();
    EXPECT_TRUE(s.partRect(QStyle::SC_ScrollBarSlider).isEmpty());
    const QImage img = s.grab().toImage();
    const QRectF slot = s.partRect(QStyle::SC_ScrollBarGroove);
    EXPECT_TRUE(pulltest::near(img.pixelColor(slot.center().toPoint()), kTrack)) << horizontal;
    // Scans the whole centre line, arrows included, for each of the three knob colours, so a stray
    // end piece is caught as well as a full knob.
    for (const QColor& knob : {kKnobStart, kKnobMid, kKnobEnd})
      for (int i = 0; i < 200; ++i) {
        const QPoint p = horizontal ? QPoint(i, 7) : QPoint(7, i);
        EXPECT_FALSE(pulltest::near(img.pixelColor(p), knob)) << horizontal << " at " << i;
      }
  }
}

TEST(ScrollerImage, OrientationFromScrollAreaAndDragScrolls) {
  QScrollArea area;
  auto* content = new QWidget;
  content->setMinimumSize(2000, 2000);
  area.setWidget(content);
  auto* vertical = new MyScroller;
  auto* horizontal = new MGCustomScroller;
  skin(vertical);
  // The scroll area takes ownership of the bars and sets their orientation, so neither is deleted
  // or oriented here.
  area.setVerticalScrollBar(vertical);
  area.setHorizontalScrollBar(horizontal);
  area.resize(300, 300);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  EXPECT_FALSE(vertical->isHorizontal());
  EXPECT_TRUE(horizontal->isHorizontal());
  // A scroller on its own starts vertical, so the horizontal result above comes from the scroll
  // area.
  EXPECT_TRUE(MyScroller().isHorizontal() == false);

  // The 2000-point content in a 300-point area gives a range to drag through. Waiting for exposure
  // first lets the layout set that range.
  ASSERT_GT(vertical->maximum(), 0);
  const QPoint start = vertical->partRect(QStyle::SC_ScrollBarSlider).center().toPoint();
  const QPoint end = start + QPoint(0, 80);
  // The press must land on the knob before the move is sent, because the move only drags what the
  // press has hit. The move event names no button of its own but reports the left one as held, as
  // in a real drag.
  QMouseEvent press(QEvent::MouseButtonPress, start, vertical->mapToGlobal(start), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vertical, &press);
  EXPECT_EQ(vertical->hitPart(), QStyle::SC_ScrollBarSlider);
  QMouseEvent move(QEvent::MouseMove, end, vertical->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(vertical, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, end, vertical->mapToGlobal(end), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(vertical, &release);
  EXPECT_GT(vertical->value(), 0);
  // Scrolling moves the content the opposite way: at a value of 100 its y is -100.
  EXPECT_EQ(area.widget()->y(), -vertical->value());
}
