// Progress bars: flat and three-part fill widths, the guards of an empty
// range, the waiting animation, the light colour of the platform's
// indicators, with probe pixels of images made here.

#include "CustomerProgressView.h"
#include "MGProgressIndicator.h"
#include "ProgressIndicatorColor.h"
#include "UIManager.h"

#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives a small one-colour picture. The colours passed here are opaque, so premultiplied storage
// leaves them unchanged and the probes can compare pixels exactly.
QImage solid(int w, int h, const QColor& c) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(c);
  return image;
}

// Calls drawContents directly on an image of the view's own size, so no window or event loop takes
// part. The white fill matters: a probe that reads white proves the view left that pixel alone.
template <typename View>
QImage paint(const View& view) {
  QImage out(view.width(), view.height(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::white);
  QPainter p(&out);
  view.drawContents(&p);
  return out;
}

// Compares each colour channel on its own with a small tolerance and ignores alpha. With the
// default of 2, a red of 100 matches 102 but not 103.
bool near(const QColor& a, const QColor& b, int tol = 2) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

}  // namespace

TEST(ProgressIndicatorTest, FlatFillFollowsValueMaximumAndInsets) {
  const QSizeF bounds(210, 10);
  const QRectF margins(5, 1, 5, 2);  // left, bottom, right, top
  // Within 1 of the maximum the whole bounds fill, insets ignored.
  EXPECT_EQ(MGProgressIndicator::flatFillRect(bounds, 99.5, 0, 100, margins), QRectF(0, 0, 210, 10));
  // The insets come off first: 210 - 5 - 5 leaves 200 wide, of which 98 % is 196, and 10 - 1 - 2
  // leaves 7 high. The origin is the left and bottom inset.
  EXPECT_EQ(MGProgressIndicator::flatFillRect(bounds, 98, 0, 100, margins), QRectF(5, 1, 196, 7));
  EXPECT_EQ(MGProgressIndicator::flatFillRect(bounds, 50, 0, 100, QRectF()), QRectF(0, 0, 105, 10));
  // Tiny values draw nothing.
  EXPECT_FALSE(MGProgressIndicator::flatFillRect(bounds, 0.00005, 0, 100, margins));
  EXPECT_FALSE(MGProgressIndicator::flatFillRect(bounds, 0, 0, 100, margins));
  // The value is not reduced by the minimum.
  EXPECT_EQ(MGProgressIndicator::flatFillRect(bounds, 50, 50, 150, QRectF()), QRectF(0, 0, 105, 10));
}

// With minimum and maximum both 100 there is no range to divide by, so a value of 50 gives no
// fill. The near-maximum rule is separate and still applies to an empty range, as the 5 of 0 case
// shows.
TEST(ProgressIndicatorTest, EmptyRangeDrawsNoFill) {
  const QSizeF bounds(210, 10);
  EXPECT_FALSE(MGProgressIndicator::flatFillRect(bounds, 50, 100, 100, QRectF()));
  EXPECT_DOUBLE_EQ(MGProgressIndicator::imageFillWidth(210, 50, 100, 100, QRectF()), 0.0);
  // Zero width: nothing to fill.
  EXPECT_FALSE(MGProgressIndicator::flatFillRect(QSizeF(0, 10), 50, 0, 100, QRectF()));
  // A full bar is still full without dividing.
  EXPECT_EQ(MGProgressIndicator::flatFillRect(bounds, 5, 0, 0, QRectF()), QRectF(0, 0, 210, 10));

  MGProgressIndicator bar;
  bar.resize(100, 10);
  // A null background image selects the flat painting. It has to be set explicitly, because a new
  // bar takes its images from the main atlas.
  bar.setBgImage(QImage());
  bar.setMinValue(100);
  bar.setMaxValue(100);
  bar.setDoubleValue(50);
  const QImage img = paint(bar);
  // Steps of 9 run from column 0 to column 99, so both edges are probed as well as the middle.
  for (int x = 0; x < 100; x += 9) EXPECT_EQ(img.pixelColor(x, 5), MGProgressIndicator::flatBackgroundColor()) << x;
}

TEST(ProgressIndicatorTest, ImageFillWidths) {
  EXPECT_DOUBLE_EQ(MGProgressIndicator::imageFillWidth(200, 99.5, 0, 100, QRectF()), 200.0);
  // The left inset of 4 and the right inset of 6 leave 190 of the 200, and 98 % of that is 186.2.
  EXPECT_DOUBLE_EQ(MGProgressIndicator::imageFillWidth(200, 98, 0, 100, QRectF(4, 0, 6, 0)), 190 * 0.98);
  EXPECT_DOUBLE_EQ(MGProgressIndicator::imageFillWidth(200, -10, 0, 100, QRectF()), 20.0);  // magnitude
}

