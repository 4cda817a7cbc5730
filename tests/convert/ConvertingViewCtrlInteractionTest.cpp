// The conversion list under the mouse: reordering rows by dragging, files
// dropped from a file manager, the context menu and its enabling rules, and
// the hover buttons that follow the pointer.
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CMMenuWindow.h"
#include "ConverterTableView.h"
#include "ConvertingViewCtrlCoreFixture.h"
#include "ConvertingViewCtrlDelegate.h"
#include "ConvertingViewCtrlRunFixture.h"
#include "InputTargets.h"
#include "MGPullDownButton.h"
#include "MediaItemView.h"
#include "MediaLoaderCtr.h"
#include "MediaPlayerWinCtrl.h"
#include "NotificationCenter.h"
#include "TWEditTitle.h"
#include "UserDefaultsKeys.h"
#include "Workspace.h"

namespace {

using coretest::ListFixture;
using coretest::titlesOf;
using testsupport::waitFor;

// Drives a conversion list as a pointer and a keyboard would, partly by calling its table
// callbacks and partly by sending Qt events to the shown table. Dragged rows travel as mime data
// that the list writes from its selection; the drop is then validated and accepted as a move, an
// import or a refusal, and the page delegate can veto drops and hears of moves. The context menu
// must be built for the current selection before it is read. An open menu holds up the click that
// opened it, so a timer is armed beforehand to inspect and close it. Running rows use the real
// engine, and their tests wait for the task first and the row after it.
struct OrderPage : ConvertingViewCtrlDelegate {
  bool acceptDrag = true;
  QList<QList<int>> moved;
  QList<int> toRows;
  bool convertingViewShouldAcceptDrag(ConvertingViewCtrl*) override { return acceptDrag; }
  // Keeps the row numbers and the target as the list reports them, which are positions from before
  // the move.
  void convertingViewDidChangeOrder(ConvertingViewCtrl*, const QList<int>& rows, int to) override {
    moved << rows;
    toRows << to;
  }
};

// The caller owns the returned object; the tests put it straight into a unique_ptr.
QMimeData* uriList(const QList<QUrl>& urls) {
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

class ConvertingViewCtrlInteractionTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    platform::UserDefaults::standard().setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
    list_->setDelegate(&page_);
  }
  void TearDown() override {
    // Detached before the base class destroys the list, so nothing in that destruction reports to
    // page_.
    list_->setDelegate(nullptr);
    ListFixture::TearDown();
  }
  // The drag data of the selected rows, as the list writes it.
  std::unique_ptr<QMimeData> dragOf(const QList<int>& rows) {
    // The selection comes first, because the list refuses to write drag data for rows outside it.
    list_->selectRowIndexes(rows);
    auto data = std::make_unique<QMimeData>();
    // Compared with an optional holding true, so an empty answer counts as a failure just as false
    // does.
    const std::optional<bool> written =
        list_->tableViewWriteRowsWithIndexes(list_->tableView(), rows, data.get());
    EXPECT_EQ(written, std::optional<bool>(true));
    return data;
  }
  // In viewport coordinates, at half the width and dy pixels below the row's top. The default of 3
  // falls in the upper half, which means a drop before that row.
  QPoint pointOnRow(int row, int dy = 3) const {
    ConverterTableView* t = list_->tableView();
    return t->rectOfRow(row).topLeft() + QPoint(t->viewport()->width() / 2, dy);
  }
  OrderPage page_;
};

