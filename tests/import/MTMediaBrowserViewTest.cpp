// The media browser grid: the layout numbers (four columns, gaps, rows 5
// points apart, first section at the top), views only for what is visible,
// cell reuse while scrolling, headers never pooled, and the check box and
// play button reports.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "HoverButton.h"
#include "MTIndexPath.h"
#include "MTMediaBrowserHeaderView.h"
#include "MTMediaBrowserItemView.h"
#include "MTMediaBrowserView.h"
#include "MTMediaBrowserViewDataSource.h"
#include "MTMediaBrowserViewDelegate.h"
#include "MTScrollView.h"
#include "TestSupport.h"

namespace {

const QString kCellId = QStringLiteral("thumbcell");

struct Source : MTMediaBrowserViewDataSource, MTMediaBrowserViewDelegate {
  std::vector<int> counts;
  QSizeF cellSize{100, 80};
  float headerHeight = 30;
  bool ownHeaders = false;
  int cellCalls = 0;
  int cellsMade = 0;
  int headerCalls = 0;
  QVector<MTIndexPath> asked;
  QVector<MTIndexPath> selected, deselected, clicked;
  QImage picture;

  int numberOfSectionsInMediaBrowser(MTMediaBrowserView*) override { return int(counts.size()); }
  int mediaBrowserNumberOfRowsInSection(MTMediaBrowserView*, int s) override {
    return counts.at(s);
  }
  QSizeF sizeForRowItemInMediaBrowser(MTMediaBrowserView*) override { return cellSize; }
  MTMediaBrowserViewCell* mediaBrowserCellForRowAtIndexPath(MTMediaBrowserView* b,
                                                            const MTIndexPath& p) override {
    ++cellCalls;
    asked.append(p);
    auto* cell = static_cast<MTMediaBrowserItemView*>(b->dequeueReuseableCellWithIdentify(kCellId));
    if (!cell) {
      cell = new MTMediaBrowserItemView(0, kCellId);
      ++cellsMade;
    }
    if (!picture.isNull()) cell->setImage(picture);
    cell->checkBox()->setText(QStringLiteral("clip %1").arg(p.item()));
    return cell;
  }
  QString mediaBrowserTitleForHeaderInSection(MTMediaBrowserView*, int s) override {
    return QStringLiteral("day %1").arg(s);
  }
  float mediaBrowserHeightForSectionAtSection(MTMediaBrowserView*, int) override {
    return headerHeight;
  }
  QWidget* mediaBrowserViewForHeaderInSection(MTMediaBrowserView*, int s) override {
    if (!ownHeaders) return nullptr;
    ++headerCalls;
    auto* h = new MTMediaBrowserHeaderView();
    h->setTitle(QStringLiteral("own %1").arg(s));
    return h;
  }
  void mediaBrowserDidSelectedRowAtIndexPath(MTMediaBrowserView*, const MTIndexPath& p) override {
    selected << p;
  }
  void mediaBrowserDidDiselectedRowAtIndexPath(MTMediaBrowserView*, const MTIndexPath& p) override {
    deselected << p;
  }
  void mediaBrowserDidClickedRowAtIndexPath(MTMediaBrowserView*, const MTIndexPath& p) override {
    clicked << p;
  }
};

struct Stage {
  MTScrollView scroll;
  MTMediaBrowserView* grid = new MTMediaBrowserView;
  Source source;
  Stage(const QSize& viewport, std::vector<int> counts) {
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.resize(viewport);
    scroll.setWidget(grid);
    source.counts = std::move(counts);
    grid->setDataSource(&source);
    grid->setDelegate(&source);
    scroll.show();  // lays the grid out and shows the visible cells
    source.cellCalls = source.cellsMade = 0;
    grid->reloadData();  // drops them all and asks again
  }
  ~Stage() {
    grid->setDataSource(nullptr);
    grid->setDelegate(nullptr);
  }
  void scrollTo(int y) {
    scroll.verticalScrollBar()->setValue(y);
    QCoreApplication::processEvents();
  }
  MTIndexPath item(int s, int i) const { return MTIndexPath::indexPathForItem(s, i); }
  int shownCells() const {
    int n = 0;
    for (const MTIndexPath& p : grid->visibleIndexPaths())
      if (p.isItem() && grid->viewAtIndexPath(p) && grid->viewAtIndexPath(p)->isVisible()) ++n;
    return n;
  }
};

MTIndexPath S(int s) { return MTIndexPath::indexPathForSection(s); }
MTIndexPath I(int s, int i) { return MTIndexPath::indexPathForItem(s, i); }

TEST(MTMediaBrowserView, FiveCellsMakeFourThenOneAndShortContentStartsAtTheTop) {
  Stage st(QSize(450, 600), {5, 2});
  // Gap (450 - 4 * 100) / 5 = 10; header 30 high; rows 5 points apart.
  EXPECT_EQ(st.grid->size(), QSize(450, 600));  // shorter content takes the scroll view's size
  EXPECT_EQ(st.grid->frameForSectionAtIndex(0), QRect(10, 0, 430, 30));
  EXPECT_EQ(st.grid->frameForRowAtIndexPath(I(0, 0)), QRect(10, 35, 100, 80));
  EXPECT_EQ(st.grid->frameForRowAtIndexPath(I(0, 3)), QRect(340, 35, 100, 80));
  EXPECT_EQ(st.grid->frameForRowAtIndexPath(I(0, 4)),
            QRect(10, 120, 100, 80));                                      // second row, column 0
  EXPECT_EQ(st.grid->frameForSectionAtIndex(1), QRect(10, 200, 430, 30));  // right below two rows
  EXPECT_EQ(st.grid->frameForRowAtIndexPath(I(1, 1)), QRect(120, 235, 100, 80));
  EXPECT_TRUE(st.grid->frameForRowAtIndexPath(I(0, 5)).isEmpty());
  EXPECT_TRUE(st.grid->frameForSectionAtIndex(2).isEmpty());
  // Everything fits: every header and cell has its view, in its place.
  EXPECT_EQ(st.source.cellCalls, 7);
  QWidget* header = st.grid->viewAtIndexPath(S(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(static_cast<MTMediaBrowserHeaderView*>(header)->title(), QStringLiteral("day 0"));
  EXPECT_EQ(header->geometry().top(), 0);
  EXPECT_EQ(st.grid->viewAtIndexPath(I(0, 4))->geometry(), QRect(10, 120, 100, 80));
  EXPECT_EQ(st.grid->indexPathForCell(st.grid->viewAtIndexPath(I(1, 0))), I(1, 0));
}

TEST(MTMediaBrowserView, GapFollowsTheWidth) {
  struct Case {
    int width;
    QVector<int> xs;
  } cases[] = {{400, {0, 100, 200, 300}}, {450, {10, 120, 230, 340}}, {380, {-4, 92, 188, 284}}};
  for (const Case& c : cases) {
    Stage st(QSize(c.width, 300), {4});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(st.grid->frameForRowAtIndexPath(I(0, i)).x(), c.xs[i])
          << "width " << c.width << " cell " << i;
  }
}

TEST(MTMediaBrowserView, MakesViewsOnlyForWhatIsVisibleAndReusesCellsWhileScrolling) {
  // 40 cells: 10 rows of 85 points under a 30-point header; 200 points visible.
  Stage st(QSize(400, 200), {40});
  EXPECT_EQ(st.grid->height(), 30 + 10 * 85);
  EXPECT_EQ(st.source.cellCalls, 8);  // rows 0 (35..115) and 1 (120..200)
  EXPECT_EQ(st.shownCells(), 8);

  st.scrollTo(3);  // less than a row: the same set, nothing asked
  EXPECT_EQ(st.source.cellCalls, 8);

  st.source.asked.clear();
  st.scrollTo(100);  // rows 2 and 3 come in; the header goes
  EXPECT_EQ(st.source.cellCalls, 16);
  QVector<MTIndexPath> expected;
  for (int i = 8; i < 16; ++i) expected << I(0, i);
  EXPECT_EQ(st.source.asked, expected);
  EXPECT_FALSE(st.grid->viewAtIndexPath(S(0)));

  st.scrollTo(300);  // rows 3, 4, 5: rows 0-2 go to the pool, 4 and 5 come from it
  EXPECT_EQ(st.source.cellCalls, 24);
  EXPECT_EQ(st.source.cellsMade, 16);
  EXPECT_EQ(st.grid->idleCellCount(kCellId), 4);
  EXPECT_EQ(st.shownCells(), 12);

  // The live cells follow the visible area, not the data.
  st.scrollTo(st.grid->height() - 200);
  EXPECT_LE(st.source.cellsMade, 16);
}

TEST(MTMediaBrowserView, HeaderIsMadeAgainNotPooled) {
  Stage st(QSize(400, 200), {40});
  st.source.ownHeaders = true;
  st.grid->reloadData();
  EXPECT_EQ(st.source.headerCalls, 1);
  QPointer<QWidget> first = st.grid->viewAtIndexPath(S(0));
  ASSERT_TRUE(first);
  st.scrollTo(200);
  EXPECT_FALSE(st.grid->viewAtIndexPath(S(0)));
  // Let go, not pooled (it goes once the event loop deletes what was let go).
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
      },
      5000));
  st.scrollTo(0);
  EXPECT_EQ(st.source.headerCalls, 2);
  EXPECT_TRUE(st.grid->viewAtIndexPath(S(0)));
}

