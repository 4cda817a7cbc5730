/*
 * Pins down the geometry, drawing and mouse handling of the player's control bar, seek bar and
 * volume slider. The cell tests set a track, a range and a value and check the resulting
 * rectangles, or paint into a transparent image and sample single pixels. The widget tests send
 * mouse events to a shown window and follow the value, the signals and the delegate calls that
 * come out. Expected slice sizes are read from UIManager where the drawing depends on them, so
 * those checks follow the artwork.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "MediaPlayerControlBarView.h"
#include "MediaPlayerProgressIndicator.h"
#include "MediaPlayerProgressIndicatorCell.h"
#include "MediaPlayerVolumeSlider.h"
#include "MediaPlayerVolumeSliderCell.h"
#include "UIManager.h"

namespace {

// Starts fully transparent, so an alpha of 0 in a later sample means that nothing was painted
// there. A new QImage has undefined contents until it is filled.
QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Divides by the pixel ratio to get the size in points: an image 24 pixels wide with a ratio of 2
// counts as 12.
QSizeF mainSliceSize(const QString& name) {
  const QImage image = UIManager::sliceNamedInMain(name);
  return QSizeF(image.size()) / image.devicePixelRatio();
}

// Keeps both notifications in one list, so their order and number can be compared at once.
struct DragLog : MediaPlayerProgressIndicatorDelegate {
  std::vector<std::string> calls;
  void progressIndicatorWillStartToDrag() override { calls.push_back("will"); }
  void progressIndicatorDidEndToDrag() override { calls.push_back("end"); }
};

}  // namespace

TEST(MediaPlayerControlBarViewTest, GreyWithASeeThroughBandAboveTheBottom) {
  MediaPlayerControlBarView bar;
  bar.resize(300, 100);
  // The band runs from 69 down to 64 above the bottom: in a height of 100 that is y = 100 - 69 =
  // 31 and a height of 5, so rows 31 to 35.
  EXPECT_EQ(MediaPlayerControlBarView::clearBand(QSizeF(300, 100)), QRectF(0, 31, 300, 5));
  QImage image = canvas(300, 100);
  // Passing only DrawChildren leaves out DrawWindowBackground, which would otherwise fill the
  // see-through band with the window's background.
  bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(150, 10), QColor(221, 221, 221));
  EXPECT_EQ(image.pixelColor(150, 30), QColor(221, 221, 221));
  EXPECT_EQ(image.pixelColor(150, 31).alpha(), 0);  // 69 above the bottom
  EXPECT_EQ(image.pixelColor(0, 35).alpha(), 0);
  EXPECT_EQ(image.pixelColor(299, 35).alpha(), 0);
  EXPECT_EQ(image.pixelColor(150, 36), QColor(221, 221, 221));  // 64 above the bottom
  EXPECT_EQ(image.pixelColor(150, 99), QColor(221, 221, 221));
}

TEST(MediaPlayerProgressIndicatorCellTest, KnobAndPlayedPartFollowTheValue) {
  MediaPlayerProgressIndicatorCell cell;
  // The knob is 12 wide, so its left edge can travel 212 - 12 = 200. In the range 10 to 20 a value
  // of 15 is halfway, at 100.
  cell.setTrackRect(QRectF(0, 0, 212, 21));
  cell.setRange(10, 20);
  struct Case {
    double value;
    qreal knobX;
  } cases[] = {{10, 0}, {15, 100}, {20, 200}};
  for (const Case& c : cases) {
    cell.setDoubleValue(c.value);
    EXPECT_EQ(cell.knobRectFlipped(), QRectF(c.knobX, 0, 12, 21)) << c.value;
    // The played part ends at the knob's left edge, not at its centre.
    EXPECT_EQ(cell.playedRect(cell.trackRect()).width(), c.knobX) << c.value;
  }
  // At the maximum the knob's left edge is 12 short of the track's end.
  cell.setDoubleValue(20);
  EXPECT_EQ(cell.knobRectFlipped().right(), 212);
  // An empty range keeps the knob at the start instead of nowhere.
  cell.setRange(5, 5);
  cell.setDoubleValue(5);
  EXPECT_EQ(cell.knobRectFlipped().x(), 0);
}

TEST(MediaPlayerProgressIndicatorCellTest, ALowRectDrawsTheTrackTwentyOnePointsHighAtTheOrigin) {
  // The 3-point track is centred in the height: (31 - 3) / 2 = 14 for the tall rectangle. The low
  // ones are treated as 21 high, (21 - 3) / 2 = 9, and the second shows that their own offset of
  // 4, 2 is dropped.
  EXPECT_EQ(MediaPlayerProgressIndicatorCell::barTrack(QRectF(0, 0, 100, 15)), QRectF(0, 9, 100, 3));
  EXPECT_EQ(MediaPlayerProgressIndicatorCell::barTrack(QRectF(4, 2, 100, 15)), QRectF(0, 9, 100, 3));
  EXPECT_EQ(MediaPlayerProgressIndicatorCell::barTrack(QRectF(0, 0, 100, 31)), QRectF(0, 14, 100, 3));

  MediaPlayerProgressIndicatorCell cell;
  // A width of 112 leaves 100 of travel for a range of 100, so the value is also the knob's x.
  cell.setTrackRect(QRectF(0, 0, 112, 15));
  cell.setRange(0, 100);
  cell.setDoubleValue(50);  // knob at 50
  QImage image = canvas(112, 30);
  QPainter painter(&image);
  cell.drawBarInside(&painter, QRectF(0, 0, 112, 15));
  // The painter has to be ended before the image is read, so that all drawing has reached it.
  painter.end();
  EXPECT_EQ(image.pixelColor(20, 10), QColor(9, 141, 255));   // played
  EXPECT_EQ(image.pixelColor(80, 10), QColor(45, 41, 42));    // still to play
  EXPECT_EQ(image.pixelColor(20, 8).alpha(), 0);              // above the 3-point track
  EXPECT_EQ(image.pixelColor(20, 12).alpha(), 0);             // below it
  // Columns 49 and 50 lie on either side of the knob's left edge, so a border that is off by one
  // column shows here.
  EXPECT_EQ(image.pixelColor(49, 10), QColor(9, 141, 255));
  EXPECT_EQ(image.pixelColor(50, 10), QColor(45, 41, 42));
}

TEST(MediaPlayerProgressIndicatorCellTest, TheKnobSliceIsCentredNeverLeftOfTheKnobAndCut) {
  using Cell = MediaPlayerProgressIndicatorCell;
  // Smaller than the knob: centred.
  EXPECT_EQ(Cell::sliceRectCenterInRect(QSizeF(8, 8), QRectF(10, 0, 12, 20)), QRectF(12, 6, 8, 8));
  // Wider: kept at the knob's x and cut to its width.
  EXPECT_EQ(Cell::sliceRectCenterInRect(QSizeF(14, 14), QRectF(10, 0, 12, 20)), QRectF(10, 3, 12, 14));
  // The seek knob slice fits the knob as it is.
  const QSizeF knob = mainSliceSize(QStringLiteral("Player_Knob"));
  // An empty size would also satisfy the width check that follows, so a missing slice has to stop
  // the test here.
  ASSERT_FALSE(knob.isEmpty());
  EXPECT_LE(knob.width(), 12);
  QImage image = canvas(40, 21);
  QPainter painter(&image);
  const QRectF drawn = Cell::drawSliceNamedCenterInRect(&painter, Cell::knobSliceName(), QRectF(10, 0, 12, 21));
  painter.end();
  EXPECT_EQ(drawn.size(), knob);
  EXPECT_GT(image.pixelColor(int(drawn.center().x()), int(drawn.center().y())).alpha(), 200);
  // Column 5 is left of the knob rectangle, which starts at 10, and must stay unpainted.
  EXPECT_EQ(image.pixelColor(5, 10).alpha(), 0);
  // A slice the atlas lacks draws nothing.
  QImage none = canvas(10, 10);
  QPainter p2(&none);
  EXPECT_TRUE(Cell::drawSliceNamedCenterInRect(&p2, QStringLiteral("no-such-slice"), QRectF(0, 0, 10, 10)).isEmpty());
}

TEST(MediaPlayerProgressIndicatorTest, ADragTellsTheDelegateAroundTheActions) {
  QWidget host;
  host.resize(260, 40);
  auto* bar = new MediaPlayerProgressIndicator(&host);
  // The width of 212 and the range of 200 make one point of travel one unit of value. The pointer
  // takes hold of the knob's centre, 6 in from its edge, so a press at x gives the value x - 6.
  bar->setGeometry(10, 10, 212, 21);
  bar->setMinValue(0);
  bar->setMaxValue(200);
  DragLog log;
  bar->setDelegate(&log);
  std::vector<std::pair<int, double>> actions;
  QObject::connect(bar, &MediaPlayerProgressIndicator::trackingAction, bar, [&](int type) {
    // The delegate has been told of the start before the first action.
    EXPECT_EQ(log.calls.front(), "will");
    // Reads the value inside the signal, so the bar must have moved to the pointer before it
    // reports the action.
    actions.emplace_back(type, bar->doubleValue());
  });
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(106, 10));  // knob centre at 106: value 100
  EXPECT_TRUE(bar->isTracking());
  EXPECT_EQ(log.calls, std::vector<std::string>{"will"});
  QTest::mouseMove(bar, QPoint(56, 10));
  // The release is at a new place, 6 - 6 = 0, so letting go has to update the value once more and
  // not only end the drag.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"will", "end"}));
  EXPECT_FALSE(bar->isTracking());
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0], std::make_pair(int(MediaPlayerProgressIndicator::LeftMouseDown), 100.0));
  EXPECT_EQ(actions[1], std::make_pair(int(MediaPlayerProgressIndicator::LeftMouseDragged), 50.0));
  EXPECT_EQ(actions[2], std::make_pair(int(MediaPlayerProgressIndicator::LeftMouseUp), 0.0));
  EXPECT_EQ(bar->doubleValue(), 0.0);
  EXPECT_EQ(bar->value(), 0);

  // Disabled in the middle of a drag (the window resets): the end still comes, once.
  log.calls.clear();
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(206, 10));
  EXPECT_EQ(bar->doubleValue(), 200.0);
  // Disabling has to end the drag by itself. The release that follows must not report a second
  // end, which would break the pairing of start and end that the delegate sees.
  bar->setEnabled(false);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"will", "end"}));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(206, 10));
  EXPECT_EQ(log.calls.size(), 2u);
  // A disabled bar does not track.
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 10));
  EXPECT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(bar->doubleValue(), 200.0);
}

TEST(MediaPlayerProgressIndicatorTest, DoubleValuesStayExactAndInRange) {
  MediaPlayerProgressIndicator bar;
  bar.setMaxValue(2.5);
  bar.setDoubleValue(1.2345);
  EXPECT_DOUBLE_EQ(bar.doubleValue(), 1.2345);
  // 1.2345 becomes 1234.5 thousandths and is rounded to 1235. The rounded mirror must not be read
  // back into the exact value, or the bar would show 1.235.
  EXPECT_EQ(bar.value(), 1235);  // the standard slider mirrors it in thousandths
  bar.setDoubleValue(9);
  EXPECT_DOUBLE_EQ(bar.doubleValue(), 2.5);
  // NaN compares false with everything, so plain range checks can let it through; here it has to
  // end up as 0.
  bar.setDoubleValue(std::nan(""));
  EXPECT_DOUBLE_EQ(bar.doubleValue(), 0);
  // Keys move the double value too.
  bar.setValue(2000);
  EXPECT_DOUBLE_EQ(bar.doubleValue(), 2.0);
  // A longer file.
  bar.setMaxValue(3 * 3600.0);
  bar.setDoubleValue(7199.75);
  EXPECT_DOUBLE_EQ(bar.doubleValue(), 7199.75);
  // Three hours are 10800 seconds, or 10800000 thousandths, which still fits the int of the
  // standard slider.
  EXPECT_EQ(bar.maximum(), 10800000);
}

TEST(MediaPlayerVolumeSliderCellTest, KnobRunsFromSixLeftOfTheTrackToNineShortOfItsEnd) {
  // The knob's left edge runs from -6 to 103 - 9 = 94, which is 100 of travel, so for this range x
  // is the value minus 6: 50 gives 44. With its width of 15 the knob reaches 6 past the track at
  // the maximum.
  MediaPlayerVolumeSliderCell cell;
  cell.setTrackRect(QRectF(0, 0, 103, 21));
  cell.setRange(0, 100);
  struct Case {
    double value;
    qreal x;
  } cases[] = {{0, -6}, {50, 44}, {100, 103 - 9}};
  for (const Case& c : cases) {
    cell.setDoubleValue(c.value);
    EXPECT_EQ(cell.knobRectFlipped(), QRectF(c.x, 0, 15, 21)) << c.value;
  }
  // The bar: stretched over the track at the slice's own height, centred.
  const QSizeF bar = mainSliceSize(MediaPlayerVolumeSliderCell::barSliceName());
  // Without the slice its height would be 0 and the centring check below would compare empty
  // rectangles.
  ASSERT_FALSE(bar.isEmpty());
  EXPECT_EQ(cell.barRect(QRectF(0, 0, 103, 21)), QRectF(0, (21 - bar.height()) / 2, 103, bar.height()));
  // The knob slice, centred in the knob; the pressed one while highlighted.
  const QRectF knob = cell.knobRectFlipped();
  const QSizeF slice = mainSliceSize(MediaPlayerVolumeSliderCell::knobSliceName());
  EXPECT_EQ(cell.knobImageRect(knob), QRectF(knob.x() + (15 - slice.width()) / 2, (21 - slice.height()) / 2,
                                             slice.width(), slice.height()));
  EXPECT_EQ(cell.currentKnobSliceName(), QStringLiteral("Slice-picture-313_"));
  cell.setHighlighted(true);
  EXPECT_EQ(cell.currentKnobSliceName(), QStringLiteral("Slice-picture-310_"));
}

TEST(MediaPlayerVolumeSliderTest, APressMovesTheKnobUnderThePointer) {
  QWidget host;
  host.resize(150, 40);
  auto* slider = new MediaPlayerVolumeSlider(&host);
  slider->setGeometry(0, 0, 103, 21);
  // Starts away from 50, so the press has to change the value and is counted by the spy.
  slider->setValue(30);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QSignalSpy moved(slider, &QSlider::valueChanged);
  bool pressedLook = false;
  // The pressed look only lasts while the button is down, so it is sampled during the press.
  // syncCell() comes before each look at the cell so that the slider's current state is what gets
  // read.
  QObject::connect(slider, &QSlider::sliderPressed, slider, [&] {
    slider->syncCell();
    pressedLook = slider->cell()->isHighlighted();
  });
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(51, 10));  // knob centre (103 - 3) x 0.5 + 1.5
  EXPECT_TRUE(pressedLook);
  EXPECT_EQ(slider->value(), 50);
  // x = 200 is far outside the 103-point slider; the drag goes on there and the value stops at the
  // maximum.
  QTest::mouseMove(slider, QPoint(200, 10));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_EQ(slider->value(), 100);
  slider->syncCell();
  EXPECT_FALSE(slider->cell()->isHighlighted());
  // At least two changes are expected, 30 to 50 on the press and 50 to 100 on the drag or release;
  // extra steps in between are allowed.
  EXPECT_GE(moved.count(), 2);
  // It draws the bar across its width.
  const QImage image = slider->grab().toImage();
  EXPECT_GT(image.pixelColor(30, 10).alpha(), 200);
}
