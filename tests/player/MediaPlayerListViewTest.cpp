#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QTest>
#include <vector>

#include "MediaPlayerListView.h"
#include "TestSupport.h"

namespace {

struct Rows : MediaPlayerListViewDataSource, MediaPlayerListViewDelegate {
  QStringList titles;
  std::vector<int> clicked;
  int asked = 0;
  int numberOfRowsInListView(MediaPlayerListView*) override {
    ++asked;
    return int(titles.size());
  }
  QString listViewObjectValueForRow(MediaPlayerListView*, int row) override {
    return titles.value(row);
  }
  void listViewItemDidClicked(MediaPlayerListView*, int row) override { clicked.push_back(row); }
};

// A colour is the list's blue (what is left of it on the dark grey at 0.8).
bool bluish(const QColor& c) { return c.blue() > 150 && c.blue() - c.red() > 80; }
bool whitish(const QColor& c) {
  return c.red() > 150 && c.green() > 150 && c.blue() > 150 && c.blue() - c.red() < 30;
}

int countPixels(const QImage& image, const QRect& area, bool (*pred)(const QColor&)) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (pred(image.pixelColor(x, y))) ++n;
  return n;
}

// The title's area of a row.
QRect titleArea(const MediaPlayerListViewItem& item) {
  const QRectF row = item.frame();
  return QRectF(row.x() + MediaPlayerListView::kTitleInset, row.y() + 6,
                row.width() - MediaPlayerListView::kTitleInset, row.height() - 12)
      .toAlignedRect();
}

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(3000, 3000);
    host.resize(400, 300);
    list = new MediaPlayerListView(&host);
    rows.titles = {QStringLiteral("Alpha"), QStringLiteral("-"), QStringLiteral("Beta")};
    list->setDelegate(&rows);
    list->setDataSource(&rows);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  QWidget host;
  MediaPlayerListView* list = nullptr;
  Rows rows;
};

}  // namespace

TEST(MediaPlayerListViewTest, NoRowsGiveTheSmallestListWithItsBackgroundOnly) {
  Rows rows;
  QWidget host;
  host.resize(100, 60);
  auto* list = new MediaPlayerListView(&host);
  list->setDataSource(&rows);
  EXPECT_EQ(rows.asked, 1);  // set means loaded
  EXPECT_TRUE(list->listItems().empty());
  EXPECT_EQ(list->listFrame(), QRectF(0, 0, 40, 20));
  EXPECT_EQ(list->geometry(), QRect(0, 0, 40, 20));
  const QImage image = list->grab().toImage();
  // The rounded grey background (30 wide: 10 less than the list), nothing else.
  const QColor inside = image.pixelColor(15, 10);
  EXPECT_NEAR(inside.red(), 97, 30);
  EXPECT_EQ(inside.red(), inside.green());
  EXPECT_EQ(countPixels(image, QRect(2, 2, 26, 14), bluish), 0);
  // Without a data source the list is just as empty.
  MediaPlayerListView alone;
  EXPECT_EQ(alone.listFrame(), QRectF(0, 0, 40, 20));
}

TEST_F(ListFixture, RowsAndASeparatorAreLaidOutDownwards) {
  const auto& items = list->listItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->frame().y(), 10);
  EXPECT_EQ(items[0]->frame().height(), 33);
  EXPECT_EQ(items[1]->frame().y(), 43);
  EXPECT_EQ(items[1]->frame().height(), 16.5);
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->frame().y(), 59.5);
  EXPECT_EQ(items[2]->frame().height(), 33);
  const QFontMetricsF metrics(MediaPlayerListView::titleFont());
  const qreal alpha = metrics.horizontalAdvance(QStringLiteral("Alpha")) + 32;
  const qreal beta = metrics.horizontalAdvance(QStringLiteral("Beta")) + 32;
  EXPECT_DOUBLE_EQ(items[0]->frame().width(), alpha);
  EXPECT_DOUBLE_EQ(items[2]->frame().width(), beta);
  EXPECT_EQ(items[0]->frame().x(), 20);
  EXPECT_DOUBLE_EQ(list->listFrame().height(), 102.5);
  const qreal widest = std::max({alpha, beta, metrics.horizontalAdvance(QStringLiteral("-")) + 32});
  EXPECT_DOUBLE_EQ(list->listFrame().width(), widest + 40);
  EXPECT_EQ(list->height(), 103);  // rounded up
  // A new answer of the data source shows after a reload only.
  rows.titles = {QStringLiteral("Only")};
  EXPECT_EQ(list->listItems().size(), 3u);
  list->reloadData();
  ASSERT_EQ(list->listItems().size(), 1u);
  EXPECT_DOUBLE_EQ(list->listFrame().height(), 53);
}