TEST(MTMediaBrowserView, DequeueTwiceWithoutPlacingGivesTheSameCell) {
  Stage st(QSize(400, 200), {40});
  EXPECT_EQ(st.grid->dequeueReuseableCellWithIdentify(kCellId), nullptr);
  st.scrollTo(100);
  st.scrollTo(300);  // 12 cells leave, 8 come back from the pool
  ASSERT_EQ(st.grid->idleCellCount(kCellId), 4);
  const int idle = st.grid->idleCellCount(kCellId);
  MTMediaBrowserViewCell* a = st.grid->dequeueReuseableCellWithIdentify(kCellId);
  MTMediaBrowserViewCell* b = st.grid->dequeueReuseableCellWithIdentify(kCellId);
  EXPECT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(st.grid->idleCellCount(kCellId), idle);
  EXPECT_EQ(st.grid->dequeueReuseableCellWithIdentify(QStringLiteral("other")), nullptr);
}

TEST(MTMediaBrowserView, CheckBoxAndPlayButtonReportTheirIndexPath) {
  Stage st(QSize(450, 400), {3});
  auto* cell = qobject_cast<MTMediaBrowserItemView*>(st.grid->viewAtIndexPath(I(0, 1)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->checkBox()->checkState(), Qt::Checked);
  EXPECT_EQ(cell->checkBox()->geometry(), QRect(0, 80 - 19, 100, 19));

  QTest::mouseClick(cell->checkBox(), Qt::LeftButton, {}, QPoint(8, 9));
  EXPECT_EQ(cell->checkBox()->checkState(), Qt::Unchecked);
  EXPECT_EQ(st.source.deselected, QVector<MTIndexPath>{I(0, 1)});
  QTest::mouseClick(cell->checkBox(), Qt::LeftButton, {}, QPoint(8, 9));
  EXPECT_EQ(st.source.selected, QVector<MTIndexPath>{I(0, 1)});
  // A state set by the program is no click.
  cell->checkBox()->setChecked(false);
  EXPECT_EQ(st.source.deselected.size(), 1);

  // The play button shows only while the pointer is over the picture.
  HoverButton* play = cell->playButton();
  EXPECT_FALSE(play->isVisible());
  const QPointF inside = QRectF(cell->imageRect()).center();
  QEnterEvent enter(inside, cell->mapTo(cell->window(), inside), cell->mapToGlobal(inside));
  QCoreApplication::sendEvent(cell, &enter);
  EXPECT_TRUE(play->isVisible());
  EXPECT_EQ(play->geometry().size(), QSize(52, 55));
  EXPECT_EQ(play->geometry().center(), cell->imageView()->geometry().center());
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_EQ(st.source.clicked, QVector<MTIndexPath>{I(0, 1)});
  EXPECT_FALSE(play->isVisible());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(cell, &leave);
  EXPECT_FALSE(play->isVisible());
}

TEST(MTMediaBrowserView, CellsPaintTheirPictureInTheImageRectangle) {
  Stage st(QSize(450, 400), {2});
  QImage red(32, 18, QImage::Format_RGB32);
  red.fill(Qt::red);
  st.source.picture = red;
  st.grid->reloadData();
  auto* cell = qobject_cast<MTMediaBrowserItemView*>(st.grid->viewAtIndexPath(I(0, 0)));
  ASSERT_TRUE(cell);
  // Style 0: the picture 10 points from the top, 39 shorter than the cell.
  EXPECT_EQ(cell->imageRect(), QRect(1, 10, 98, 41));
  const QImage shot = st.grid->grab().toImage();
  const QPoint centre =
      st.grid->frameForRowAtIndexPath(I(0, 0)).topLeft() + QRect(1, 10, 98, 41).center();
  EXPECT_EQ(QColor(shot.pixel(centre)), QColor(Qt::red));
  // Above the picture the mat shows, not the picture.
  EXPECT_NE(QColor(shot.pixel(centre.x(), st.grid->frameForRowAtIndexPath(I(0, 0)).top() + 2)),
            QColor(Qt::red));
}

}  // namespace