TEST_F(ConvertingViewCtrlInteractionTest, DraggedRowsMoveToTheDropPlaceAndStaySelected) {
  struct Case {
    QList<int> rows;
    // A gap in the old order: 0 is above the first row, 5 below the last. The block starts at this
    // gap minus the dragged rows above it, so rows 0 and 3 dropped at 5 start at 5 - 2 = 3. Rows 2
    // and 3 dropped at 2, 3 or 4 would stay where they are, which counts as a refusal.
    int to;
    QStringList order;  // empty: nothing moves, the drop is refused
    QList<int> selected;
  } cases[] = {
      {{2, 3}, 2, {}, {}},
      {{2, 3}, 3, {}, {}},
      {{2, 3}, 4, {}, {}},
      {{2, 3}, 0, {"c", "d", "a", "b", "e"}, {0, 1}},
      {{0, 3}, 5, {"b", "c", "e", "a", "d"}, {3, 4}},
      {{4}, 1, {"a", "e", "b", "c", "d"}, {1}},
      {{0, 1, 2}, 5, {"d", "e", "a", "b", "c"}, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    // Refilled for each case, since an accepted move leaves the list in another order.
    list_->deleteAllItem();
    addTitles({"a", "b", "c", "d", "e"});
    page_.moved.clear();
    page_.toRows.clear();
    auto data = dragOf(c.rows);
    const bool moved = list_->tableViewAcceptDrop(list_->tableView(), data.get(), c.to);
    QStringList rowsText;
    for (int r : c.rows) rowsText << QString::number(r);
    const std::string what =
        QStringLiteral("rows %1 to %2").arg(rowsText.join(",")).arg(c.to).toStdString();
    if (c.order.isEmpty()) {
      EXPECT_FALSE(moved) << what;
      EXPECT_EQ(titlesOf(*list_), (QStringList{"a", "b", "c", "d", "e"})) << what;
      EXPECT_TRUE(page_.moved.isEmpty()) << what;
    } else {
      EXPECT_TRUE(moved) << what;
      EXPECT_EQ(titlesOf(*list_), c.order) << what;
      EXPECT_EQ(list_->selectedRowIndexes(), c.selected) << what;
      // One report for the whole block, with the old row numbers, although the selection already
      // shows the new ones.
      EXPECT_EQ(page_.moved, QList<QList<int>>{c.rows}) << what;
      EXPECT_EQ(page_.toRows, QList<int>{c.to}) << what;
    }
  }
}

TEST_F(ConvertingViewCtrlInteractionTest, ThePlayedRowKeepsThePlayIndexThroughAMove) {
  addTitles({"a", "b", "c", "d", "e"});
  list_->setPlayIndex(3);  // "d"
  auto data = dragOf({0, 3});
  ASSERT_TRUE(list_->tableViewAcceptDrop(list_->tableView(), data.get(), 5));
  // The order is now b, c, e, a, d. The index has to follow the played item from 3 to 4 instead of
  // staying on the position.
  EXPECT_EQ(list_->playIndex(), 4);
  EXPECT_EQ(list_->getMediaNodeArray().at(list_->playIndex())->displayName(), "d");
  list_->setPlayIndex(1);  // "c"
  // The earlier move left rows 3 and 4 selected; dragOf selects row 4 alone before writing new
  // data.
  data = dragOf({4});
  ASSERT_TRUE(list_->tableViewAcceptDrop(list_->tableView(), data.get(), 0));
  EXPECT_EQ(titlesOf(*list_), (QStringList{"d", "b", "c", "e", "a"}));
  // Here the played row is not dragged itself: "d" lands above it and pushes "c" from 1 to 2.
  EXPECT_EQ(list_->playIndex(), 2);
}

TEST_F(ConvertingViewCtrlInteractionTest, RowsCannotBeDraggedWhileDropsAreOffOrUnselected) {
  addTitles({"a", "b", "c"});
  QMimeData data;
  list_->selectRowIndexes({0});
  // A row outside the selection.
  EXPECT_EQ(list_->tableViewWriteRowsWithIndexes(list_->tableView(), {0, 1}, &data),
            std::optional<bool>(false));
  list_->selectRowIndexes({0, 1});
  // This switch covers both ends of a drag: no data is written for the rows, and no move is
  // accepted.
  list_->setCanDrog(false);
  EXPECT_EQ(list_->tableViewWriteRowsWithIndexes(list_->tableView(), {0, 1}, &data),
            std::optional<bool>(false));
  // Nor does the table make drag data for them.
  EXPECT_EQ(list_->tableView()->mimeDataForRows({0, 1}), nullptr);
  list_->setCanDrog(true);
  // The table hands over ownership of the data it makes, hence the unique_ptr.
  std::unique_ptr<QMimeData> made(list_->tableView()->mimeDataForRows({0, 1}));
  ASSERT_TRUE(made);
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), made.get(), 3), Qt::MoveAction);
  // Moves are refused while drops are off.
  list_->setCanDrog(false);
  // The same data was valid a moment ago. The switch is read at drop time, so turning it off
  // during a drag also stops the move.
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), made.get(), 3), Qt::IgnoreAction);
  EXPECT_FALSE(list_->tableViewAcceptDrop(list_->tableView(), made.get(), 3));
  EXPECT_EQ(titlesOf(*list_), (QStringList{"a", "b", "c"}));
}

