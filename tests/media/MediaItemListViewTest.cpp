// The scrolling list of rows: only the rows in sight have views, views pass
// from row to row as the list scrolls and every row keeps what it shows;
// places, subtitle menus, selection, and the shared play and delete buttons
// over the row under the pointer.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "MGHoverButton.h"
#include "MediaItemListView.h"
#include "MediaItemView.h"
#include "MediaTestItems.h"
#include "RowTestSupport.h"
#include "TWEditTitle.h"

using namespace mediatest;
using rowtest::RecordingList;

namespace {

// Builds the rows, puts them into a list view and shows its window. Members are destroyed in
// reverse order: first the window with its child view, then the controllers in owned, last the
// list they report to. The order of the declarations therefore matters.
struct Rows {
  RecordingList list;
  std::vector<std::unique_ptr<MediaItemViewCtr>> owned;
  QList<MediaItemViewCtr*> rows;
  QWidget window;
  MediaItemListView* view = nullptr;

  explicit Rows(int count, int height = 500) {
    catalogue();
    IM_MediaItemPtr base = makeItem();
    base->setFormatId(kFormatMp4);
    for (int i = 0; i < count; ++i) {
      IM_MediaItemPtr item = base->copy();
      item->setDstTitle(QStringLiteral("clip %1").arg(i));
      auto row = MediaItemViewCtr::initWithMediaItem(item);
      row->setDelegate(&list);
      row->setMergerAll(false);
      rows << row.get();
      owned.push_back(std::move(row));
    }
    // Building the rows may already have reported to the list. Dropping those records here lets a
    // test compare the calls with what it caused itself.
    list.calls.clear();
    list.rows.clear();
    window.resize(MediaItemView::kMinimumWidth + 60, height);
    view = new MediaItemListView(&window);
    view->setGeometry(window.rect());
    view->setRows(rows);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  int bound() const {
    int n = 0;
    // The comparison adds 1 for a row that has a view and 0 for one that has none.
    for (MediaItemViewCtr* r : rows) n += r->view() != nullptr;
    return n;
  }
};

TEST(MediaItemListViewTest, OnlyRowsInSightHaveViews) {
  Rows r(1000);
  // Whole rows that fit, plus one cut at the bottom. With rows 120 high, say, 500 / 120 + 1 = 5.
  // With rows 100 high the sum is 6 though 5 fit exactly, so the lower bound below is one less.
  const int inSight = 500 / MediaItemListView::rowHeight() + 1;
  EXPECT_LE(r.bound(), inSight);
  EXPECT_GE(r.bound(), inSight - 1);
  EXPECT_LE(r.view->numberOfViews(), inSight + 1);
  EXPECT_TRUE(r.rows.first()->view());
  EXPECT_FALSE(r.rows.last()->view());
  // Only shown rows have built their subtitle menus.
  EXPECT_TRUE(r.rows.first()->isInitSubtitle());
  EXPECT_FALSE(r.rows.at(500)->isInitSubtitle());

  // A row out of sight keeps what it shows.
  r.rows.at(500)->setConverterStatus(MediaItemViewCtr::kStatusConverting);
  // The row has no view now, so these values can live only in the row itself. The 120 seconds must
  // come out as "2.0 min left" once a view is bound to it.
  r.rows.at(500)->updateConvertProgress(70, 120);

  // The scroll bar counts pixels, so this value puts the top edge of row 500 at the top of the
  // viewport, as the geometry check below expects.
  r.view->verticalScrollBar()->setValue(500 * MediaItemListView::rowHeight());
  MediaItemView* shown = r.view->viewOfRow(500);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(r.rows.first()->view());
  EXPECT_EQ(shown->lblDisplayName()->text(), QStringLiteral("clip 500"));
  EXPECT_EQ(shown->shownState().statusText, QStringLiteral("2.0 min left"));
  EXPECT_TRUE(shown->progressView()->isVisible());
  EXPECT_FALSE(shown->convertStausButton()->isVisible());
  EXPECT_EQ(shown->geometry().top(), 0);

  // Scrolling all the way needs no more views than rows fit in sight, a
  // row cut at either edge included.
  for (int v = 0; v <= r.view->verticalScrollBar()->maximum(); v += 97) r.view->verticalScrollBar()->setValue(v);
  // Steps of 97 can stop short of the end: with a maximum of 1000 the last step would be 970. This
  // reaches the very last row.
  r.view->verticalScrollBar()->setValue(r.view->verticalScrollBar()->maximum());
  // Between the two ends a row can be cut at the top and another at the bottom, hence 2 more than
  // the whole rows that fit.
  EXPECT_LE(r.view->numberOfViews(), 500 / MediaItemListView::rowHeight() + 2);
  EXPECT_TRUE(r.rows.last()->view());
  EXPECT_EQ(r.view->viewOfRow(999)->lblDisplayName()->text(), QStringLiteral("clip 999"));
}

TEST(MediaItemListViewTest, RowsLearnTheirPlaces) {
  Rows r(3);
  EXPECT_EQ(r.rows[0]->mediaItemType(), MediaItemViewCtr::kItemFirst);
  EXPECT_EQ(r.rows[1]->mediaItemType(), MediaItemViewCtr::kItemMiddle);
  EXPECT_EQ(r.rows[2]->mediaItemType(), MediaItemViewCtr::kItemLast);
  // Merging marks the joins between neighbours, so the first row has no mark above it and the last
  // none below.
  for (MediaItemViewCtr* row : r.rows) row->setMergerAll(true);
  EXPECT_TRUE(r.rows[0]->viewState().lockUpHidden);
  EXPECT_FALSE(r.rows[0]->viewState().lockBelowHidden);
  EXPECT_FALSE(r.rows[1]->viewState().lockUpHidden);
  EXPECT_FALSE(r.rows[1]->viewState().lockBelowHidden);
  EXPECT_FALSE(r.rows[2]->viewState().lockUpHidden);
  EXPECT_TRUE(r.rows[2]->viewState().lockBelowHidden);
  // The same controller moves from the middle to being the sole row, so its place must be worked
  // out again and both marks must go.
  r.view->setRows({r.rows[1]});
  EXPECT_EQ(r.rows[1]->mediaItemType(), MediaItemViewCtr::kItemOnly);
  EXPECT_TRUE(r.rows[1]->viewState().lockUpHidden);
  EXPECT_TRUE(r.rows[1]->viewState().lockBelowHidden);
  EXPECT_FALSE(r.rows[0]->view()) << "a row taken out gives its view back";
}

TEST(MediaItemListViewTest, ClicksAndKeysSelect) {
  Rows r(20);
  const int H = MediaItemListView::rowHeight();
  // H + H / 2 is the middle of the second row, which has index 1, as long as the list is not
  // scrolled.
  QTest::mouseClick(r.view->viewport(), Qt::LeftButton, {}, QPoint(8, H + H / 2));
  EXPECT_EQ(r.view->selectedRow(), 1);
  EXPECT_TRUE(r.rows[1]->isSelected());
  QTest::keyClick(r.view, Qt::Key_Down);
  EXPECT_EQ(r.view->selectedRow(), 2);
  EXPECT_FALSE(r.rows[1]->isSelected());
  EXPECT_TRUE(r.rows[2]->isSelected());
  // From row 2 the three presses lead to 1, then 0, and the last one must stay at 0 instead of
  // clearing the selection.
  QTest::keyClick(r.view, Qt::Key_Up);
  QTest::keyClick(r.view, Qt::Key_Up);
  QTest::keyClick(r.view, Qt::Key_Up);
  EXPECT_EQ(r.view->selectedRow(), 0);
  // A click on a row's empty parts selects it too, and the selection is painted.
  MediaItemView* third = r.view->viewOfRow(2);
  ASSERT_TRUE(third);
  QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(third->width() / 2, 3));
  EXPECT_EQ(r.view->selectedRow(), 2);
  const QImage shot = r.view->viewport()->grab().toImage();
  // The point clicked in the row's own coordinates, now in those of the viewport: two rows further
  // down while the list is unscrolled.
  EXPECT_EQ(shot.pixelColor(third->width() / 2, 2 * H + 3), MediaItemListView::selectionColor());
  // Far rows scroll into sight when selected.
  r.view->selectRow(19);
  EXPECT_TRUE(r.view->viewOfRow(19));
}

TEST(MediaItemListViewTest, SharedButtonsActForTheRowUnderThePointer) {
  Rows r(5);
  MediaItemView* second = r.view->viewOfRow(1);
  ASSERT_TRUE(second);
  QTest::mouseMove(second, QPoint(300, 60));
  // The enter event is sent straight to the row's view, so the hover does not depend on where the
  // real pointer is.
  QEnterEvent enter(QPointF(300, 60), QPointF(300, 60), QPointF(300, 60));
  QApplication::sendEvent(second, &enter);
  EXPECT_EQ(r.view->hoveredRow(), 1);
  MGHoverButton* play = r.view->playButton();
  MGHoverButton* del = r.view->deleteButton();
  EXPECT_EQ(play->parentWidget(), second);
  EXPECT_TRUE(play->isVisible());
  // The shared buttons lie exactly over the row's own ones, whose geometry serves as the template.
  EXPECT_EQ(play->geometry(), second->playButton()->geometry());
  EXPECT_EQ(del->geometry(), second->deleteBtn()->geometry());
  QTest::mouseClick(play, Qt::LeftButton);
  QTest::mouseClick(del, Qt::LeftButton);
  EXPECT_EQ(r.list.calls, (QStringList{"play", "delete"}));
  EXPECT_EQ(r.list.rows, (QList<MediaItemViewCtr*>{r.rows[1], r.rows[1]}));

  // A row that starts running loses them; they come back when it ends.
  r.rows[1]->setConverterStatus(MediaItemViewCtr::kStatusConverting);
  EXPECT_FALSE(play->isVisible());
  r.rows[1]->setConverterStatus(MediaItemViewCtr::kStatusSucceeded);
  EXPECT_TRUE(play->isVisible());
  EXPECT_EQ(play->parentWidget(), second);

  // Leaving resets the hovered row to -1, and the shared play button must not stay behind on the
  // row.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(second, &leave);
  EXPECT_EQ(r.view->hoveredRow(), -1);
  EXPECT_FALSE(play->isVisible());
}

TEST(MediaItemListViewTest, ATitleBeingEditedIsKeptWhenItsRowScrollsAway) {
  Rows r(30, 400);
  // The list will accept the new title; with a refusal the row would go back to its old one.
  r.list.didChange = true;
  MediaItemView* first = r.view->viewOfRow(0);
  ASSERT_TRUE(first);
  TWEditTitle* title = first->lblDisplayName();
  QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(title->isEditable());
  title->selectAll();
  QTest::keyClicks(title, QStringLiteral("renamed"));
  // Scrolling row 0 away takes its view while the field is still open, so the typed text has to be
  // committed before the view is passed on.
  r.view->verticalScrollBar()->setValue(20 * MediaItemListView::rowHeight());
  EXPECT_FALSE(r.rows[0]->view());
  EXPECT_EQ(r.rows[0]->displayName(), QStringLiteral("renamed"));
  EXPECT_FALSE(title->isEditable()) << "the view goes to its next row as a label";
  // The list's rename command on a row out of sight starts when it shows.
  r.rows[0]->renameDisplayName();
  r.view->scrollRowToVisible(0);
  ASSERT_TRUE(r.rows[0]->view());
  EXPECT_TRUE(r.rows[0]->view()->lblDisplayName()->isEditable());
}

}  // namespace