TEST(ProgressIndicatorTest, FlatPaintProbes) {
  MGProgressIndicator bar;
  bar.resize(100, 10);
  bar.setBgImage(QImage());
  bar.setDoubleValue(40);
  QImage img = paint(bar);
  EXPECT_TRUE(near(img.pixelColor(20, 5), MGProgressIndicator::flatFillColor()));
  // A value of 40 on a bar 100 wide ends the fill at x 40, so the probes at 20 and 60 lie well
  // clear of the edge on either side.
  EXPECT_EQ(img.pixelColor(60, 5), MGProgressIndicator::flatBackgroundColor());
  bar.setDoubleValue(0.00005);
  img = paint(bar);
  EXPECT_EQ(img.pixelColor(0, 5), MGProgressIndicator::flatBackgroundColor());
  bar.setDoubleValue(99.5);
  img = paint(bar);
  EXPECT_TRUE(near(img.pixelColor(99, 5), MGProgressIndicator::flatFillColor()));
  // Bottom inset of 3 (unflipped): the lowest rows stay grey.
  bar.setDoubleValue(50);
  // The fill rectangle counts y from the bottom, while image rows count from the top. An inset of
  // 3 therefore leaves the fill on rows 0 to 6 and grey on rows 7 to 9. Painted without turning
  // the axis, the two probes below would swap colours.
  bar.setFillMargins(QRectF(0, 3, 0, 0));
  img = paint(bar);
  EXPECT_TRUE(near(img.pixelColor(20, 2), MGProgressIndicator::flatFillColor()));
  EXPECT_EQ(img.pixelColor(20, 8), MGProgressIndicator::flatBackgroundColor());
}

TEST(ProgressIndicatorTest, ThreePartPieces) {
  using V = CustomerProgressView;
  // A fill of 3 with caps of 2: two pieces of 1.5, the right one at 0.5.
  auto pieces = V::fillPieces(QSizeF(100, 10), QSizeF(20, 6), 2, 3);
  // The size is asserted before any indexing, since a wrong count would make the accesses below
  // run past the end of the list.
  ASSERT_EQ(pieces.size(), 2);
  EXPECT_EQ(pieces[0].target, QRectF(0, 2, 1.5, 6));
  EXPECT_EQ(pieces[1].target, QRectF(0.5, 2, 1.5, 6));
  EXPECT_EQ(pieces[1].source, QRectF(18, 0, 1.5, 6));
  // The pieces come as left cap, right cap, middle. For a fill of 50 with caps of 4, the right cap
  // starts at 50 - 4 - 0.5 = 45.5 and the middle runs from 3.5 to 46.5, so it overlaps both caps.
  // The y of 2 centres the 6-high image in 10.
  pieces = V::fillPieces(QSizeF(100, 10), QSizeF(20, 6), 4, 50);
  ASSERT_EQ(pieces.size(), 3);
  EXPECT_EQ(pieces[1].target, QRectF(45.5, 2, 4, 6));
  EXPECT_EQ(pieces[2].target, QRectF(3.5, 2, 43, 6));
  EXPECT_EQ(pieces[2].source, QRectF(4, 0, 12, 6));
  EXPECT_TRUE(V::fillPieces(QSizeF(100, 10), QSizeF(20, 6), 4, 0).isEmpty());
  // The background pieces meet exactly instead of overlapping: the middle runs from 4 to 96, where
  // the right cap begins.
  pieces = V::backgroundPieces(QSizeF(100, 10), QSizeF(20, 6), 4);
  EXPECT_EQ(pieces[1].target, QRectF(96, 2, 4, 6));
  EXPECT_EQ(pieces[2].target, QRectF(4, 2, 92, 6));
}

// The rate is worked out when the value is set and then kept. 30 of 100 gives 0.3, and lowering
// the maximum to 50 shows only after the next setValue, as 30 / 50 = 0.6.
TEST(ProgressIndicatorTest, CustomerViewRateFollowsValueNotMaximum) {
  CustomerProgressView view;
  view.resize(100, 10);
  view.setBgImage(solid(20, 6, Qt::blue));
  view.setFillImage(solid(20, 6, Qt::red));
  view.setRedianLength(4);
  view.setValue(30);
  EXPECT_FLOAT_EQ(view.progressRate(), 0.3f);
  view.setMaxValue(50);  // no change until the next value
  EXPECT_FLOAT_EQ(view.progressRate(), 0.3f);
  QImage img = paint(view);
  EXPECT_EQ(img.pixelColor(20, 5), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(40, 5), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(40, 0), QColor(Qt::white));  // outside the 6-high pieces
  view.setValue(30);
  EXPECT_FLOAT_EQ(view.progressRate(), 0.6f);
  // 80 of 50 is a rate of 1.6, which is not capped at 1, so the fill is longer than the view and
  // covers its last column.
  view.setValue(80);  // above the maximum: past the right edge
  img = paint(view);
  EXPECT_EQ(img.pixelColor(99, 5), QColor(Qt::red));
  view.setMaxValue(0);  // no rate without a maximum
  view.setValue(80);
  EXPECT_FLOAT_EQ(view.progressRate(), 0.0f);
  img = paint(view);
  EXPECT_EQ(img.pixelColor(2, 5), QColor(Qt::blue));
}