TEST_F(ConvertingViewCtrlInteractionTest, DroppedLocalFilesAreImportedAndWebAddressesLeftOut) {
  const QString mp4 = testsupport::fixtureMp4();
  const QUrl web(QStringLiteral("https://example.com/film.mp4"));
  std::unique_ptr<QMimeData> mixed(uriList({QUrl::fromLocalFile(mp4), web}));
  // A single usable file is enough for the whole drop to be offered as a copy; the web address is
  // filtered out instead of spoiling it.
  EXPECT_EQ(ConvertingViewCtrl::localPathsOfDrop(mixed.get()), QStringList{mp4});
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), mixed.get(), 0), Qt::CopyAction);

  // Web addresses alone, and files the import sheet would not take, are refused.
  std::unique_ptr<QMimeData> webOnly(uriList({web}));
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), webOnly.get(), 0), Qt::IgnoreAction);
  EXPECT_FALSE(list_->tableViewAcceptDrop(list_->tableView(), webOnly.get(), 0));
  // The file really exists, so the refusal below is about its kind and not about a missing path.
  const QString text = testsupport::homeDir() + QStringLiteral("/notes.txt");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a film");
  f.close();
  std::unique_ptr<QMimeData> notes(uriList({QUrl::fromLocalFile(text)}));
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), notes.get(), 0), Qt::IgnoreAction);

  // The page may refuse every drop.
  page_.acceptDrag = false;
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), mixed.get(), 0), Qt::IgnoreAction);
  EXPECT_FALSE(list_->tableViewAcceptDrop(list_->tableView(), mixed.get(), 0));
  page_.acceptDrag = true;

  // Accepted, the file is imported after the drop, as a row at the end.
  addTitles({"already"});
  // The gap given is 0, yet the file ends up at index 1: imported files ignore the drop place. The
  // import goes on after this call has returned, so the row has to be waited for.
  EXPECT_TRUE(list_->tableViewAcceptDrop(list_->tableView(), mixed.get(), 0));
  ASSERT_TRUE(waitFor([&] { return list_->getMediaNodeArray().size() == 2; }, 20000));
  EXPECT_EQ(list_->getMediaNodeArray().at(1)->mediaItem()->mediaPath(), mp4);
  ASSERT_TRUE(list_->mediaLoader());
  EXPECT_EQ(list_->mediaLoader()->loadFileArray(), QStringList{mp4});
}

TEST_F(ConvertingViewCtrlInteractionTest, NothingLandsWhileAModalWindowOrASheetIsUp) {
  list_->view()->show();
  std::unique_ptr<QMimeData> files(uriList({QUrl::fromLocalFile(testsupport::fixtureMp4())}));
  // Establishes that this drop is welcome, so the refusals below come from the open windows.
  ASSERT_EQ(list_->tableViewValidateDrop(list_->tableView(), files.get(), 0), Qt::CopyAction);
  {
    // A window-modal dialog blocks its parent window only, so the list has to notice a sheet on
    // its own window. The dialog goes away at the end of the block.
    QDialog sheet(list_->view()->window());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), files.get(), 0), Qt::IgnoreAction);
  }
  {
    QDialog modal;
    modal.setModal(true);
    modal.show();
    // This dialog has no parent; the check waits until Qt reports it as the active modal window.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == &modal; }, 5000));
    EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), files.get(), 0), Qt::IgnoreAction);
  }
  // Both dialogs are gone, and the refusal must go with them.
  EXPECT_EQ(list_->tableViewValidateDrop(list_->tableView(), files.get(), 0), Qt::CopyAction);
}

