// The conversion table: keys as notifications, clicks and right clicks on a
// multiple selection, the drag picture, and the painted selection.
#include <QDialog>
#include <QMenu>
#include <QPainter>

#include "ConverterTableView.h"
#include "ConvertingViewCtrlCoreFixture.h"
#include "MediaItemView.h"
#include "NotificationCenter.h"

using coretest::ListFixture;

namespace {

class ConverterTableViewTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    addTitles({"r0", "r1", "r2", "r3"});
    list_->view()->resize(1000, 4 * MediaItemListView::rowHeight() + 20);
    list_->view()->show();
    table_ = list_->tableView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list_->view()));
  }
  // A point on a row's empty left margin, in the viewport.
  QPoint pointOnRow(int row) const {
    return table_->rectOfRow(row).topLeft() + QPoint(table_->width() / 2, 3);
  }
  void click(int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(table_->viewport(), Qt::LeftButton, mods, pointOnRow(row));
  }
  ConverterTableView* table_ = nullptr;
};

TEST_F(ConverterTableViewTest, KeysPostOneNotificationEachAndLeaveTheSelection) {
  QStringList posted;
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name :
       {"SpaceDownNotification", "DeleteNotification", "UpArrowKeyDown", "DownArrowKeyDown"})
    center.addObserver(this, QString::fromLatin1(name), [&, name](const platform::Notification& n) {
      if (n.object.value<QObject*>() == table_) posted << QString::fromLatin1(name);
    });
  table_->selectRowIndexes({1});
  const std::pair<Qt::Key, QString> keys[] = {{Qt::Key_Space, "SpaceDownNotification"},
                                              {Qt::Key_Backspace, "DeleteNotification"},
                                              {Qt::Key_Delete, "DeleteNotification"},
                                              {Qt::Key_Up, "UpArrowKeyDown"},
                                              {Qt::Key_Down, "DownArrowKeyDown"}};
  for (const auto& [key, name] : keys) {
    posted.clear();
    QTest::keyClick(table_, key);
    EXPECT_EQ(posted, QStringList{name}) << name.toStdString();
    EXPECT_EQ(table_->selectedRowIndexes(), QList<int>{1});
  }
  // Typing selects nothing.
  posted.clear();
  QTest::keyClicks(table_, QStringLiteral("r3"));
  EXPECT_TRUE(posted.isEmpty());
  EXPECT_EQ(table_->selectedRowIndexes(), QList<int>{1});

  // No key does anything while a modal window is up.
  QDialog modal;
  modal.setModal(true);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  QTest::keyClick(table_, Qt::Key_Space);
  QTest::keyClick(table_, Qt::Key_Delete);
  EXPECT_TRUE(posted.isEmpty());
  modal.hide();
  center.removeObserver(this);
}

TEST_F(ConverterTableViewTest, PlainClickNarrowsAMultipleSelectionOnlyWhenNoDragFollowed) {
  click(0);
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{0}));
  click(2, Qt::ControlModifier);
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{0, 2}));
  click(3, Qt::ShiftModifier);
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{2, 3}));
  click(0, Qt::ControlModifier);
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{0, 2, 3}));

  // Pressed inside the selection: it stays while the button is down...
  QTest::mousePress(table_->viewport(), Qt::LeftButton, {}, pointOnRow(2));
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{0, 2, 3}));
  // ...and narrows to the row at the release.
  QTest::mouseRelease(table_->viewport(), Qt::LeftButton, {}, pointOnRow(2));
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{2}));

  // Ctrl on a selected row takes it out.
  click(3, Qt::ControlModifier);
  click(2, Qt::ControlModifier);
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{3}));
  // The rows show their selection.
  EXPECT_TRUE(list_->getMediaNodeArray().at(3)->isSelected());
  EXPECT_FALSE(list_->getMediaNodeArray().at(2)->isSelected());
}

TEST_F(ConverterTableViewTest, SelectionIsPaintedBehindTheRows) {
  click(1);
  const QImage shot = table_->viewport()->grab().toImage();
  const QPoint on1 = pointOnRow(1);
  const QPoint on2 = pointOnRow(2);
  EXPECT_EQ(shot.pixelColor(on1), ConverterTableView::selectedRowColor());
  EXPECT_EQ(shot.pixelColor(on2), ConverterTableView::rowColor());
}

TEST_F(ConverterTableViewTest, RightClickSelectsBeforeTheOwnerBuildsTheMenu) {
  struct Owner : ConverterTableViewDelegate {
    void tableViewRightClick(ConverterTableView* table, const QPoint&, int row) override {
      rows << row;
      if (giveMenu) table->setMenu(&menu);
    }
    QList<int> rows;
    bool giveMenu = true;
    QMenu menu;
  } owner;
  table_->setTableDelegate(&owner);
  table_->selectRowIndexes({0});
  // An unselected row is selected alone.
  EXPECT_EQ(table_->menuForPoint(pointOnRow(2)), &owner.menu);
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{2}));
  EXPECT_EQ(owner.rows, (QList<int>{2}));
  // A row of a multiple selection keeps the selection.
  table_->setMenu(nullptr);
  table_->selectRowIndexes({1, 2, 3});
  table_->menuForPoint(pointOnRow(3));
  EXPECT_EQ(table_->selectedRowIndexes(), (QList<int>{1, 2, 3}));
  table_->setTableDelegate(list_.get());
  // No menu over an empty table.
  list_->deleteAllItem();
  table_->setMenu(&owner.menu);
  EXPECT_EQ(table_->menuForPoint(QPoint(10, 10)), nullptr);
  table_->setMenu(nullptr);
}