TEST(ProgressIndicatorTest, IndicatorImageDrawing) {
  MGProgressIndicator bar;
  bar.resize(100, 10);
  bar.setBgImage(solid(20, 6, Qt::blue));
  bar.setFillImage(solid(20, 6, Qt::red));
  bar.setDoubleValue(60);
  QImage img = paint(bar);
  EXPECT_EQ(img.pixelColor(30, 5), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(80, 5), QColor(Qt::blue));
  bar.setDoubleValue(99.5);
  img = paint(bar);
  EXPECT_EQ(img.pixelColor(98, 5), QColor(Qt::red));
}

TEST(ProgressIndicatorTest, WaitingAnimation) {
  MGProgressIndicator bar;
  bar.resize(20, 20);
  QVector<QImage> frames;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  for (const QColor& c : colours) frames.push_back(solid(4, 4, c));
  bar.setAnimationFrames(frames);
  bar.stopAnimation();  // without a start: nothing
  EXPECT_FALSE(bar.isAnimating());
  bar.startAnimation();
  bar.startAnimation();  // a second start keeps the one animation
  EXPECT_TRUE(bar.isAnimating());
  // No event loop has run since the start, so the timer cannot have stepped yet. The frames seen
  // up to the wrap come from the explicit advance calls alone.
  EXPECT_EQ(paint(bar).pixelColor(10, 10), QColor(Qt::red));
  bar.advanceAnimationFrame();
  EXPECT_EQ(paint(bar).pixelColor(10, 10), QColor(Qt::green));
  bar.advanceAnimationFrame();
  bar.advanceAnimationFrame();
  EXPECT_EQ(bar.animationFrameIndex(), 0);  // wraps around
  // The timer steps on its own.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar.animationFrameIndex() != 0; }, 2000));
  bar.stopAnimation();
  EXPECT_FALSE(bar.isAnimating());
  const int index = bar.animationFrameIndex();
  // The wait keeps the event loop running, so a timer that was still active would get its chance
  // to change the index.
  QTest::qWait(400);
  EXPECT_EQ(bar.animationFrameIndex(), index);
}

TEST(ProgressIndicatorTest, DefaultImagesComeFromTheMainAtlas) {
  MGProgressIndicator bar;
  EXPECT_EQ(bar.bgImage(), UIManager::sliceNamedInMain("Slice-picture-565_"));
  EXPECT_EQ(bar.fillImage(), UIManager::sliceNamedInMain("Slice-picture-567_"));
  EXPECT_LE(bar.animationImages().size(), 12);
  // Without the atlas the slices are null images, and the two comparisons above still hold. The
  // list of frames may then be empty, so first() is called only when the first slice exists.
  if (!UIManager::sliceNamedInMain("Slice-picture-551_").isNull()) {
    EXPECT_EQ(bar.animationImages().first(), UIManager::sliceNamedInMain("Slice-picture-551_"));
  }
  // A name with no slice is left out of the list, not kept as a null image.
  bar.setAnimationImages({"no-such-slice"});
  EXPECT_TRUE(bar.animationImages().isEmpty());
}

TEST(ProgressIndicatorTest, LightColourMakesTheIndicatorWhite) {
  QProgressBar indicator;
  // The percentage text would otherwise be drawn over the middle of the bar, where the pixel is
  // probed.
  indicator.setTextVisible(false);
  indicator.resize(100, 20);
  indicator.setRange(0, 100);
  indicator.setValue(100);
  changeToLightColor(&indicator);
  changeToLightColor(nullptr);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Highlight, QPalette::Text})
    EXPECT_EQ(indicator.palette().color(QPalette::Active, role), QColor(Qt::white));
  // The probe position is taken from the grabbed image, not the widget, because a grab can hold
  // more pixels than the widget's size on a scaled display. The style may shade the bar, hence a
  // lightness limit instead of pure white.
  const QImage shot = indicator.grab().toImage();
  const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
  EXPECT_GT(middle.lightness(), 230) << middle.name().toStdString();
}
