// The skinned slider cells: knob and track geometry, the filled part, the
// pressed and disabled looks, tick marks, the guards of an empty range, the
// flat cell's knob position, and a slider using the image cell.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "CustomSlider.h"
#include "CustomSliderCell.h"
#include "OVCustomSlider.h"
#include "OVCustomSliderCell.h"
#include "UIManager.h"

namespace {

// One flat colour keeps its value when a cap or middle is stretched, so a probe pixel tells which
// image covers it.
QImage solid(int w, int h, const QColor& c) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(c);
  return image;
}

// Compares channel by channel and ignores alpha. It serves places where blending or antialiasing
// may shift a value a little.
bool near(const QColor& a, const QColor& b, int tol = 3) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

// The four parts have clearly different colours, so a single pixel shows which of them was drawn
// last.
const QColor kTrack(0, 0, 200);
const QColor kFill(200, 0, 0);
const QColor kKnob(0, 200, 0);
const QColor kFocus(200, 200, 0);

// A 120 x 21 cell with a 9 x 4 track, a 9 x 4 fill and 10 x 10 knobs.
void skin(OVCustomSliderCell& cell) {
  // A length of 9 splits into caps of 4 and a middle of 1, the smallest image that still has all
  // three parts.
  cell.setSliderTrackImage(solid(9, 4, kTrack));
  cell.setSliderTrackPosImage(solid(9, 4, kFill));
  cell.setKnobNormalImage(solid(10, 10, kKnob));
  cell.setKnobFocusImage(solid(10, 10, kFocus));
  cell.setCellSize(QSizeF(120, 21));
  // The range 0 to 1 makes the value equal to the fraction of the knob's travel: 0.5 * (120 - 10)
  // puts its left edge at 55.
  cell.setRange(0, 1);
  cell.setDoubleValue(0.5);
}

// The cell draws at the size that skin() gave it, so the canvas must be 120 x 21 too. Black shows
// where nothing was painted and serves as the backdrop for the dimmed knob.
QImage paint(const OVCustomSliderCell& cell) {
  QImage out(120, 21, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  QPainter p(&out);
  cell.drawWithFrame(&p);
  return out;
}

}  // namespace

TEST(SliderCellTest, ImageCellGeometry) {
  OVCustomSliderCell cell;
  skin(cell);
  // The knob is centred across the cell at (21 - 10) / 2 = 5.5 and keeps the half point here.
  EXPECT_EQ(cell.knobRectFlipped(true), QRectF(55, 5.5, 10, 10));
  EXPECT_EQ(cell.trackInset(), 0);
  // Centring gives (21 - 4) / 2 = 8.5, and the track starts at 9. The shift to a whole row keeps
  // its edges sharp.
  EXPECT_EQ(cell.insetTrackRect(), QRectF(0, 9, 120, 4));
  const auto track = cell.trackPieces();
  ASSERT_EQ(track.size(), 3);
  EXPECT_EQ(track[0].target, QRectF(0, 9, 4, 4));
  // One source column is stretched over the 112 points that the two caps leave free.
  EXPECT_EQ(track[1].source, QRectF(4, 0, 1, 4));
  EXPECT_EQ(track[1].target, QRectF(4, 9, 112, 4));
  EXPECT_EQ(track[2].source, QRectF(5, 0, 4, 4));
  EXPECT_EQ(track[2].target, QRectF(116, 9, 4, 4));
  const auto fill = cell.fillPieces(cell.knobRectFlipped(true));
  // The fill has a start cap and a body but no end cap, because its right end lies under the knob.
  ASSERT_EQ(fill.size(), 2);
  EXPECT_EQ(fill[0].target, QRectF(0, 9, 4, 4));
  EXPECT_EQ(fill[1].target, QRectF(4, 9, 56, 4));  // up to the knob's centre
  // The picture is drawn at y 5 although the knob's rectangle starts at 5.5.
  EXPECT_EQ(cell.knobImageRect(cell.knobRectFlipped(true)), QRectF(55, 5, 10, 10));
  // Knob at or before the start: no fill.
  EXPECT_TRUE(cell.fillPieces(QRectF(-10, 5, 10, 10)).isEmpty());
  // The knob's centre is exactly at 0 here, the limit at which the fill has no width left.
  EXPECT_TRUE(cell.fillPieces(QRectF(-5, 5, 10, 10)).isEmpty());
  // A fill narrower than the cap keeps a non-negative cap.
  const auto thin = cell.fillPieces(QRectF(-4.5, 5, 10, 10));
  // The centre is at 0.5, so the fill is much narrower than its 4-point cap. Both pieces are still
  // returned.
  ASSERT_EQ(thin.size(), 2);
  EXPECT_GE(thin[0].target.width(), 0.0);
}

