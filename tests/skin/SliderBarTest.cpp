// The seek bar: position mapping, the clamps of length and position, the
// reports of clicks and drags, the guards of an empty range, the three-part
// pieces and a few painted probe pixels with images made here.

#include "CustomSliderBar.h"
#include "CustomSliderBarDelegate.h"
#include "UIManager.h"
#include "Bundle.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every report as a line of text, in order.
class RecordingDelegate : public CustomSliderBarDelegate {
 public:
  // Keeping the reports as strings lets one comparison check kind, value and order together, so a
  // report that is extra, missing or out of turn fails the test.
  std::vector<std::string> calls;
  // The sender of the latest report. It points at the bar without owning it, and stays null until
  // a report arrives.
  CustomSliderBar* lastBar = nullptr;
  void customSliderBarChangePosValue(CustomSliderBar* bar, int64_t value) override {
    lastBar = bar;
    calls.push_back("pos " + std::to_string(value));
  }
  void customSliderBarDragStateChanged(CustomSliderBar* bar, bool dragging, int64_t value) override {
    lastBar = bar;
    // The sign tells the two ends of a drag apart: a drag that starts at 100 is stored as "drag+
    // 100", one that ends at 400 as "drag- 400".
    calls.push_back(std::string(dragging ? "drag+ " : "drag- ") + std::to_string(value));
  }
  void customSliderBarTrimChanged(CustomSliderBar* bar) override {
    lastBar = bar;
    calls.push_back("trim");
  }
};

// Only answers the position report.
class PositionOnlyDelegate : public CustomSliderBarDelegate {
 public:
  // Drag and trim reports leave no trace here because they fall through to the base class, so this
  // list holds position values alone.
  std::vector<int64_t> positions;
  void customSliderBarChangePosValue(CustomSliderBar*, int64_t value) override { positions.push_back(value); }
};

// A single colour survives stretching and slicing unchanged, which is why the paint tests can
// compare probe pixels exactly.
QImage solid(int w, int h, const QColor& c) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(c);
  return image;
}

// 128 wide: the track runs from x 14 to 114, 100 points for length 1000.
struct Bar {
  CustomSliderBar bar;
  RecordingDelegate delegate;
  // The width comes first here and the length second. With the defaults one point stands for 10
  // units of length, so a click at x 64 means (64 - 14) * 10 = 500.
  Bar(int width = 128, int64_t length = 1000) {
    bar.resize(width, 20);
    bar.setDelegate(&delegate);
    bar.setLength(length);
  }
};

}  // namespace

// A time maps to 14 + t / length * (width - 28), so 250 of 1000 gives 14 + 0.25 * 100 = 39.
// Neither direction clamps to the track: -100 maps to x 4 and back again.
TEST(SliderBarTest, MapsTimesAndPointsAcrossTheInsetTrack) {
  struct Case {
    int64_t t;
    float x;
  };
  for (const Case& c : {Case{0, 14.f}, Case{500, 64.f}, Case{1000, 114.f}, Case{250, 39.f}, Case{-100, 4.f}}) {
    EXPECT_FLOAT_EQ(CustomSliderBar::pointXFromTime(c.t, 1000, 128.f), c.x) << c.t;
    // The inverse is compared exactly, since it returns an integer.
    EXPECT_EQ(CustomSliderBar::timeFromPointX(c.x, 1000, 128.f), c.t) << c.x;
  }
  // Truncated toward zero on both sides of the start.
  EXPECT_EQ(CustomSliderBar::timeFromPointX(14.09f, 1000, 128.f), 0);
  // This is -0.5 before the cast. Rounding down would give -1 where truncation gives 0.
  EXPECT_EQ(CustomSliderBar::timeFromPointX(13.95f, 1000, 128.f), 0);
  // This is -1.5 before the cast, which truncates to -1 where rounding down would give -2.
  EXPECT_EQ(CustomSliderBar::timeFromPointX(13.85f, 1000, 128.f), -1);
  // The track is 3 high and centred, (20 - 3) / 2 = 8.5, with 14 points left free at either end.
  EXPECT_EQ(CustomSliderBar::sliderBarRect(128, 20), QRectF(14, 8.5, 100, 3));
}