TEST_F(ConvertingViewCtrlInteractionTest, TheTableShowsWhereRowsLandAndTakesTheDrop) {
  addTitles({"a", "b", "c", "d"});
  const int H = MediaItemListView::rowHeight();
  // High enough for the four rows, so no scrolling shifts the row positions used below.
  list_->view()->resize(1000, 4 * H + 20);
  list_->view()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_->view()));
  ConverterTableView* table = list_->tableView();
  auto data = dragOf({0});
  QWidget* vp = table->viewport();
  // Over the lower half of row 1 the rows would land before row 2.
  QDragEnterEvent enter(pointOnRow(1, H - 10), Qt::MoveAction | Qt::CopyAction, data.get(),
                        Qt::LeftButton, Qt::NoModifier);
  // The event goes straight to the viewport, because no system drag is running.
  QApplication::sendEvent(vp, &enter);
  EXPECT_TRUE(enter.isAccepted());
  // Both actions are offered, and the table must settle on a move for its own rows.
  EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
  EXPECT_EQ(table->dropIndicatorRow(), 2);
  ASSERT_TRUE(table->dropIndicator()->isVisible());
  const QImage shot = vp->grab().toImage();
  // Samples the line in the middle of its width at y = 2 * H, the border between rows 1 and 2.
  EXPECT_EQ(shot.pixelColor(vp->width() / 2, 2 * H), ConverterTableView::dropIndicatorColor());
  // Over the upper half of row 3: before row 3.
  QDragMoveEvent move(pointOnRow(3, 5), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                      Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  EXPECT_EQ(table->dropIndicatorRow(), 3);
  QDropEvent drop(QPointF(pointOnRow(3, 5)), Qt::MoveAction | Qt::CopyAction, data.get(),
                  Qt::LeftButton, Qt::NoModifier);
  // Dropped before row 3 with one dragged row above it, so "a" lands at 3 - 1 = 2.
  QApplication::sendEvent(vp, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(table->dropIndicator()->isVisible());
  EXPECT_EQ(titlesOf(*list_), (QStringList{"b", "c", "a", "d"}));

  // Files show no line: they are added at the end.
  std::unique_ptr<QMimeData> files(uriList({QUrl::fromLocalFile(testsupport::fixtureMp4())}));
  QDragEnterEvent fileEnter(pointOnRow(1), Qt::CopyAction, files.get(), Qt::LeftButton,
                            Qt::NoModifier);
  QApplication::sendEvent(vp, &fileEnter);
  EXPECT_TRUE(fileEnter.isAccepted());
  EXPECT_EQ(fileEnter.dropAction(), Qt::CopyAction);
  // -1 stands for no drop line.
  EXPECT_EQ(table->dropIndicatorRow(), -1);
  QDragLeaveEvent leave;
  // Ends the simulated drag, so the table is not left in the middle of one.
  QApplication::sendEvent(vp, &leave);
}

TEST_F(ConvertingViewCtrlInteractionTest, DraggingNearAnEdgeScrollsTheList) {
  QStringList titles;
  for (int i = 0; i < 20; ++i) titles << QStringLiteral("t%1").arg(i);
  addTitles(titles);
  const int H = MediaItemListView::rowHeight();
  // Twenty rows in the height of three leave plenty to scroll.
  list_->view()->resize(1000, 3 * H);
  list_->view()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_->view()));
  ConverterTableView* table = list_->tableView();
  QScrollBar* bar = table->verticalScrollBar();
  bar->setValue(0);
  auto data = dragOf({0});
  QWidget* vp = table->viewport();
  const QPoint nearBottom(vp->width() / 2, vp->height() - 4);
  QDragEnterEvent enter(nearBottom, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &enter);
  ASSERT_TRUE(enter.isAccepted());
  // No further drag event is sent while waiting, so the table must keep scrolling by itself as
  // long as the pointer rests near the edge.
  ASSERT_TRUE(waitFor([&] { return bar->value() > H; }, 15000));
  // In the middle it stops.
  QDragMoveEvent middle(QPoint(vp->width() / 2, vp->height() / 2), Qt::MoveAction, data.get(),
                        Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &middle);
  // Lets a scroll step already under way finish before the value is taken; the second wait then
  // shows that the bar stands still.
  QTest::qWait(100);
  const int stopped = bar->value();
  QTest::qWait(200);
  EXPECT_EQ(bar->value(), stopped);
  // Near the top it goes back up.
  QDragMoveEvent nearTop(QPoint(vp->width() / 2, 3), Qt::MoveAction, data.get(), Qt::LeftButton,
                         Qt::NoModifier);
  QApplication::sendEvent(vp, &nearTop);
  ASSERT_TRUE(waitFor([&] { return bar->value() == 0; }, 15000));
  QDragLeaveEvent leave;
  QApplication::sendEvent(vp, &leave);
}

// ---- the context menu ---------------------------------------------------------------------

// The titles of the menu's enabled and disabled items after validation.
struct MenuState {
  QStringList enabled, disabled;
};

// Needs a menu already built by buildRightClickMenu. It runs the validation item by item without
// showing the menu, and skips separators because they have no enabled state to report.
MenuState menuState(ConvertingViewCtrl& list) {
  MenuState s;
  const std::shared_ptr<CMMenu> menu = list.clickedMenu();
  for (const CMMenuItemPtr& item : menu->itemArray()) {
    if (item->isSeparatorItem()) continue;
    (menu->validateItem(item.get()) ? s.enabled : s.disabled) << item->title();
  }
  return s;
}

// Shows separators as "-", so the grouping is compared along with the titles and their order.
QStringList menuLayout(ConvertingViewCtrl& list) {
  QStringList out;
  for (const CMMenuItemPtr& item : list.clickedMenu()->itemArray())
    out << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
  return out;
}

