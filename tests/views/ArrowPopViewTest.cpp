/*
 * Exercises an arrow pop-up list, a three-part picture button and a pop-up button's cell, first
 * through static geometry functions and then through live widgets. The list counts display rows
 * upwards from its bottom edge but reports them in the order they were added, so a click passes
 * from widget y to display row to reported row before a recording delegate sees it. Painting is
 * checked with flat-coloured pictures and single pixels read from a grab, which keeps the
 * expectations free of glyph shapes. Pictures looked up by name must be available to the test
 * program, or the default bezel checks fail.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <vector>

#include "ImageNamed.h"
#include "MTArrowPopView.h"
#include "MTArrowPopViewDelegate.h"
#include "MTPopUpButton.h"
#include "MTPopUpButtonCell.h"
#include "MTThreePartButton.h"
#include "TestSupport.h"
#include "ThreePartImageDrawer.h"
#include "UIManager.h"

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// Keeps the reports in arrival order, so a test can check their sequence and number as well as
// their values.
struct Clicks : MTArrowPopViewDelegate {
  std::vector<std::pair<int, int>> rows;  // (row, type)
  void popView(MTArrowPopView*, int row, int type) override { rows.emplace_back(row, type); }
};

TEST(ThreePartImageDrawerTest, PieceRects) {
  using V = QVector<QRectF>;
  // Across the frame the caps keep their own widths and the centre takes the rest, 100 - 8 - 12 =
  // 80. The pictures' height of 22 gives way to the frame's 20.
  EXPECT_EQ(
      ThreePartImageDrawer::pieceRects(QRectF(0, 0, 100, 20), QSizeF(8, 22), QSizeF(12, 22), false),
      (V{{0, 0, 8, 20}, {8, 0, 80, 20}, {88, 0, 12, 20}}));
  // With the vertical flag the same split runs down the height: 80 - 10 - 30 = 40 for the centre.
  EXPECT_EQ(
      ThreePartImageDrawer::pieceRects(QRectF(0, 0, 50, 80), QSizeF(50, 10), QSizeF(50, 30), true),
      (V{{0, 0, 50, 10}, {0, 10, 50, 40}, {0, 50, 50, 30}}));
  // Caps wider than the frame shrink in proportion; no centre.
  EXPECT_EQ(
      ThreePartImageDrawer::pieceRects(QRectF(0, 0, 10, 20), QSizeF(10, 20), QSizeF(10, 20), false),
      (V{{0, 0, 5, 20}, {5, 0, 0, 20}, {5, 0, 5, 20}}));
}

// Row rectangles and hit bands are separate scales: rectangles start at 15 and step by 20, while
// the bands that turn y into a row are 25 high. Changing one does not move the other.
TEST(ArrowPopViewTest, RowGeometryAndReportedRows) {
  EXPECT_EQ(MTArrowPopView::rowRect(0, 260), QRectF(0, 15, 260, 20));
  EXPECT_EQ(MTArrowPopView::rowRect(2, 260), QRectF(0, 55, 260, 20));
  // The text starts 20 in yet keeps the full width of 260, and the two text rectangles lie 21
  // apart, not 20.
  EXPECT_EQ(MTArrowPopView::rowTextRect(0, 260), QRectF(20, 9, 260, 25));
  EXPECT_EQ(MTArrowPopView::rowTextRect(1, 260), QRectF(20, 30, 260, 25));
  // The values fit (y - 11) / 25 cut towards zero: 36 gives 25 / 25 = 1, and 10.9 gives a small
  // negative fraction that still counts as row 0. The 200 gives row 7, because this step knows
  // nothing of how many rows exist.
  const std::pair<qreal, int> ys[] = {{0, 0},    {10.9, 0}, {35.9, 0}, {36, 1},
                                      {60.9, 1}, {61, 2},   {200, 7}};
  for (const auto& [y, row] : ys) EXPECT_EQ(MTArrowPopView::rowAtY(y), row) << y;
  // The reported row is count - 1 - display row, so of two rows the bottom one is number 1. Rows
  // outside the list give -1, including -1 itself, which the subtraction alone would turn into 3.
  EXPECT_EQ(MTArrowPopView::reportedRow(0, 2), 1);
  EXPECT_EQ(MTArrowPopView::reportedRow(1, 2), 0);
  EXPECT_EQ(MTArrowPopView::reportedRow(2, 2), -1);
  EXPECT_EQ(MTArrowPopView::reportedRow(0, 0), -1);
  EXPECT_EQ(MTArrowPopView::reportedRow(-1, 3), -1);
}

// Shared setup for the event and painting tests. The height of 80 matters: widget y runs down and
// row y runs up, so each position is converted through 80 - y.
class ArrowPop : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(260, 80);
    view.setDelegate(&clicks);
    view.setType(1);
    view.addOneRowString(Q("Show downloaded file"));
    view.addOneRowString(Q(""));
    view.addOneRowString(Q("Show converted file"));
  }
  // Widget y of the middle of a display row (rows counted from the bottom).
  int yOf(int displayRow) const { return int(80 - (15 + 20 * displayRow + 10)); }

  MTArrowPopView view{QString(), Q("no-such-image"), Q(""), true};
  Clicks clicks;
};

TEST_F(ArrowPop, FirstRowOnTopAndPressesReportInAddedOrder) {
  // The list is stored with the latest string first, which puts the first one added at the top
  // when rows are drawn from the bottom up.
  EXPECT_EQ(view.rowStrings(), (QStringList{Q("Show converted file"), Q("Show downloaded file")}));
  // Row 1 has its middle at widget y 35, which is 45 up. That falls in the band from 36 to 61,
  // display row 1, reported as 2 - 1 - 1 = 0.
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, yOf(1)));  // the top row
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, yOf(0)));
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 78));  // bottom margin: row 0
  // A click is a press and a release, so exactly three entries also prove that the pair yields one
  // report and not two.
  ASSERT_EQ(clicks.rows.size(), 3u);
  EXPECT_EQ(clicks.rows[0], std::make_pair(0, 1));
  EXPECT_EQ(clicks.rows[1], std::make_pair(1, 1));
  EXPECT_EQ(clicks.rows[2], std::make_pair(1, 1));
  // The flag outlives the release: it marks a highlighted row, not a held button.
  EXPECT_TRUE(view.isMouseDown());
}

TEST_F(ArrowPop, PressAboveTheRowsReportsNothing) {
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 5));  // y up 75: display row 2
  EXPECT_TRUE(clicks.rows.empty());
  // With no strings, y 50 in a height of 60 is 10 up and still maps to display row 0. The row
  // count of 0 is what turns it into -1 and keeps the delegate from being called.
  MTArrowPopView empty(QString(), QString(), QString(), false);
  empty.resize(100, 60);
  empty.setDelegate(&clicks);
  QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(clicks.rows.empty());
}

TEST_F(ArrowPop, WhiteWithoutAllImagesAndAHighlightThatFollowsThePointer) {
  QImage shot = view.grab().toImage();
  // Column 250 has to stay clear of the row titles, since a glyph under the sample would break the
  // exact colour comparison.
  EXPECT_EQ(shot.pixelColor(250, 2), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(250, yOf(1)), QColor(Qt::white));

  QMouseEvent move(QEvent::MouseMove, QPointF(100, yOf(1)), view.mapToGlobal(QPointF(100, yOf(1))),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // Sent directly, the event is handled before the call returns, and it carries no button:
  // hovering alone sets the highlight.
  QApplication::sendEvent(&view, &move);
  EXPECT_TRUE(view.isMouseDown());
  EXPECT_EQ(view.downRow(), 1);
  // The Active group is named because this view is never shown or activated, and the default group
  // could give a different colour.
  const QColor highlight = view.palette().color(QPalette::Active, QPalette::Highlight);
  shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(250, yOf(1)), highlight);
  EXPECT_EQ(shot.pixelColor(250, yOf(0)), QColor(Qt::white));

  // Above the rows: nothing highlighted.
  QMouseEvent above(QEvent::MouseMove, QPointF(100, 3), view.mapToGlobal(QPointF(100, 3)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // y 3 is 77 up, display row 2 of a list that has only rows 0 and 1, so the highlight must go.
  QApplication::sendEvent(&view, &above);
  EXPECT_FALSE(view.isMouseDown());
  // The highlight is put back first, otherwise the Leave event would have nothing to clear and the
  // check would prove nothing.
  QApplication::sendEvent(&view, &move);
  EXPECT_TRUE(view.isMouseDown());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_FALSE(view.isMouseDown());
  EXPECT_EQ(view.grab().toImage().pixelColor(250, yOf(1)), QColor(Qt::white));

  // With all three pictures the background is theirs.
  view.setHeadImg(solid(10, 10, Qt::red));
  view.setBodyImg(solid(10, 10, Qt::green));
  view.setTailImg(solid(10, 10, Qt::blue));
  // The caps are 10 high each, so red covers y 0 to 10, green 10 to 70 and blue 70 to 80. The
  // earlier Leave matters here: y 40 lies in the top row's rectangle and would show the highlight.
  shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(250, 2), QColor(Qt::red));  // vertical: head on top
  EXPECT_EQ(shot.pixelColor(250, 40), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(250, 77), QColor(Qt::blue));
}

// The width is the text's 50 plus twice the gap, except that a gap of 0 adds 6 in all. Orientation
// 0 keeps the left edge, 1 the centre (112 + 28 = 140) and 2 the right edge (180 - 90 = 90 for a
// gap of 20). Other values return the frame untouched, whatever the gap.
TEST(MTThreePartButtonTest, ScaledFrames) {
  const QRectF f(100, 10, 80, 24);
  struct Case {
    int orientation;
    qreal gap;
    QRectF want;
  } cases[] = {
      {0, 0, {100, 10, 56, 24}},
      {1, 0, {112, 10, 56, 24}},
      {2, 0, {124, 10, 56, 24}},
      {3, 0, f},
      {-1, 4, f},
      {2, 20, {90, 10, 90, 24}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MTThreePartButton::scaledFrame(f, 50, c.orientation, c.gap), c.want)
        << c.orientation << " " << c.gap;
}

TEST(MTThreePartButtonTest, ScaleToFitNeedsACurrentTitle) {
  QWidget host;
  host.resize(400, 100);
  auto* button = new MTThreePartButton(&host);
  button->setGeometry(100, 10, 80, 24);
  // Without a title already set the call changes neither geometry nor title, so a caller must set
  // one before it can resize.
  button->scaleToFitTitle(Q("Download"), 0, 0);
  EXPECT_EQ(button->geometry(), QRect(100, 10, 80, 24));
  EXPECT_TRUE(button->title().isEmpty());

  button->setTitle(Q("Hi"));
  button->scaleToFitTitle(Q("Download all"), 2, 0);
  // Measured with the title's own font, since that is what gets drawn; the 6 is the padding for a
  // gap of 0. Widget geometry holds whole pixels, hence the tolerance of 1 below.
  const qreal w = QFontMetricsF(button->titleFont()).horizontalAdvance(Q("Download all")) + 6;
  EXPECT_EQ(button->title(), Q("Download all"));
  EXPECT_NEAR(button->geometry().width(), w, 1);
  EXPECT_NEAR(button->geometry().right() + 1, 180, 1);  // right edge kept
  EXPECT_EQ(button->geometry().height(), 24);
}

TEST(MTThreePartButtonTest, StyleAndRenderedPictures) {
  MTThreePartButton button;
  EXPECT_EQ(button.textFont().pixelSize(), 13);
  EXPECT_EQ(button.foreColor(), QColor(Qt::white));
  EXPECT_EQ(button.backColor().alpha(), 0);
  // These alignment codes differ from the orientation codes of scaledFrame: here 1 is right and 2
  // is centred, there 1 is centred and 2 keeps the right edge.
  EXPECT_EQ(button.textAlignment(), 2u);
  EXPECT_EQ(MTThreePartButton::alignmentFor(2), Qt::AlignHCenter);
  EXPECT_EQ(MTThreePartButton::alignmentFor(1), Qt::AlignRight);
  EXPECT_EQ(MTThreePartButton::alignmentFor(0), Qt::AlignLeft);

  // The title keeps the style in force when it was set.
  button.setForeColor(Qt::yellow);
  EXPECT_EQ(button.titleForeColor(), QColor(Qt::white));
  button.setTitle(Q("Go"));
  EXPECT_EQ(button.titleForeColor(), QColor(Qt::yellow));

  button.resize(60, 20);
  button.setHeadImg(solid(10, 5, Qt::red), solid(4, 5, Qt::green), solid(10, 5, Qt::blue));
  button.setAlterHead(solid(10, 5, Qt::black), solid(4, 5, Qt::black), solid(10, 5, Qt::black));
  ASSERT_EQ(button.normalImage().deviceIndependentSize(), QSizeF(60, 20));
  EXPECT_EQ(button.normalImage().pixelColor(2, 10), QColor(Qt::red));
  // pixelColor counts device pixels, so the middle column is multiplied by the ratio. Column 2
  // above needs no such care, as it stays in the left cap at higher ratios too.
  EXPECT_EQ(button.normalImage().pixelColor(30 * button.normalImage().devicePixelRatio(), 1),
            QColor(Qt::green));
  button.setTitle(QString());
  // The right cap spans columns 50 to 60, so column 55 tells the normal picture from the alternate
  // one.
  EXPECT_EQ(button.grab().toImage().pixelColor(55, 10), QColor(Qt::blue));
  button.setDown(true);
  EXPECT_EQ(button.grab().toImage().pixelColor(55, 10), QColor(Qt::black));
}

TEST(MTPopUpButtonCellTest, DefaultsUnlessAllThreeOwnImages) {
  const QVector<QImage>& d = MTPopUpButtonCell::defaultImages();
  ASSERT_EQ(d.size(), 3);
  EXPECT_EQ(d[0], platform::imageNamed(Q("select_l")));
  EXPECT_EQ(d[1], platform::imageNamed(Q("select_m")));
  EXPECT_EQ(d[2], platform::imageNamed(Q("select_r")));
  // Two null images compare equal, so without this check the comparisons above would pass even if
  // no picture had loaded.
  ASSERT_FALSE(d[0].isNull());

  MTPopUpButtonCell cell;
  EXPECT_EQ(cell.bezelImages(), d);
  cell.setLeftImage(solid(6, 30, Qt::red));
  cell.setMiddleImage(solid(2, 30, Qt::green));
  EXPECT_EQ(cell.bezelImages(), d);  // two of three: all three defaults
  cell.setRightImage(solid(6, 30, Qt::blue));
  EXPECT_EQ(cell.bezelImages()[1].pixelColor(0, 0), QColor(Qt::green));
  // The frame keeps its width but takes the picture's height, 30 instead of 40.
  EXPECT_EQ(cell.drawingFrame(QRectF(0, 0, 100, 40)), QRectF(0, 0, 100, 30));

  MTPopUpButtonCell other;
  EXPECT_EQ(other.drawingFrame(QRectF(0, 0, 100, 40)).height(),
            d[0].deviceIndependentSize().height());
  const QRectF standard = other.titleRectForBounds(QRectF(0, 0, 120, 22));
  other.setTitleImage(solid(16, 16, Qt::red));
  const QRectF withImage = other.titleRectForBounds(QRectF(0, 0, 120, 22));
  // The title starts 7 after the image, at 23, yet its width shrinks by a fixed 10 and not by
  // those 23.
  EXPECT_EQ(withImage.x(), 16 + 7);
  EXPECT_EQ(withImage.width(), standard.width() - 10);
}

TEST(MTPopUpButtonCellTest, PaintsTheDefaultBezelAndStylesTheListAsItOpensAndCloses) {
  // Moves the pointer off to the side so that hovering does not alter the painted button.
  QCursor::setPos(1000, 1000);
  QWidget host;
  host.resize(300, 200);
  auto* button = new MTPopUpButton(&host);
  button->setGeometry(10, 10, 160, 22);
  button->addItems({Q("MP4"), Q("MKV")});
  // The middle image is left out on purpose of the check below: two own images are not enough, so
  // the red must not appear.
  button->cell()->setLeftImage(solid(6, 22, Qt::red));
  button->cell()->setRightImage(solid(6, 22, Qt::red));
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  const QImage middle = platform::imageNamed(Q("select_m"));
  const QImage shot = button->grab().toImage();
  const QColor expected = middle.pixelColor(middle.width() / 2, 2);
  EXPECT_NE(shot.pixelColor(2, 11), QColor(Qt::red));  // the own left image is not used
  // Scaling the picture to the button may shift a channel slightly, so each is compared within 3.
  EXPECT_NEAR(shot.pixelColor(100, 2).red(), expected.red(), 3);
  EXPECT_NEAR(shot.pixelColor(100, 2).green(), expected.green(), 3);
  EXPECT_NEAR(shot.pixelColor(100, 2).blue(), expected.blue(), 3);

  button->showPopup();
  // The list's style is written into the model's items, so it is read back by role: black at 12
  // pixels while open, white once closed.
  const QModelIndex first = button->model()->index(0, 0);
  EXPECT_EQ(first.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
  EXPECT_EQ(first.data(Qt::FontRole).value<QFont>().pixelSize(), 12);
  button->hidePopup();
  EXPECT_EQ(first.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
  EXPECT_EQ(button->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
            QColor(Qt::white));

  // Only a colour is set here. It reaches the items at once, and no font remains on them although
  // opening the list had put one there.
  PopUpTitleAttributes red;
  red.color = Qt::red;
  button->cell()->setTitleAttribute(red);
  EXPECT_EQ(first.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
  EXPECT_FALSE(first.data(Qt::FontRole).isValid());
}

}  // namespace

namespace {

TEST(ArrowPopViewTest, PicturesByNameOrFromTheMainAtlas) {
  // One constructor serves two sources: these names resolve to slices of the main atlas, while
  // select_l below matches the picture that imageNamed returns. A null or unknown name leaves that
  // piece null, without affecting the others.
  MTArrowPopView view(Q("findlist_t"), Q("findlist_m"), Q("findlist_b"), true);
  EXPECT_FALSE(view.headImg().isNull());
  EXPECT_EQ(view.bodyImg(), UIManager::sliceNamedInMain(Q("findlist_m")));
  MTArrowPopView named(Q("select_l"), QString(), Q("missing-picture"), false);
  EXPECT_EQ(named.headImg(), platform::imageNamed(Q("select_l")));
  EXPECT_TRUE(named.bodyImg().isNull());
  EXPECT_TRUE(named.tailImg().isNull());
}

}  // namespace