// Both mappings need a fallback because they would divide by the length or by the width less 28.
// The last check covers the other hazard: C++ leaves the conversion of a floating value beyond
// int64_t undefined, so the result has to be limited before the cast.
TEST(SliderBarTest, EmptyRangeMapsToTheStartWithoutDividing) {
  // Zero length, zero width, exactly 28 and narrower: no range.
  for (auto [length, width] : std::vector<std::pair<int64_t, float>>{{0, 128.f}, {1000, 28.f}, {1000, 10.f}, {1000, 0.f}}) {
    // A width of 28 leaves 0 points between the insets and a width of 10 leaves -18, so the test
    // has to be "greater than 28" and not "not equal to 28".
    EXPECT_FALSE(CustomSliderBar::hasRange(length, width));
    // The fallback is the left inset itself, even on a bar of width 10 where x 14 lies outside the
    // widget.
    EXPECT_FLOAT_EQ(CustomSliderBar::pointXFromTime(500, length, width), 14.f);
    EXPECT_EQ(CustomSliderBar::timeFromPointX(100.f, length, width), 0);
  }
  // One point of track is enough to count as a range.
  EXPECT_TRUE(CustomSliderBar::hasRange(1000, 29.f));
  // Huge values saturate instead of overflowing.
  EXPECT_EQ(CustomSliderBar::timeFromPointX(1e30f, INT64_MAX, 128.f), INT64_MAX);
}

// The upper clamp works from both sides: setPos limits the new position to the current length, and
// setLength pulls an existing position down. An owner that sets both should therefore set the
// length first.
TEST(SliderBarTest, PositionNeverExceedsLength) {
  Bar b;
  b.bar.setPos(2000);
  EXPECT_EQ(b.bar.pos(), 1000);
  EXPECT_FLOAT_EQ(b.bar.curPointX(), 114.f);
  b.bar.setPos(500);
  EXPECT_FLOAT_EQ(b.bar.curPointX(), 64.f);
  // The position was 500, so shortening the length to 300 has to move it as well.
  b.bar.setLength(300);
  EXPECT_EQ(b.bar.pos(), 300);
  b.bar.setPos(-50);  // no lower clamp
  EXPECT_EQ(b.bar.pos(), -50);
}

// The press alone does not show whether a click or a drag is coming, so the bar holds its report
// back. A release with no move in between makes it a click with one position and no drag pair.
TEST(SliderBarTest, PlainClickReportsOnePositionAndNoDrag) {
  Bar b;
  QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(64, 10));
  EXPECT_TRUE(b.delegate.calls.empty());  // nothing until release
  QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(64, 10));
  EXPECT_EQ(b.delegate.calls, (std::vector<std::string>{"pos 500"}));
  EXPECT_EQ(b.delegate.lastBar, &b.bar);
  // The bar keeps the pointer's place and the position apart: pos() is still 0 while the knob
  // already stands at x 64. An owner that ignores the report leaves the two different.
  EXPECT_EQ(b.bar.pos(), 0);  // the owner sets the position, not the bar
  EXPECT_FLOAT_EQ(b.bar.curPointX(), 64.f);
}

// The points 24, 44 and 54 stand for 100, 300 and 400.
TEST(SliderBarTest, DragReportsStartEachStepAndEnd) {
  Bar b;
  QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(24, 10));
  // The first move turns the press into a drag. It sends two reports: the start with the value of
  // the press, 100, and then the position under the pointer, 300.
  QTest::mouseMove(&b.bar, QPoint(44, 10));
  QTest::mouseMove(&b.bar, QPoint(54, 10));
  QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(54, 10));
  // The release ends the drag with the last value and adds no further "pos" report.
  EXPECT_EQ(b.delegate.calls,
            (std::vector<std::string>{"drag+ 100", "pos 300", "pos 400", "drag- 400"}));
}

// The two ends behave differently. Past the right end the value itself is limited to the length,
// while past the left end only the knob is held and the negative value goes out to the delegate.
TEST(SliderBarTest, DragPastTheEndsReportsLengthAndNegativeValues) {
  Bar b;
  QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(64, 10));
  // Unlimited, x 126 would mean 1120. The report says 1000.
  QTest::mouseMove(&b.bar, QPoint(126, 10));
  EXPECT_FLOAT_EQ(b.bar.curPointX(), 114.f);
  // x 4 is 10 points before the track, which gives -100 in both the position report and the end of
  // the drag.
  QTest::mouseMove(&b.bar, QPoint(4, 10));
  EXPECT_FLOAT_EQ(b.bar.curPointX(), 14.f);  // the knob stays at the start
  QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(4, 10));
  EXPECT_EQ(b.delegate.calls,
            (std::vector<std::string>{"drag+ 500", "pos 1000", "pos -100", "drag- -100"}));
}