TEST_F(ConvertingViewCtrlInteractionTest, MenuLayoutsAndEnablingWithoutTasks) {
  EXPECT_FALSE(list_->buildRightClickMenu());  // no rows, no menu
  addTitles({"a", "b"});
  list_->selectRowIndexes({0});
  ASSERT_TRUE(list_->buildRightClickMenu());
  EXPECT_EQ(menuLayout(*list_),
            (QStringList{"Play", "Convert", "-", "Pause", "Resume", "-", "Remove", "Remove All",
                         "-", "Media Information", "Fix Video Metadata", "-",
                         "Open Source Location", "Open Output Location"}));
  // The cases change the metadata flag on this item, the first row, which is selected in every
  // case that selects anything.
  const IM_MediaItemPtr first = list_->getMediaNodeArray().at(0)->mediaItem();
  struct Case {
    int listType;
    bool merge;
    QList<int> selected;
    bool supportMetadata;
    QStringList disabled;
  } cases[] = {
      {ConvertingViewCtrl::kListConvert,
       false,
       {0},
       true,
       {"Pause", "Resume", "Open Output Location"}},
      {ConvertingViewCtrl::kListConvert,
       false,
       {0},
       false,
       {"Pause", "Resume", "Fix Video Metadata", "Open Output Location"}},
      {ConvertingViewCtrl::kListConvert,
       false,
       {0, 1},
       true,
       {"Pause", "Resume", "Open Output Location"}},
      // Nothing selected: everything stays enabled.
      {ConvertingViewCtrl::kListConvert, false, {}, true, {}},
      // An edit list saves, and only edited rows.
      {ConvertingViewCtrl::kListEdit,
       false,
       {0},
       true,
       {"Save", "Pause", "Resume", "Open Output Location"}},
      // Merging, not running, no merge task yet.
      {ConvertingViewCtrl::kListConvert,
       true,
       {0},
       true,
       {"Pause", "Resume", "Open Output Location"}},
  };
  // One list serves all the cases, so type, merge flags, selection and metadata support are set
  // anew in each pass.
  for (const Case& c : cases) {
    list_->setMedialistType(c.listType);
    list_->setMediaListMergerAll(false);
    list_->setMergerAll(c.merge);
    list_->selectRowIndexes(c.selected);
    first->setSupportMetadata(c.supportMetadata);
    // Built again each time because the layout depends on the list type: an edit list has "Save"
    // where a conversion list has "Convert".
    ASSERT_TRUE(list_->buildRightClickMenu());
    EXPECT_EQ(menuState(*list_).disabled, c.disabled)
        << "type " << c.listType << " merge " << c.merge << " selected " << c.selected.size();
  }
  // The last case leaves merging on; it is turned off so that the burn list is checked by its type
  // alone.
  list_->setMergerAll(false);
  // A burn list has its own, shorter menu.
  list_->setMedialistType(ConvertingViewCtrl::kListBurn);
  ASSERT_TRUE(list_->buildRightClickMenu());
  EXPECT_EQ(menuLayout(*list_), (QStringList{"Play", "-", "Remove", "Remove All", "-",
                                             "Media Information", "Open Source Location"}));
}

TEST_F(ConvertingViewCtrlInteractionTest, ARightClickSelectsTheRowAndShowsTheMenu) {
  addTitles({"a", "b", "c"});
  list_->view()->resize(1000, 400);
  list_->view()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_->view()));
  list_->selectRowIndexes({0});
  ConverterTableView* table = list_->tableView();
  bool shown = false;
  QStringList titles;
  // Armed before the click, because sending the event does not return until the menu closes. The
  // callback runs inside the menu's wait, records what is shown and then ends it; without
  // cancelTracking the test would hang.
  QTimer::singleShot(200, [&] {
    const std::shared_ptr<CMMenu> menu = list_->clickedMenu();
    shown = menu->isShown() && menu->window() && menu->window()->isVisible();
    titles = menuLayout(*list_);
    menu->cancelTracking();
  });
  const QPoint at = pointOnRow(2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
  QApplication::sendEvent(table->viewport(), &event);
  EXPECT_TRUE(shown);
  // value(0) gives an empty string when the callback recorded nothing, so this fails cleanly
  // instead of indexing an empty list.
  EXPECT_EQ(titles.value(0), "Play");
  // Row 0 was selected before, so the right click itself must have moved the selection.
  EXPECT_EQ(list_->selectedRowIndexes(), QList<int>{2});
}

TEST_F(ConvertingViewCtrlInteractionTest, MenuActionsActOnTheSelection) {
  addTitles({"a", "b", "c"});
  // Records the requests, so no file manager opens during the test.
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(opener);
  list_->selectRowIndexes({1});
  ASSERT_TRUE(list_->buildRightClickMenu());
  const std::shared_ptr<CMMenu> menu = list_->clickedMenu();
  // Found by title, so the test does not depend on positions in the menu.
  menu->performActionForItemAtIndex(menu->indexOfItemWithTitle("Open Source Location"));
  ASSERT_EQ(opener->shownItems().size(), 1);
  EXPECT_EQ(opener->shownItems().first(),
            QList<QUrl>{QUrl::fromLocalFile(testsupport::fixtureMp4())});
  // Row 1 is still selected, so "b" goes and "a" and "c" stay.
  menu->performActionForItemAtIndex(menu->indexOfItemWithTitle("Remove"));
  EXPECT_EQ(titlesOf(*list_), (QStringList{"a", "c"}));
  menu->performActionForItemAtIndex(menu->indexOfItemWithTitle("Remove All"));
  EXPECT_TRUE(list_->getMediaNodeArray().isEmpty());
  // The opener is static and would otherwise stay in place after this test.
  platform::Workspace::setOpener(nullptr);
}

// ---- hover buttons ----------------------------------------------------------------------------