TEST_F(ConverterTableViewTest, DragPictureShowsTheRowsAndCountsThem) {
  const int H = MediaItemListView::rowHeight();
  const QPoint grip = pointOnRow(0);
  QPoint offset;
  // Rows 0 and 2 (a gap for row 1) and row 3.
  const QImage three = table_->dragImageForRows({0, 2, 3}, grip, &offset);
  ASSERT_FALSE(three.isNull());
  EXPECT_GE(three.height(), 4 * H);
  // Where row 1 would be, nothing is drawn; the dragged rows are drawn at 60 %.
  EXPECT_EQ(qAlpha(three.pixel(5, H + H / 2)), 0);
  const int a = qAlpha(three.pixel(5, 2 * H + H / 2));
  EXPECT_NEAR(a, 153, 3);
  // The badge beside the pointer holds opaque pixels (red disc, white count).
  const QRect badge(grip.x() + 15, 0, 35, 35);
  int opaque = 0;
  for (int y = badge.top(); y <= badge.bottom(); ++y)
    for (int x = badge.left(); x <= badge.right(); ++x) opaque += qAlpha(three.pixel(x, y)) == 255;
  EXPECT_GT(opaque, 200);
  // The pointer's place in the picture: the first row starts grip.y() above it.
  EXPECT_EQ(offset.x(), grip.x());
  ASSERT_GE(offset.y(), grip.y());
  EXPECT_NEAR(qAlpha(three.pixel(5, offset.y() - grip.y())), 153, 3);

  // One row: no badge, only the 60 % row.
  const QImage one = table_->dragImageForRows({1}, pointOnRow(1));
  opaque = 0;
  for (int y = 0; y < one.height(); ++y)
    for (int x = 0; x < one.width(); ++x) opaque += qAlpha(one.pixel(x, y)) == 255;
  EXPECT_EQ(opaque, 0);

  // Indexes outside the rows make no picture.
  EXPECT_TRUE(table_->dragImageForRows({7, -2}, grip).isNull());
}

TEST_F(ConverterTableViewTest, DroppingOutsideTheListPostsDeleteUnlessTheOwnerRefuses) {
  int deletes = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("DeleteNotification"),
      [&](const platform::Notification&) { ++deletes; });
  QWidget* area = table_->parentWidget();
  const QPoint inside = area->mapToGlobal(area->rect().center());
  const QPoint outside = area->mapToGlobal(QPoint(area->width() + 50, area->height() + 50));
  EXPECT_FALSE(table_->dragEndedAt(inside));
  EXPECT_EQ(deletes, 0);
  EXPECT_TRUE(table_->dragEndedAt(outside));
  EXPECT_EQ(deletes, 1);
  struct Keeper : ConverterTableViewDelegate {
    std::optional<bool> shouldDeleteWhenDragOutOfBounds() override { return false; }
  } keeper;
  table_->setTableDelegate(&keeper);
  EXPECT_FALSE(table_->shouldPostDeleteNotification());
  EXPECT_FALSE(table_->dragEndedAt(outside));
  EXPECT_EQ(deletes, 1);
  table_->setTableDelegate(list_.get());
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace

namespace {

TEST(MediaItemCellTest, PaintsTheRowColourAndAGridLineAndAddsTheViewOnce) {
  QImage canvas(40, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    MediaItemCell cell;
    cell.drawWithFrame(p, QRect(0, 0, 40, 20), false);
    cell.drawWithFrame(p, QRect(0, 20, 40, 20), true);
  }
  EXPECT_EQ(canvas.pixelColor(10, 5), QColor(239, 239, 239));
  EXPECT_EQ(canvas.pixelColor(10, 19), MediaItemCell::gridColor());
  EXPECT_EQ(canvas.pixelColor(10, 25), QColor(221, 238, 253));
  EXPECT_EQ(canvas.pixelColor(10, 39), MediaItemCell::gridColor());

  // The cell tells its row whether it is selected.
  IM_MediaItemPtr item = coretest::clip("cell");
  ASSERT_TRUE(item);
  MediaItemViewCtr row(item);
  MediaItemCell cell;
  cell.setItemViewCtr(&row);
  QPainter p(&canvas);
  cell.drawWithFrame(p, QRect(0, 0, 40, 20), true);
  EXPECT_TRUE(row.isSelected());
  cell.drawWithFrame(p, QRect(0, 0, 40, 20), false);
  EXPECT_FALSE(row.isSelected());
  p.end();

  QWidget table;
  cell.setCustomViewCtr(&row, &table);
  cell.setCustomViewCtr(&row, &table);
  EXPECT_EQ(table.findChildren<MediaItemView*>().size(), 1);
  EXPECT_EQ(row.view()->parentWidget(), &table);
}

}  // namespace