// Tick marks change the layout: the knob's rectangle grows from 10 to 12 in height, its y depends
// on the flipped flag, and the fill is left out.
TEST(SliderCellTest, ImageCellTickMarksAndFixedSize) {
  OVCustomSliderCell cell;
  skin(cell);
  cell.setNumberOfTickMarks(3);
  EXPECT_EQ(cell.knobRectFlipped(true), QRectF(55, 7.5, 10, 12));
  EXPECT_EQ(cell.knobRectFlipped(false), QRectF(55, 3.5, 10, 12));
  EXPECT_TRUE(cell.fillPieces(cell.knobRectFlipped(true)).isEmpty());
  const QImage img = paint(cell);
  // Index 2 is the last of the three marks.
  const QRectF tick = cell.rectOfTickMarkAtIndex(2);
  EXPECT_EQ(img.pixelColor(int(tick.x()), int(tick.center().y())), QColor(Qt::white));
  // The same pixel shows the fill when there are no tick marks, as ImageCellLooks checks.
  EXPECT_EQ(img.pixelColor(30, 10), kTrack);  // no fill with tick marks
  // The control size and the tick position are fixed for this cell. Both setters accept a value,
  // and the getters still answer with the constants.
  cell.setControlSize(2);
  cell.setTickMarkPosition(1);
  EXPECT_EQ(cell.controlSize(), OVCustomSliderCell::kSmallControlSize);
  EXPECT_EQ(cell.tickMarkPosition(), OVCustomSliderCell::kTickMarkBelow);
}

TEST(SliderCellTest, ImageCellLooks) {
  OVCustomSliderCell cell;
  skin(cell);
  QImage img = paint(cell);
  EXPECT_EQ(img.pixelColor(30, 10), kFill);
  EXPECT_EQ(img.pixelColor(90, 10), kTrack);
  // Row 7 lies above the track, which covers rows 9 to 12, so the colour can come only from the
  // knob.
  EXPECT_EQ(img.pixelColor(60, 7), kKnob);
  // Tracking switches to the focus picture and stopTracking switches back; the value and the
  // geometry stay as they were.
  cell.startTracking();
  EXPECT_EQ(paint(cell).pixelColor(60, 7), kFocus);
  cell.stopTracking();
  EXPECT_EQ(paint(cell).pixelColor(60, 7), kKnob);
  // Disabled: dimmed knob over black, no fill, the bar unchanged.
  cell.setEnabled(false);
  // The knob is drawn at 0.6 opacity: over black, 200 * 0.6 = 120. The missing fill uncovers the
  // track at x 30.
  img = paint(cell);
  EXPECT_TRUE(near(img.pixelColor(60, 6), QColor(0, 120, 0)))
      << img.pixelColor(60, 6).name().toStdString();
  EXPECT_EQ(img.pixelColor(30, 10), kTrack);
}

