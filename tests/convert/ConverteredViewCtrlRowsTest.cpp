// The converted list's table, driven as a user would: rows made only while
// in sight, renaming by typing into a row, the Delete key, the context menu's
// validation and the hover buttons.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "CMMenu.h"
#include "CMMenuItem.h"
#include "ConvertedFinishArchive.h"
#include "ConverteredViewCtrl.h"
#include "DeleteModalWindowCtr.h"
#include "DownloadTableView.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadedItemViewCtrl.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "ModalWatch.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "TestSupport.h"

namespace {

// Each test seeds the archive on disk first and only then builds the controller through showList,
// so the entries are already stored when the list starts.
class ConverteredViewCtrlRowsTest : public ::testing::Test {
 protected:
  // Both folders live on disk and outlive a test. A "Summer evening.mp4" left from an earlier run
  // would already hold the name that the rename test gives to clip 1.
  void SetUp() override {
    QDir(ConvertedFinishArchive::libraryFolder()).removeRecursively();
    work_ = testsupport::homeDir() + QStringLiteral("/Videos/Rows");
    QDir(work_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(work_));
  }

  // An archive of `count` entries "clip <n>" (newest first); the first
  // `real` of them have a file on disk.
  void seed(int count, int real = 0) {
    QVariantList root;
    for (int i = 0; i < count; ++i) {
      DownloadedItemPtr record = DownloadedItem::create();
      record->setFilePath(work_ + QStringLiteral("/clip %1.mp4").arg(i));
      // IDs fall as the index grows: with a count of 3, clip 0 gets 3 and clip 2 gets 1, in step
      // with the newest-first order.
      record->setFileID(count - i);
      if (i < real) {
        // A failed ASSERT returns from seed alone, before the archive is saved; the calling test
        // goes on.
        ASSERT_TRUE(testsupport::writeFile(record->filePath(), "video"));
      }
      root.append(QVariant::fromValue(platform::CodingPtr(record)));
    }
    ASSERT_TRUE(ConvertedFinishArchive::save(
        ConvertedFinishArchive::archivePath(ConvertedFinishArchive::kConverterArchiveName), root));
  }

  std::unique_ptr<ConverteredViewCtrl> showList() {
    auto list = std::make_unique<ConverteredViewCtrl>();
    QWidget* view = list->view();
    // The window is a fixture member, so it outlives the list that a test keeps as a local.
    view->setParent(&window_);
    view->setGeometry(0, 0, 900, 600);
    window_.resize(900, 600);
    window_.show();
    // EXPECT rather than ASSERT, because ASSERT expands to a bare return, which does not compile
    // in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Called once the window is sized and exposed, so the rows in sight are worked out against the
    // real viewport height.
    list->startShowConvertedView();
    return list;
  }