TEST_F(ConvertingViewCtrlInteractionTest, HoverButtonsFollowAMovingPointerOnly) {
  addTitles({"a", "b", "c"});
  const int H = MediaItemListView::rowHeight();
  QWidget window;
  // The list is 3 * H + 20 high and the window 3 * H + 200, which leaves a strip below the list
  // where the pointer can leave it without leaving the window.
  window.resize(1000, 3 * H + 200);
  list_->view()->setParent(&window);
  list_->view()->setGeometry(0, 0, 1000, 3 * H + 20);
  ConverterTableView* table = list_->tableView();
  MGHoverButton* play = table->playButton();
  // The pointer rests where row 0 appears (the corner of an offscreen screen).
  window.move(0, 0);
  // The pointer is in place before the window appears, so that row 0 comes up under a pointer that
  // has not moved over it.
  QCursor::setPos(QPoint(0, 0));
  QCursor::setPos(table->mapToGlobal(QPoint(0, 0)) + QPoint(40, 20));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  // A row appearing under a resting pointer must not count as hovered.
  EXPECT_EQ(table->hoveredRow(), -1);
  EXPECT_FALSE(play->isVisible());
  // Moving over row 1 brings its buttons.
  QTest::mouseMove(table->viewport(), pointOnRow(1, H / 2));
  ASSERT_TRUE(waitFor([&] { return table->hoveredRow() == 1; }, 5000));
  EXPECT_TRUE(play->isVisible());
  // The play button belongs to the table and is moved into the hovered row, so its parent tells
  // which row it serves.
  EXPECT_EQ(play->parentWidget(), table->viewOfRow(1));
  // Leaving the list takes them away.
  QTest::mouseMove(&window, QPoint(500, 3 * H + 150));
  ASSERT_TRUE(waitFor([&] { return table->hoveredRow() == -1; }, 5000));
  EXPECT_FALSE(play->isVisible());
  // The window would delete the view as its child, but the view belongs to the list.
  list_->view()->setParent(nullptr);
}

// ---- the keyboard and the titles of the rows --------------------------------------------------

// The list in a window the way a page shows it: a search field above it
// holds the keyboard until the user clicks into the list.
struct PageWindow {
  QWidget window;
  // Owned by the window above, which must therefore be declared before it.
  QLineEdit* search = new QLineEdit(&window);
  QWidget* listView;

  // Shows and activates the window, then gives the keyboard to the search field. Focus found in
  // the list later must then come from what the test did.
  explicit PageWindow(ConvertingViewCtrl& list, int rows = 3) : listView(list.view()) {
    const int H = MediaItemListView::rowHeight();
    window.resize(1000, rows * H + 60);
    search->setGeometry(10, 5, 300, 24);
    listView->setParent(&window);
    listView->setGeometry(0, 40, 1000, rows * H + 20);
    window.show();
    activate();
    search->setFocus();
  }
  void activate() {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << testsupport::keyboardState();
  }
  // Runs before the window member is destroyed, so the window does not take the list's view with
  // it.
  ~PageWindow() { listView->setParent(nullptr); }

  // A click through the window, as the pointer gives it (a right click
  // also brings the context-menu request).
  void click(QWidget* on, const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    // Sent to the window rather than the widget, so Qt picks the receiver by position as it does
    // for a real click. The widget must lie inside this window for the mapping to work.
    QTest::mouseClick(window.windowHandle(), button, {}, on->mapTo(&window, at));
  }
};

// Closes whatever menu opens while it lives (a click that opens one waits
// for it to close).
struct MenuCloser {
  // Stops with this object, and the callback with it. The list is captured by reference, so it has
  // to outlive the closer.
  QTimer timer;
  explicit MenuCloser(ConvertingViewCtrl& list) {
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&list] {
      // Looks in three places, because a click may open a row's audio-track menu, the list's own
      // menu or a plain Qt popup.
      for (const MediaItemViewCtrPtr& row : list.getMediaNodeArray())
        if (const CMMenuPtr menu = row->audioMenu(); menu && menu->isShown())
          menu->cancelTracking();
      if (const std::shared_ptr<CMMenu> menu = list.clickedMenu(); menu && menu->isShown())
        menu->cancelTracking();
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    timer.start();
  }
};