// Along the vertical axis the minimum is at the bottom. The knob travels 120 - 10 = 110 points, so
// the value 25 of 100 puts its top at 110 * 0.75 = 82.5.
TEST(SliderCellTest, VerticalImageCell) {
  OVCustomSliderCell cell;
  cell.setSliderTrackImage(solid(4, 9, kTrack));
  cell.setSliderTrackPosImage(solid(4, 9, kFill));
  cell.setKnobNormalImage(solid(10, 10, kKnob));
  cell.setKnobFocusImage(solid(10, 10, kFocus));
  cell.setVertical(true);
  cell.setCellSize(QSizeF(21, 120));
  cell.setRange(0, 100);
  cell.setDoubleValue(25);
  const QRectF knob = cell.knobRectFlipped(true);
  EXPECT_EQ(knob, QRectF(5.5, 82.5, 10, 10));
  // The vertical track is shortened by half a knob at both ends, while the horizontal one runs the
  // full width.
  EXPECT_EQ(cell.trackInset(), 5);
  EXPECT_EQ(cell.insetTrackRect(), QRectF(9, 5, 4, 110));
  const auto track = cell.trackPieces();
  ASSERT_EQ(track.size(), 3);
  // The caps now lie along the height: 110 - 2 * 4 leaves 102 for the middle.
  EXPECT_EQ(track[1].target, QRectF(9, 9, 4, 102));
  EXPECT_EQ(track[2].target, QRectF(9, 111, 4, 4));
  const auto fill = cell.fillPieces(knob);
  ASSERT_EQ(fill.size(), 2);
  EXPECT_EQ(fill[0].target, QRectF(9, 111, 4, 4));  // the end cap at the bottom
  // The body runs from the knob's centre, 82.5 + 5 = 87.5, down to the end cap at 111.
  EXPECT_EQ(fill[1].target, QRectF(9, 87.5, 4, 23.5));
  // The canvas is built here because paint() has the horizontal size built in.
  QImage img(21, 120, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    cell.drawWithFrame(&p);
  }
  EXPECT_EQ(img.pixelColor(10, 100), kFill);
  EXPECT_EQ(img.pixelColor(10, 40), kTrack);
  EXPECT_EQ(img.pixelColor(10, 87), kKnob);
  EXPECT_EQ(img.pixelColor(2, 40), QColor(Qt::black));
  cell.setDoubleValue(0);  // knob at the bottom: no fill above the cap
  // fillPieces works from the rectangle it is given and not from the cell's value, so the test can
  // pass a knob beyond the end of the track.
  EXPECT_TRUE(cell.fillPieces(QRectF(5.5, 120, 10, 10)).isEmpty());
}

// With equal ends the fraction would be 0 / 0. Both cells have to answer 0 instead, or the knob's
// position would not be a number.
TEST(SliderCellTest, EmptyRangeKeepsTheKnobAtTheStart) {
  OVCustomSliderCell cell;
  skin(cell);
  cell.setRange(5, 5);
  cell.setDoubleValue(5);
  EXPECT_DOUBLE_EQ(cell.valueFraction(), 0.0);
  EXPECT_EQ(cell.knobRectFlipped(true).x(), 0.0);
  EXPECT_EQ(paint(cell).pixelColor(5, 7), kKnob);

  CustomSliderCell flat;
  flat.setControlViewWidth(112);
  flat.setRange(3, 3);
  // The value 7 lies outside the range 3 to 3 and still leaves the knob at x 0.
  flat.setDoubleValue(7);
  EXPECT_EQ(flat.knobRectFlipped(true), QRectF(0, 5, 10, 10));
}

TEST(SliderCellTest, FlatCellGeometryAndPaint) {
  CustomSliderCell cell;
  cell.setControlViewWidth(112);
  cell.setRange(0, 1);
  cell.setDoubleValue(0.5);
  // The flat cell's travel is 100 for a width of 112, so the middle value puts the left edge at
  // 50.
  EXPECT_EQ(cell.knobRectFlipped(true), QRectF(50, 5, 10, 10));
  EXPECT_EQ(CustomSliderCell::trackRect(QRectF(0, 0, 112, 15)), QRectF(0, 9.5, 112, 2));
  // A height of 31 centres the 2-point line at (31 - 2) / 2 = 14.5. The height of 15 above gives
  // 9.5 and not its own centre 6.5, so a low frame does not centre the line.
  EXPECT_EQ(CustomSliderCell::trackRect(QRectF(0, 0, 112, 31)), QRectF(0, 14.5, 112, 2));
  QImage img(112, 21, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    cell.drawWithFrame(&p, QSizeF(112, 21));
  }
  EXPECT_TRUE(near(img.pixelColor(100, 10), CustomSliderCell::trackColor(), 40))
      << img.pixelColor(100, 10).name().toStdString();
  EXPECT_TRUE(near(img.pixelColor(20, 10), CustomSliderCell::trackColor(), 40));
  EXPECT_EQ(img.pixelColor(55, 10), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(100, 3), QColor(Qt::black));
}