  // Replaces the selection: it is cleared once, then each row is added, so {0, 2} leaves row 1
  // unselected. The Rows flag widens the column 0 index to the whole row.
  void select(ConverteredViewCtrl& list, const QList<int>& rows) {
    QItemSelectionModel* selection = list.tableView()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(list.tableView()->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  QWidget window_;
  QString work_;
};

TEST_F(ConverteredViewCtrlRowsTest, OnlyRowsInSightHoldRowViews) {
  seed(500);
  auto list = showList();
  DownloadTableView* table = list->tableView();
  ASSERT_EQ(table->rowCount(), 500);
  // The division drops a partly visible row and the 1 puts it back: 550 px of viewport with rows
  // of 100 px would give 5 + 1 = 6. The slack of 5 below allows a few extra rows, yet stays far
  // from 500.
  const int inSight = table->viewport()->height() / ConverteredViewCtrl::kRowHeight + 1;
  EXPECT_GT(list->loadedRowViewCount(), 0);
  EXPECT_LE(list->loadedRowViewCount(), inSight + 5);

  table->scrollToBottom();
  // The last row shows the oldest entry, with its name and a row view in its cell.
  const DownloadedItemPtr last = list->displayItemArray().last();
  ASSERT_TRUE(testsupport::waitFor([&] { return list->rowViewCtrl(last) != nullptr; }));
  EXPECT_LE(list->loadedRowViewCount(), inSight + 5);
  DownloadedItemViewCtrl* row = list->rowViewCtrl(last);
  EXPECT_EQ(row->getTitleTxtField()->text(), QStringLiteral("clip 499"));
  EXPECT_EQ(table->rowView(499), row->view());
  // Scrolling away lets go of the first row's view, so the count stays bounded however far the
  // user scrolls.
  EXPECT_EQ(list->rowViewCtrl(list->displayItemArray().first()), nullptr);

  // A search rebuilds the rows; only the matches are in the table.
  QLineEdit search;
  list->setSearchFeild(&search);
  // The row count is read straight after this call with no wait, so filtering has to happen within
  // the text change itself.
  search.setText(QStringLiteral("clip 49"));
  EXPECT_EQ(table->rowCount(), 11);  // 49 and 490-499
  EXPECT_LE(list->loadedRowViewCount(), 11);
  // The table paints its rows: the top row's cell is the row colour, not the
  // list's empty background.
  const QImage shot = table->viewport()->grab().toImage();
  // Measured from the right edge, so the sample point keeps its distance from that edge at any
  // viewport width.
  EXPECT_EQ(shot.pixelColor(shot.width() - 300, 3), QColor(239, 239, 239));
}

TEST_F(ConverteredViewCtrlRowsTest, TypingANewNameIntoTheRowRenamesTheFile) {
  seed(3, 3);
  auto list = showList();
  select(*list, {1});
  list->renameTitle();
  const DownloadedItemPtr entry = list->displayItemArray().at(1);
  QLineEdit* field = list->rowViewCtrl(entry)->getTitleTxtField();
  ASSERT_FALSE(field->isReadOnly());
  ASSERT_TRUE(testsupport::waitFor([&] { return field->hasFocus(); }));
  // Nothing clears the field first, so renameTitle must leave the old title selected; otherwise
  // the text would become a mix such as "clip 1Summer evening".
  QTest::keyClicks(field, QStringLiteral("Summer evening"));
  QTest::keyClick(field, Qt::Key_Return);
  // Only the base name is typed; the folder and the .mp4 extension carry over from the old path.
  EXPECT_EQ(entry->filePath(), work_ + QStringLiteral("/Summer evening.mp4"));
  EXPECT_TRUE(QFileInfo::exists(work_ + QStringLiteral("/Summer evening.mp4")));
  EXPECT_FALSE(QFileInfo::exists(work_ + QStringLiteral("/clip 1.mp4")));
  EXPECT_TRUE(field->isReadOnly());
}

TEST_F(ConverteredViewCtrlRowsTest, DeleteKeyActsOnlyInThisTable) {
  seed(3, 3);
  auto list = showList();
  // Another table's Delete key: this list removes nothing.
  QObject otherTable;
  // The notification name is the right one but its object is not this list's table, so the object
  // alone must make the list ignore it.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("DeleteNotification"), QVariant::fromValue(&otherTable));
  EXPECT_EQ(list->mediaItemArray().size(), 3);

  select(*list, {0});
  list->tableView()->setFocus();
  // Set up before the key press, because the confirmation is modal and the click has to come while
  // it is open.
  testsupport::whenModalShows<DeleteModalWindowCtr>(
      [](DeleteModalWindowCtr* d) { QTest::mouseClick(d->deleteButton(), Qt::LeftButton); });
  QTest::keyClick(list->tableView(), Qt::Key_Delete);
  ASSERT_TRUE(testsupport::waitFor([&] { return list->mediaItemArray().size() == 2; }));
  // Confirming with this button drops the entry from the list but leaves its file on disk.
  EXPECT_TRUE(QFileInfo::exists(work_ + QStringLiteral("/clip 0.mp4")));
}

TEST_F(ConverteredViewCtrlRowsTest, MenuItemsFollowTheSelection) {
  seed(3, 3);
  auto list = showList();
  CMMenu* menu = list->contextMenu();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (const CMMenuItemPtr& item : menu->itemArray()) titles << item->title();
  EXPECT_EQ(titles, (QStringList{"Play", "Rename", "", "Delete", "Delete All",
                                 "Clear Invalid Files", "", "Show in Finder"}));
  // Validates afresh on each call, so the same item can be checked again after the selection or an
  // entry's status changes.
  auto enabled = [&](const QString& title) {
    return menu->validateItem(menu->itemWithTitle(title).get());
  };
  EXPECT_FALSE(enabled("Play"));  // nothing selected
  select(*list, {0});
  EXPECT_TRUE(enabled("Play"));
  EXPECT_TRUE(enabled("Show in Finder"));
  EXPECT_TRUE(enabled("Delete All"));
  select(*list, {0, 2});
  EXPECT_FALSE(enabled("Show in Finder"));
  EXPECT_TRUE(enabled("Delete"));
  // One entry with a non-zero status is enough to disable Delete All, though the other two are
  // idle.
  list->displayItemArray().at(2)->setStatus(1);  // busy elsewhere
  EXPECT_FALSE(enabled("Delete All"));
}

TEST_F(ConverteredViewCtrlRowsTest, HoverButtonsFollowThePointer) {
  seed(3);  // no file exists
  auto list = showList();
  DownloadTableView* table = list->tableView();
  const DownloadedItemPtr second = list->displayItemArray().at(1);
  // A point 20 px below the top of row 1, in viewport coordinates. It is handed straight to the
  // handler, so the real pointer's position doesn't matter.
  const QPoint overSecond(100, table->rowViewportPosition(1) + 20);
  list->tableMouseMoved(table, overSecond);
  QWidget* rowView = list->rowViewCtrl(second)->view();
  // The buttons are one shared view that moves into the hovered row, so its parent tells which row
  // they act on.
  EXPECT_EQ(list->actionView()->parentWidget(), rowView);
  EXPECT_TRUE(list->actionView()->isVisible());

  // The play button on that row asks about the missing file; Cancel plays nothing.
  QString asked;
  testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
    asked = box->messageTextField()->text();
    QTest::mouseClick(box->threeButton(), Qt::LeftButton);
  });
  ASSERT_EQ(list->playButton()->parentWidget(), rowView);
  list->playButton()->click();
  // The index names the clicked row even though Cancel kept anything from playing.
  EXPECT_EQ(list->playingIndex(), 1);
  EXPECT_TRUE(asked.startsWith(QStringLiteral("The video could not be used")));
  list->tableMouseExited(table);
  EXPECT_FALSE(list->actionView()->isVisible());
  EXPECT_EQ(list->mediaItemArray().size(), 3);
}

}  // namespace