TEST_F(ConvertingViewCtrlInteractionTest, SpacePlaysAndDeleteRemovesTheClickedRow) {
  addTitles({"a", "b", "c"});
  PageWindow page(*list_);
  MenuCloser closer(*list_);
  ConverterTableView* table = list_->tableView();
  MediaItemView* view = table->viewOfRow(1);
  ASSERT_TRUE(view);
  ASSERT_TRUE(view->audioTrackMGPopBtn()->isVisible() && view->audioTrackMGPopBtn()->isEnabled());
  // Where a user clicks before pressing a key: the row's picture (which
  // selects the row), and the selected row's audio-track button (choosing a
  // track, then listening to it).
  const struct {
    const char* what;
    QWidget* on;
    QPoint at;
    // The picture starts with row 0 selected, so that the click has to change the selection. The
    // track button belongs to the row that is already selected, so it starts with 1.
    int selectedBefore;
  } spots[] = {
      {"the picture", view, view->thumbnailFrame().center(), 0},
      {"the audio-track button", view->audioTrackMGPopBtn(),
       view->audioTrackMGPopBtn()->rect().center(), 1},
  };
  for (const auto& spot : spots) {
    list_->selectRowIndexes({spot.selectedBefore});
    // Reset so that the 1 expected below must come from this key press and not from the previous
    // pass.
    list_->setPlayIndex(-1);
    page.activate();  // the player's window took it
    page.search->setFocus();
    page.click(spot.on, spot.at);
    EXPECT_EQ(list_->selectedRowIndexes(), QList<int>{1}) << spot.what;
    // The track button's menu hands the keyboard back when it has closed,
    // which may be a few turns of the event loop after the click.
    ASSERT_TRUE(waitFor([&] { return table->hasFocus(); }, 3000))
        << spot.what << ": " << testsupport::keyboardState();
    // The key goes to whatever widget has the focus. Were that still the search field, the space
    // would end up in its text, which is checked below.
    ASSERT_TRUE(testsupport::keyClickFocused(Qt::Key_Space)) << spot.what;
    EXPECT_TRUE(waitFor(
        [&] { return MediaPlayerWinCtrl::shared()->currentMediaItem() == row(1)->mediaItem(); },
        5000))
        << spot.what;
    EXPECT_EQ(list_->playIndex(), 1) << spot.what;
    EXPECT_EQ(titlesOf(*list_), (QStringList{"a", "b", "c"})) << spot.what;
    EXPECT_EQ(page.search->text(), QString()) << spot.what;
    // The player's window comes to the front. Its activation comes through
    // the window system's queue: released before that has arrived, the
    // player would leave it behind to take the page's activation away later.
    QWidget* player = MediaPlayerWinCtrl::shared()->window();
    ASSERT_TRUE(player);
    EXPECT_TRUE(waitFor([&] { return player->isActiveWindow(); }, 5000))
        << spot.what << ": " << testsupport::keyboardState();
    // Gives up the shared player, so the next pass cannot find the item left in it by this one.
    MediaPlayerWinCtrl::release();
  }
  // Delete and Backspace remove the selected row; the one after it is selected.
  page.activate();
  page.click(view, view->thumbnailFrame().center());
  ASSERT_TRUE(table->hasFocus()) << testsupport::keyboardState();
  ASSERT_TRUE(testsupport::keyClickFocused(Qt::Key_Delete));
  // With "b" gone, "c" moves up to row 1 and is selected, so Backspace can remove it without
  // another click.
  EXPECT_EQ(titlesOf(*list_), (QStringList{"a", "c"}));
  EXPECT_EQ(list_->selectedRowIndexes(), QList<int>{1});
  ASSERT_TRUE(testsupport::keyClickFocused(Qt::Key_Backspace));
  EXPECT_EQ(titlesOf(*list_), QStringList{"a"});
}