// QWidget drops mouse events while it is disabled, so the press never starts a click or drag that
// the later move or release could finish.
TEST(SliderBarTest, DisabledBarReportsNothing) {
  Bar b;
  b.bar.setEnabled(false);
  QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(64, 10));
  QTest::mouseMove(&b.bar, QPoint(80, 10));
  QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(80, 10));
  EXPECT_TRUE(b.delegate.calls.empty());
}

TEST(SliderBarTest, EmptyRangeClicksReportStart) {
  // The range is empty in two ways: no length, or no track left between the insets.
  for (auto [length, width] : std::vector<std::pair<int64_t, int>>{{0, 128}, {1000, 28}, {1000, 20}}) {
    Bar b(width, length);
    // The press lies off the centre and the move ends at the last column, so the zeros come from
    // the guard and not from the place of the pointer.
    QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(width / 2 + 3, 10));
    QTest::mouseMove(&b.bar, QPoint(width - 1, 10));
    QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(width - 1, 10));
    EXPECT_EQ(b.delegate.calls, (std::vector<std::string>{"drag+ 0", "pos 0", "drag- 0"})) << length << " " << width;
  }
}

// The bar is itself a delegate: reports sent to it are passed on to its own delegate. The first
// half runs a whole drag against a delegate that overrides one method, the second half checks the
// forwarding.
TEST(SliderBarTest, PartialDelegateAndTrimForwarding) {
  CustomSliderBar bar;
  bar.resize(128, 20);
  bar.setLength(1000);
  PositionOnlyDelegate only;
  bar.setDelegate(&only);
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(24, 10));
  QTest::mouseMove(&bar, QPoint(34, 10));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(34, 10));
  bar.customSliderBarTrimChanged(nullptr);
  // The drag starts at 100 and moves to 200. Only the move is a position report; the start value
  // goes out through the drag report, which this delegate does not override.
  EXPECT_EQ(only.positions, (std::vector<int64_t>{200}));

  RecordingDelegate rec;
  bar.setDelegate(&rec);
  CustomSliderBar other;
  // The sender passed in is another bar, which shows that the argument is replaced when the report
  // is forwarded.
  bar.customSliderBarTrimChanged(&other);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"trim"}));
  EXPECT_EQ(rec.lastBar, &bar);  // always the bar itself
  // Clearing the delegate also means the bar holds no pointer to the local delegates, which are
  // destroyed before it.
  bar.setDelegate(nullptr);
  bar.customSliderBarChangePosValue(&bar, 5);  // no delegate: nothing happens
}

TEST(SliderBarTest, ThreePartPiecesUseShrunkenCaps) {
  // A rectangle 6 wide uses caps of 3; an image 9 wide uses source caps of 3.
  auto pieces = CustomSliderBar::threePartPieces(QSizeF(9, 3), QRectF(10, 2, 6, 3));
  ASSERT_EQ(pieces.size(), 3);
  EXPECT_EQ(pieces[0].target, QRectF(10, 2, 3, 3));
  // No room is left between two caps of 3 in a width of 6, yet the middle is 1 wide because it
  // reaches half a point into either cap.
  EXPECT_EQ(pieces[1].target, QRectF(12.5, 2, 1, 3));
  EXPECT_EQ(pieces[2].target, QRectF(13, 2, 3, 3));
  EXPECT_EQ(pieces[0].source, QRectF(0, 0, 3, 3));
  EXPECT_EQ(pieces[1].source, QRectF(3, 0, 3, 3));
  EXPECT_EQ(pieces[2].source, QRectF(6, 0, 3, 3));
  pieces = CustomSliderBar::threePartPieces(QSizeF(20, 3), QRectF(0, 0, 100, 3));
  // Full caps are 4 wide. The middle would run from 4 to 96 and is widened by half a point at both
  // ends, so it starts at 3.5 and is 93 wide.
  EXPECT_EQ(pieces[1].target, QRectF(3.5, 0, 93, 3));
  EXPECT_EQ(pieces[2].source, QRectF(16, 0, 4, 3));
  // A fill of no width or of negative width gives no pieces, so a caller can pass such a rectangle
  // on without checking it.
  EXPECT_TRUE(CustomSliderBar::threePartPieces(QSizeF(20, 3), QRectF(0, 0, 0, 3)).isEmpty());
  EXPECT_TRUE(CustomSliderBar::threePartPieces(QSizeF(20, 3), QRectF(0, 0, -5, 3)).isEmpty());
}