TEST_F(ListFixture, PressesReportRowsButNotTheLineOrTheMargins) {
  const qreal right = list->listFrame().width() - 40;  // rows are clickable up to here (from x 20)
  struct Case {
    QPointF at;
    int row;
  } cases[] = {
      {{30, 20}, 0},               // Alpha
      {{30, 50}, -1},              // on the separator line
      {{30, 70}, 2},               // Beta: index counts the line
      {{30, 91}, 2},               // Beta's last row of points
      {{10, 70}, -1},              // left margin
      {{20 + right + 1, 70}, -1},  // right of the clickable part
      {{30, 5}, -1},               // top margin
      {{30, 95}, -1},              // bottom margin (rows end at 92.5)
  };
  for (const Case& c : cases) {
    rows.clicked.clear();
    QTest::mouseClick(list, Qt::LeftButton, {}, c.at.toPoint());
    if (c.row < 0)
      EXPECT_TRUE(rows.clicked.empty()) << c.at.x() << "," << c.at.y();
    else
      EXPECT_EQ(rows.clicked, std::vector<int>{c.row}) << c.at.x() << "," << c.at.y();
  }
  // Without a delegate a press is harmless.
  list->setDelegate(nullptr);
  rows.clicked.clear();
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(30, 70));
  EXPECT_TRUE(rows.clicked.empty());
}

TEST_F(ListFixture, HoverTurnsARowBlueAndLeavingTurnsItWhite) {
  list->setSelectedItemIndex(-1);  // no dot, every title white
  list->update();
  const MediaPlayerListViewItem& beta = *list->listItems()[2];
  const QRect area = titleArea(beta);
  QImage before = list->grab().toImage();
  ASSERT_GT(countPixels(before, area, whitish), 5);
  EXPECT_EQ(countPixels(before, area, bluish), 0);

  QTest::mouseMove(list, QPoint(30, 70));
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(list->focusItem() == &beta); }))
      << "list->focusItem() == &beta";
  QImage hovered = list->grab().toImage();
  EXPECT_GT(countPixels(hovered, area, bluish), 5);
  EXPECT_EQ(countPixels(hovered, area, whitish), 0);
  // The other row stays white.
  EXPECT_EQ(countPixels(hovered, titleArea(*list->listItems()[0]), bluish), 0);

  // Over the separator, the line is the row under the pointer (it draws no title).
  QTest::mouseMove(list, QPoint(30, 50));
  ASSERT_TRUE(testsupport::waitFor([&] {
    return bool(list->focusItem() == list->listItems()[1].get());
  })) << "list->focusItem() == list->listItems()[1].get()";
  EXPECT_EQ(countPixels(list->grab().toImage(), area, bluish), 0);

  QTest::mouseMove(list, QPoint(30, 70));
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(list->focusItem() == &beta); }))
      << "list->focusItem() == &beta";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list, &leave);
  EXPECT_EQ(list->focusItem(), nullptr);
  QImage after = list->grab().toImage();
  EXPECT_EQ(countPixels(after, area, bluish), 0);
  EXPECT_GT(countPixels(after, area, whitish), 5);
}

TEST_F(ListFixture, TheSelectedRowHasADotAndBlueText) {
  list->setSelectedItemIndex(2);
  list->update();
  const QImage image = list->grab().toImage();
  const QRectF beta = list->listItems()[2]->frame();
  // The dot: 10 x 10 at row x + 11, centred in the row.
  EXPECT_TRUE(bluish(image.pixelColor(int(beta.x() + 16), int(beta.center().y()))));
  EXPECT_FALSE(bluish(image.pixelColor(int(list->listItems()[0]->frame().x() + 16),
                                       int(list->listItems()[0]->frame().center().y()))));
  EXPECT_GT(countPixels(image, titleArea(*list->listItems()[2]), bluish), 5);
  EXPECT_EQ(countPixels(image, titleArea(*list->listItems()[0]), bluish), 0);
  // The separator line in grey 104 across the list less 40.
  const int lineY = int(list->listItems()[1]->frame().y());
  const QColor line = image.pixelColor(40, lineY);
  EXPECT_NEAR(line.red(), 104, 25);
  EXPECT_EQ(line.red(), line.blue());
}