TEST_F(ConvertingViewCtrlInteractionTest, ARightClickOnATitleOpensTheMenuAndNoEditor) {
  addTitles({"a", "b", "c"});
  PageWindow page(*list_);
  list_->selectRowIndexes({0});
  TWEditTitle* title = list_->tableView()->viewOfRow(2)->lblDisplayName();
  // The flags start with the failing answers: if the callback never looks, the checks below cannot
  // pass by accident.
  bool looked = false, shown = false, editing = true;
  QTimer::singleShot(300, [&] {
    looked = true;
    const std::shared_ptr<CMMenu> menu = list_->clickedMenu();
    shown = menu && menu->isShown() && menu->window() && menu->window()->isVisible();
    editing = title->isEditable();
    if (menu) menu->cancelTracking();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  // Holds here while the menu is open; the timer set above closes it.
  page.click(title, title->rect().center(), Qt::RightButton);
  ASSERT_TRUE(waitFor([&] { return looked; }, 5000));
  EXPECT_TRUE(shown) << "the list's menu is open";
  EXPECT_FALSE(editing) << "the title stays a label";
  EXPECT_FALSE(title->isEditable());
  EXPECT_EQ(list_->selectedRowIndexes(), QList<int>{2});
  // A left click still edits a ready row's title.
  page.click(title, title->rect().center());
  EXPECT_TRUE(title->isEditable());
  // Escape leaves the editor, and the keyboard must then return to the table, so that row keys
  // work again.
  QTest::keyClick(title, Qt::Key_Escape);
  EXPECT_FALSE(title->isEditable());
  EXPECT_TRUE(list_->tableView()->hasFocus()) << "the keyboard goes back to the list";
}

// ---- the menu of running rows (the real engine) -----------------------------------------------

class ConvertingViewCtrlMenuRunTest : public runtest::RunFixture {
 protected:
  // Long enough to be looked at while it converts.
  static QString minuteClip() {
    // At 25 frames per second this makes 1500 frames to encode, which gives the tests time to look
    // at a running row.
    return testsupport::ffmpegFixture(
        QStringLiteral("menu-run-60s.mp4"),
        {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
         "sine=frequency=500:duration=60", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
         "-shortest"});
  }
};

TEST_F(ConvertingViewCtrlMenuRunTest, ConvertingAndPausedRowsEnableTheirMenuItems) {
  const QString source = minuteClip();
  ASSERT_FALSE(source.isEmpty());
  const IM_MediaItemPtr item = runtest::itemFor(source, runtest::mkvTarget(), runtest::kFormatMkv);
  ASSERT_TRUE(item);
  // Otherwise "Fix Video Metadata" would appear among the disabled items and upset the lists
  // expected below.
  item->setSupportMetadata(true);
  addItems({item});
  list->selectRowIndexes({0});
  list->convertSelectItem();
  const IM_ConvertTaskPtr task = row(0)->converterItem();
  ASSERT_TRUE(task);
  // A stop also ends the wait, so a conversion that fails early is reported at once by the next
  // check and not after 20 seconds.
  ASSERT_TRUE(waitFor([&] { return task->isActive() || task->isStop(); }, 20000));
  ASSERT_FALSE(task->isStop()) << "the conversion ended before it could be looked at";
  // Pausing straight away keeps the task still while the menu is read.
  ASSERT_TRUE(list->buildRightClickMenu());
  // Only read here and compared later: the conversion keeps running, so the pause must come before
  // the slower checks.
  const MenuState converting = menuState(*list);
  list->pauseSelectItems();
  ASSERT_TRUE(waitFor([&] { return task->isPaused() || task->isStop(); }, 20000));
  EXPECT_EQ(converting.disabled, (QStringList{"Convert", "Resume", "Open Output Location"}));
  EXPECT_EQ(converting.enabled,
            (QStringList{"Play", "Pause", "Remove", "Remove All", "Media Information",
                         "Fix Video Metadata", "Open Source Location"}));
  ASSERT_TRUE(task->isPaused());
  // The menu is built again for the paused row; the state read earlier describes the converting
  // one.
  ASSERT_TRUE(list->buildRightClickMenu());
  const MenuState paused = menuState(*list);
  EXPECT_TRUE(paused.enabled.contains("Resume"));
  EXPECT_TRUE(paused.disabled.contains("Pause"));
  EXPECT_TRUE(paused.disabled.contains("Convert"));
  list->resumeSelectItems();
  // Resuming is asynchronous, like pausing, so the task's state is waited for.
  ASSERT_TRUE(waitFor([&] { return !task->isPaused(); }, 20000));
}

TEST_F(ConvertingViewCtrlMenuRunTest, ARunningRowOffersNoRenameAndItsTitleOpensTheMenu) {
  const QString source = minuteClip();
  ASSERT_FALSE(source.isEmpty());
  const IM_MediaItemPtr item = runtest::itemFor(source, runtest::mkvTarget(), runtest::kFormatMkv);
  ASSERT_TRUE(item);
  addItems({item});
  PageWindow page(*list, 1);
  list->selectRowIndexes({0});
  list->convertSelectItem();
  const IM_ConvertTaskPtr task = row(0)->converterItem();
  ASSERT_TRUE(task);
  ASSERT_TRUE(waitFor([&] { return task->isActive() || task->isStop(); }, 20000));
  ASSERT_FALSE(task->isStop()) << "the conversion ended before it could be looked at";
  TWEditTitle* title = list->tableView()->viewOfRow(0)->lblDisplayName();
  const QString name = row(0)->displayName();

  // A click on the title, or the rename command, leaves it a label.
  page.click(title, title->rect().center());
  EXPECT_FALSE(title->isEditable());
  // The rename command reaches the title by another path than the click, so the running row has to
  // refuse both.
  list->renameSelectItem();
  EXPECT_FALSE(title->isEditable());
  // A right click opens the list's menu, not an editor.
  bool looked = false, shown = false, editing = true;
  QTimer::singleShot(300, [&] {
    looked = true;
    const std::shared_ptr<CMMenu> menu = list->clickedMenu();
    shown = menu && menu->isShown();
    editing = title->isEditable();
    if (menu) menu->cancelTracking();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  page.click(title, title->rect().center(), Qt::RightButton);
  ASSERT_TRUE(waitFor([&] { return looked; }, 5000));
  // Guards the checks around it: a finished row may be renamed, so an early end would make them
  // say nothing about running rows.
  EXPECT_TRUE(row(0)->isRunning() || row(0)->isPaused())
      << "the conversion ended while the title was looked at";
  EXPECT_TRUE(shown);
  EXPECT_FALSE(editing);
  EXPECT_EQ(row(0)->displayName(), name);

  // Once the row is stopped its title can be edited again.
  list->mediaItemwillCancel(row(0));
  ASSERT_TRUE(waitFor([&] { return task->isStop(); }, 20000));
  // The row leaves "canceling" through the event loop, after the task stopped.
  ASSERT_TRUE(waitFor([&] { return !row(0)->isRunning() && row(0)->isCanRename(); }, 20000));
  page.click(title, title->rect().center());
  EXPECT_TRUE(title->isEditable());
  // Closes the editor before the page and the list are taken down.
  QTest::keyClick(title, Qt::Key_Escape);
}

}  // namespace