namespace {

// Drawing straight into an image of the bar's own size needs no window and keeps one pixel per
// point, so the probe coordinates are the bar's coordinates.
QImage paintBar(CustomSliderBar& bar) {
  QImage out(bar.width(), bar.height(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::white);
  QPainter p(&out);
  bar.drawContents(&p);
  return out;
}

}  // namespace

TEST(SliderBarTest, PaintsTrackFillAndKnob) {
  CustomSliderBar bar;
  // An odd height puts the 3-point track on whole rows, (21 - 3) / 2 = 9, so rows 9 to 11 have
  // clean colours. At height 20 it would start at 8.5.
  bar.resize(128, 21);
  bar.setProgressBackImage(solid(12, 3, Qt::blue));
  bar.setProgressImage(solid(12, 3, Qt::red));
  bar.setProgressPointImage(solid(6, 6, Qt::green));
  bar.setLength(1000);
  bar.setPos(500);
  QImage img = paintBar(bar);
  EXPECT_EQ(img.pixelColor(40, 10), QColor(Qt::red));     // filled part
  EXPECT_EQ(img.pixelColor(90, 10), QColor(Qt::blue));    // track after the knob
  EXPECT_EQ(img.pixelColor(64, 10), QColor(Qt::green));   // knob centre
  // Row 12 lies below the track, so green here can come only from the knob.
  EXPECT_EQ(img.pixelColor(64, 12), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(90, 5), QColor(Qt::white));    // above the track
  EXPECT_EQ(img.pixelColor(5, 10), QColor(Qt::white));     // the inset

  // Zero length: no fill, knob at the start.
  bar.setLength(0);
  // Length 0 also pulled the position down from 500, and x 40, red before, now shows the bare
  // track.
  img = paintBar(bar);
  EXPECT_EQ(img.pixelColor(40, 10), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(14, 10), QColor(Qt::green));
  EXPECT_FLOAT_EQ(bar.curPointX(), 14.f);

  // A bar of 28 points or less draws without failing and shows no fill.
  for (int w : {28, 20, 1}) {
    bar.resize(w, 21);
    // The length was 0 from the step before. It has to be restored ahead of setPos, which would
    // otherwise limit 800 to 0.
    bar.setLength(1000);
    bar.setPos(800);
    img = paintBar(bar);
    for (int x = 0; x < w; ++x) EXPECT_NE(img.pixelColor(x, 10), QColor(Qt::red)) << w << " " << x;
  }
}

// The times 200 and 600 map to x 34 and 74. The probe at 50 lies between them, those at 30 and 80
// just outside. No position is set, so the red comes from the two times passed in.
TEST(SliderBarTest, HighlightPaintsTheRangeWithTheProgressImage) {
  CustomSliderBar bar;
  bar.resize(128, 21);
  bar.setProgressImage(solid(12, 3, Qt::red));
  bar.setLength(1000);
  QImage out(128, 21, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter p(&out);
    bar.drawHighlightSelectedFrom(&p, 200, 600);
  }
  EXPECT_EQ(out.pixelColor(50, 10), QColor(Qt::red));
  EXPECT_EQ(out.pixelColor(30, 10), QColor(Qt::white));
  EXPECT_EQ(out.pixelColor(80, 10), QColor(Qt::white));
}

TEST(SliderBarTest, DefaultImagesAreTheMainAtlasSlices) {
  CustomSliderBar bar;
  EXPECT_EQ(bar.currentProgressImage(), UIManager::sliceNamedInMain("Slice-picture-310_"));
  EXPECT_EQ(bar.currentProgressBackImage(), UIManager::sliceNamedInMain("Slice-picture-313_"));
  EXPECT_EQ(bar.currentProgressPointImage(), UIManager::sliceNamedInMain("TWknobFocusImage_"));
  // An image set by the owner replaces the default slice for that part.
  const QImage own = solid(5, 5, Qt::red);
  bar.setProgressPointImage(own);
  EXPECT_EQ(bar.currentProgressPointImage(), own);
}

// The application's art describes every slice the sliders and progress bars
// draw by default.
TEST(SliderBarTest, ApplicationArtHasTheDefaultSlices) {
  const QString path = platform::Bundle::main().pathForResource("MainSlice", "xml");
  // Without the path there is nothing to open, so the test stops here.
  ASSERT_FALSE(path.isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(file.readAll());
  QStringList names{"Slice-picture-310_", "Slice-picture-313_", "TWknobFocusImage_", "Slice-picture-565_",
                    "Slice-picture-567_", "Slice-picture-551_"};
  // Both ends are included, which adds eleven names. 551 is listed by hand above and 552 is not
  // required.
  for (int i = 553; i <= 563; ++i) names << QString("Slice-picture-%1_").arg(i);
  for (const QString& name : names)
    EXPECT_TRUE(xml.contains(QString("name=\"%1\"").arg(name))) << name.toStdString();
}