TEST(SliderCellTest, SliderTracksWithThePressedKnob) {
  OVCustomSlider slider;
  // The cell gets its images first. Its range 0 to 1 is then replaced by the slider's own.
  skin(*slider.cell());
  slider.resize(120, 21);
  slider.setRange(0, 100);
  QSignalSpy moved(&slider, &QSlider::valueChanged);
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_TRUE(slider.cell()->isPressed());
  // A press takes the value straight from the pointer instead of moving one page: (60 - 5) / 110
  // is the middle of the travel.
  EXPECT_EQ(slider.value(), 50);
  QTest::mouseMove(&slider, QPoint(115, 10));
  // The pointer at 115 is the centre of a knob at the far end, whose left edge is 110.
  EXPECT_EQ(slider.value(), 100);
  QImage shot = slider.grab().toImage();
  // x 114 lies inside the knob at 110 to 120, and row 7 is clear of the track, so the pixel tells
  // the pressed picture from the normal one.
  EXPECT_EQ(shot.pixelColor(114, 7), kFocus);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(115, 10));
  EXPECT_FALSE(slider.cell()->isPressed());
  EXPECT_EQ(slider.value(), 100);
  EXPECT_GE(moved.count(), 2);
  shot = slider.grab().toImage();
  EXPECT_EQ(shot.pixelColor(114, 7), kKnob);
}

// The knob's centre runs from y 115 at the minimum up to y 5 at the maximum, so y 60 is the middle
// and gives 50.
TEST(SliderCellTest, VerticalSliderMapsFromTheBottom) {
  OVCustomSlider slider;
  slider.setOrientation(Qt::Vertical);
  skin(*slider.cell());
  slider.resize(21, 120);
  slider.setRange(0, 100);
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(10, 115));
  EXPECT_EQ(slider.value(), 0);
  QTest::mouseMove(&slider, QPoint(10, 60));
  EXPECT_EQ(slider.value(), 50);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(10, 60));
  // skin() never sets the direction, so the cell has taken it from the slider's orientation.
  EXPECT_TRUE(slider.cell()->isVertical());
  EXPECT_FALSE(slider.cell()->isPressed());
}

TEST(SliderCellTest, DefaultImagesAreTheMainAtlasSlices) {
  OVCustomSliderCell cell;
  EXPECT_EQ(cell.sliderTrackImage(), UIManager::sliceNamedInMain("Slice-picture-313_"));
  EXPECT_EQ(cell.sliderTrackPosImage(), UIManager::sliceNamedInMain("Slice-picture-310_"));
  EXPECT_EQ(cell.knobNormalImage(), UIManager::sliceNamedInMain("TWknobFocusImage_"));
  // Both knob pictures start as the same slice, so a press changes the look only after one of them
  // is set.
  EXPECT_EQ(cell.knobFocusImage(), UIManager::sliceNamedInMain("TWknobFocusImage_"));
  EXPECT_FALSE(cell.isPressed());
}

TEST(SliderCellTest, FlatSliderPutsTheKnobCentreUnderThePointer) {
  CustomSlider slider;
  slider.resize(112, 21);
  slider.setRange(0, 100);
  QSignalSpy moved(&slider, &QSlider::valueChanged);
  // The knob runs from x 0 to 100 (its centre from 5 to 105).
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(55, 10));
  // The knob's left edge is the pointer less half a knob: 55 - 5 = 50 of 100 points.
  EXPECT_EQ(slider.value(), 50);
  // The geometry is read directly from the cell with no paint in between, so the cell has to be
  // brought up to date with the slider first.
  slider.syncCell();
  EXPECT_EQ(slider.cell()->knobRectFlipped(true), QRectF(50, 5, 10, 10));
  QImage shot = slider.grab().toImage();
  EXPECT_EQ(shot.pixelColor(55, 10), QColor(Qt::white));
  EXPECT_TRUE(near(shot.pixelColor(100, 10), CustomSliderCell::trackColor(), 40));
  QTest::mouseMove(&slider, QPoint(111, 10));
  // The left edge would be 106, which is limited to 100. The next move asks for -4 and is limited
  // to 0.
  EXPECT_EQ(slider.value(), 100);
  QTest::mouseMove(&slider, QPoint(1, 10));
  EXPECT_EQ(slider.value(), 0);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(30, 10));
  // The release sets the value from its own point, 30 - 5 = 25, without needing a move there
  // first.
  EXPECT_EQ(slider.value(), 25);
  // One signal for each of the values 50, 100, 0 and 25.
  EXPECT_EQ(moved.count(), 4);
  shot = slider.grab().toImage();
  EXPECT_EQ(shot.pixelColor(30, 10), QColor(Qt::white));

  // An empty range keeps the knob at the start, clicks included.
  slider.setRange(7, 7);
  // Setting the range to 7 to 7 has already moved the value to 7. The click then has no span to
  // map onto and must leave it there.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(80, 10));
  EXPECT_EQ(slider.value(), 7);
  EXPECT_EQ(slider.grab().toImage().pixelColor(5, 10), QColor(Qt::white));
}
