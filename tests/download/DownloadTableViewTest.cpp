/*
 * Drives the download table and the two strips of action buttons with simulated clicks, keys and
 * pointer moves, and checks what they report. The table answers in three ways: a right click
 * yields a menu and may change the selection, keys post notifications that carry the table as
 * their object, and pointer moves go to its delegate. The strips report a number for a clicked
 * button to their delegate, and small log classes keep these numbers in order. Widgets are shown
 * before visibility is checked, because Qt calls a child of a hidden parent invisible.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "CMMenuItem.h"
#include "DownloadCell.h"
#include "DownloadTableView.h"
#include "DownloadTableViewDelegate.h"
#include "DownloadedActionDelegate.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadingActionDelegate.h"
#include "DownloadingActionViewCtrl.h"
#include "MGHoverButton.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "TestSupport.h"

namespace {

// Gives each test a fresh, shown table of three rows, 81 pixels high, with a menu of one item.
class DownloadTableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = std::make_unique<DownloadTableView>();
    table->resize(500, 400);
    table->setNumberOfRows(3);
    for (int row = 0; row < 3; ++row) {
      auto* label = new QLabel(QStringLiteral("row %1").arg(row));
      table->setRowView(row, label, 81);
    }
    menu = std::make_shared<CMMenu>();
    menu->addItem(
        CMMenuItem::menuItemWithTitle(QStringLiteral("Play"), QStringLiteral("play:"), QString()));
    table->setCmMenu(menu);
    table->show();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a table that
    // is not on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
  }
  // Observers are registered under this fixture and their lambdas refer to locals of the test. The
  // centre lives on, so a later post would call into dead variables if they stayed.
  void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

  // Gives the middle of a row in viewport coordinates. Without scrolling, row 2 starts at 162 and
  // the point is at 162 + 40 = 202.
  QPoint rowPoint(int row) const {
    return QPoint(100, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
  }
  QList<int> selectedRows() const {
    QList<int> rows;
    // The selection model promises no order, so the rows are sorted to make comparisons with a
    // fixed list possible.
    for (const QModelIndex& i : table->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Sets the selection through the model, past the table's mouse and key handling. An empty list
  // just clears it.
  void select(const QList<int>& rows) {
    table->clearSelection();
    for (int r : rows)
      table->selectionModel()->select(table->model()->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  std::unique_ptr<DownloadTableView> table;
  std::shared_ptr<CMMenu> menu;
};

TEST_F(DownloadTableViewTest, RightClickShowsTheMenuForTheClickedRow) {
  select({0});
  bool shown = false;
  QTimer closer;
  // The flag is read right after sendEvent, so the menu must run its own event loop inside that
  // call. This timer has to be started first: it looks every 10 ms and closes the menu from
  // within, which lets sendEvent return.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (menu->isShown()) {
      shown = true;
      menu->cancelTracking();
    }
  });
  closer.start(10);
  QContextMenuEvent click(QContextMenuEvent::Mouse, rowPoint(2),
                          table->viewport()->mapToGlobal(rowPoint(2)));
  QApplication::sendEvent(table->viewport(), &click);
  EXPECT_TRUE(shown);
  EXPECT_EQ(selectedRows(), QList<int>{2});
  // The selected row now paints as selected, the others do not.
  EXPECT_TRUE(table->cellAt(2)->isHighlighted());
  EXPECT_FALSE(table->cellAt(0)->isHighlighted());
  // Renders the cell and samples a pixel near its corner, so the highlight is checked as painted
  // and not just as a flag.
  const QImage shot = table->cellAt(2)->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, 2), DownloadCell::highlightColor());
}

TEST_F(DownloadTableViewTest, MenuRulesForSelectionsAndEmptySpace) {
  select({0, 1});
  // Row 1 is part of the selection, so both rows stay selected; row 2 below is not, so it replaces
  // them.
  EXPECT_EQ(table->cmMenuForEvent(rowPoint(1)), menu);
  EXPECT_EQ(selectedRows(), (QList<int>{0, 1}));
  EXPECT_EQ(table->cmMenuForEvent(rowPoint(2)), menu);
  EXPECT_EQ(selectedRows(), QList<int>{2});

  // Below the last row.
  const QPoint below(100, table->rowViewportPosition(2) + 81 + 20);
  // The rows end at 3 * 81 = 243, so this point at 263 hits no row but still lies inside the
  // table.
  EXPECT_EQ(table->cmMenuForEvent(below), nullptr);
  table->setIsShowMenuWithEmptyTable(true);
  EXPECT_EQ(table->cmMenuForEvent(below), menu);
  EXPECT_EQ(selectedRows(), QList<int>{2});

  table->setIsShowMenuWithEmptyTable(false);
  table->setNumberOfRows(0);
  EXPECT_EQ(table->cmMenuForEvent(QPoint(10, 10)), nullptr);
}

TEST_F(DownloadTableViewTest, KeysPostNotificationsWithTheTableAndMoveTheSelection) {
  QStringList posted;
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const char* name : {"DeleteNotification", "SpaceDownNotification"})
    center.addObserver(this, QString::fromLatin1(name), [&](const platform::Notification& n) {
      // Notifications from other senders are left out; only those whose object is this table
      // count.
      if (n.object.value<QObject*>() == table.get()) posted << n.name;
    });
  select({0});
  table->setFocus();
  QTest::keyClick(table.get(), Qt::Key_Delete);
  QTest::keyClick(table.get(), Qt::Key_Backspace);
  QTest::keyClick(table.get(), Qt::Key_Space);
  // A key without a meaning here posts nothing. Backspace acts as Delete, so the five expected
  // outcomes come down to three posts from four keys.
  QTest::keyClick(table.get(), Qt::Key_A);
  EXPECT_EQ(posted,
            (QStringList{QStringLiteral("DeleteNotification"), QStringLiteral("DeleteNotification"),
                         QStringLiteral("SpaceDownNotification")}));

  // The selection stops at both ends instead of wrapping: Up on row 0 and Down on row 2 change
  // nothing.
  QTest::keyClick(table.get(), Qt::Key_Up);
  EXPECT_EQ(selectedRows(), QList<int>{0});
  QTest::keyClick(table.get(), Qt::Key_Down);
  QTest::keyClick(table.get(), Qt::Key_Down);
  EXPECT_EQ(selectedRows(), QList<int>{2});
  QTest::keyClick(table.get(), Qt::Key_Down);
  EXPECT_EQ(selectedRows(), QList<int>{2});

  // Nothing while a sheet is up on the table's window.
  QDialog sheet(table.get());
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  posted.clear();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  // Sent straight to the table, past the blocking that Qt applies to user input, so the table
  // itself has to drop the key.
  QApplication::sendEvent(table.get(), &del);
  EXPECT_TRUE(posted.isEmpty());
  EXPECT_EQ(table->cmMenuForEvent(rowPoint(0)), nullptr);
  EXPECT_EQ(selectedRows(), QList<int>{2});
}

class PointerLog : public DownloadTableViewDelegate {
 public:
  void tableMouseMoved(DownloadTableView* table, const QPoint& pos) override {
    (void)table;
    moves << pos;
  }
  QList<QPoint> moves;
};

TEST_F(DownloadTableViewTest, PointerMovesOverRowViewsReachTheDelegate) {
  PointerLog log;
  table->setTableDelegate(&log);
  QWidget* view = table->rowView(1);
  ASSERT_NE(view, nullptr);
  QTest::mouseMove(view, QPoint(30, 20));
  ASSERT_TRUE(testsupport::waitFor([&] { return !log.moves.isEmpty(); }));
  // The position must arrive in the table's coordinates: 20 inside row 1 is 81 + 20 = 101, while
  // an unconverted 20 would fall in row 0.
  EXPECT_EQ(table->rowAt(log.moves.last().y()), 1);
  // The log dies at the end of this body, before the fixture's table does, so the table must not
  // keep the pointer.
  table->setTableDelegate(nullptr);
}

class ActionLog : public DownloadedActionDelegate {
 public:
  void downloadedActionChangedWithType(int type) override { types << type; }
  QList<int> types;
};

// A table that has never been shown (a page the user has not opened yet)
// still gives a row view its row's height at once, not a widget's default
// size: what the row lays out then is where it stays.
TEST(DownloadTableViewHidden, ARowViewGetsItsRowHeightBeforeTheTableIsShown) {
  DownloadTableView table;
  table.setNumberOfRows(2);
  QLabel* view = new QLabel(QStringLiteral("row"));
  table.setRowView(1, view, 81);
  EXPECT_EQ(view->height(), 81);
}

TEST(DownloadedActionViewCtrl, ButtonsReportAndPauseToggles) {
  DownloadedActionViewCtrl strip;
  ActionLog log;
  strip.setDelegate(&log);
  strip.show();
  QTest::mouseClick(strip.deleteButton(), Qt::LeftButton);
  QTest::mouseClick(strip.converterButton(), Qt::LeftButton);
  QTest::mouseClick(strip.transferButton(), Qt::LeftButton);
  // The conversion controls show (over the text buttons' place) only while
  // a conversion runs.
  EXPECT_FALSE(strip.pauseButton()->isVisible());
  EXPECT_FALSE(strip.deleteConverterButton()->isVisible());
  strip.displayWithConvertering();
  EXPECT_TRUE(strip.pauseButton()->isVisible());
  EXPECT_FALSE(strip.transferButton()->isVisible());
  QTest::mouseClick(strip.deleteConverterButton(), Qt::LeftButton);
  QTest::mouseClick(strip.pauseButton(), Qt::LeftButton);
  // The first pause click reports 5 and leaves the flag false; the second reports 4 and sets it
  // again.
  EXPECT_FALSE(strip.isPauseAction());
  QTest::mouseClick(strip.pauseButton(), Qt::LeftButton);
  EXPECT_TRUE(strip.isPauseAction());
  EXPECT_EQ(log.types, (QList<int>{1, 2, 3, 6, 5, 4}));

  struct Variant {
    void (DownloadedActionViewCtrl::*display)();
    bool del, convert, transfer;
  };
  const Variant variants[] = {
      {&DownloadedActionViewCtrl::displayWithDownloaed, true, true, true},
      {&DownloadedActionViewCtrl::displayWithOnlyDelete, true, false, false},
      {&DownloadedActionViewCtrl::displayWithConverter, true, false, false},
      {&DownloadedActionViewCtrl::displayWithConverterFinish, true, false, false},
      {&DownloadedActionViewCtrl::displayWithConvertering, false, false, false},
  };
  // One strip runs through the variants in turn, so each display method must also undo the one
  // before it. The convert column stands for both visible and enabled.
  for (const Variant& v : variants) {
    (strip.*v.display)();
    EXPECT_EQ(strip.deleteButton()->isVisible(), v.del);
    EXPECT_EQ(strip.converterButton()->isVisible(), v.convert);
    EXPECT_EQ(strip.transferButton()->isVisible(), v.transfer);
    EXPECT_EQ(strip.converterButton()->isEnabled(), v.convert);
  }
}

class DownloadingLog : public DownloadingActionDelegate {
 public:
  void downloadingActionChangedWithType(int type) override { types << type; }
  QList<int> types;
};

TEST(DownloadingActionViewCtrl, ButtonsFollowTheTaskState) {
  DownloadingActionViewCtrl strip;
  DownloadingLog log;
  strip.setDelegate(&log);
  strip.show();
  // The flags name the buttons expected to show in a state. At most one of pause, retry, resume
  // and stop shows at a time; state 2, for example, shows delete and retry.
  struct Case {
    int state;
    bool del, pause, retry, resume, stop;
  };
  const Case cases[] = {
      {0, true, false, false, false, true},   {1, true, false, false, false, true},
      {2, true, false, true, false, false},   {3, true, false, false, false, false},
      {4, true, true, false, false, false},   {5, true, true, false, false, false},
      {6, true, false, false, true, false},   {7, true, false, false, false, false},
      {8, false, false, false, false, false}, {9, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    strip.setButtonStateWithTaskState(c.state);
    EXPECT_EQ(strip.deleteButton()->isVisible(), c.del) << c.state;
    EXPECT_EQ(strip.pauseButton()->isVisible(), c.pause) << c.state;
    EXPECT_EQ(strip.retryButton()->isVisible(), c.retry) << c.state;
    EXPECT_EQ(strip.resumeButton()->isVisible(), c.resume) << c.state;
    EXPECT_EQ(strip.stopButton()->isVisible(), c.stop) << c.state;
    EXPECT_EQ(strip.retryButton()->isEnabled(), c.retry) << c.state;
  }
  // Beyond the known states only the retry button goes.
  strip.setButtonStateWithTaskState(2);
  strip.setButtonStateWithTaskState(12);
  EXPECT_FALSE(strip.retryButton()->isVisible());
  EXPECT_TRUE(strip.deleteButton()->isVisible());

  strip.setButtonStateWithTaskState(4);
  QTest::mouseClick(strip.pauseButton(), Qt::LeftButton);
  QTest::mouseClick(strip.deleteButton(), Qt::LeftButton);
  strip.setButtonStateWithTaskState(6);
  QTest::mouseClick(strip.resumeButton(), Qt::LeftButton);
  // Pause reports 2, delete 1 and resume 4, in the order of the clicks.
  EXPECT_EQ(log.types, (QList<int>{2, 1, 4}));
}

}  // namespace
