// The format picker opened offscreen over the shipped catalogue and driven
// with real mouse and key events: tabs, sub-categories and formats, choosing
// by click and after a search, "Recently", custom formats made and deleted,
// and what the picker tells its page.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "AGNSSplitView.h"
#include "BackgroundView.h"
#include "DAZBox.h"
#include "FSTabView.h"
#include "FSTabViewItem.h"
#include "FormatPickerHarness.h"
#include "MGHoverButton.h"
#include "MGSearchField.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "PropertyList.h"
#include "RecentlyTCV.h"

namespace {

using pickertest::FormatPickerHarness;
using pickertest::selector;

// Takes image pixels, not widget units. A caller that starts from widget geometry has to multiply
// by the device pixel ratio first.
QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

QStringList tabLabels(FSTabView* tabs) {
  QStringList labels;
  for (const auto& item : tabs->items()) labels << item->lable();
  return labels;
}

// Adds nothing to the harness and only gives the suite its name. The page, delegate, catalogue and
// dialog script used below are inherited members.
class FormatSelectorTest : public FormatPickerHarness {};

TEST_F(FormatSelectorTest, OpensOnTheChosenFormatAndTogglesClosed) {
  FormatSelectViewCtrl* v = open(102);  // MP4, HD 1080P
  ASSERT_NE(v, nullptr);
  QWidget* window = selector().window();
  EXPECT_TRUE(selector().isShowing());
  EXPECT_EQ(window->windowTitle(), "Format Selector");
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->parentWidget(), page_.get()) << "kept above the page's window";
  // Top-left corner where it was asked for (unflipped y 80 below the top).
  EXPECT_EQ(window->geometry().topLeft(), QPoint(60, 80));

  EXPECT_EQ(tabLabels(v->tabview()), (QStringList{"Recently", "Video", "Audio", "Devices", "Web"}));
  ASSERT_NE(v->tabview()->selectedItem(), nullptr);
  EXPECT_EQ(v->tabview()->selectedItem()->identifier(), 7);
  EXPECT_EQ(v->selectedSubCategory()->title(), "MP4");
  EXPECT_EQ(v->tblvCategoryList()->selectedRow(), 0);
  // Id 102 was passed to open(), and the tab, the sub-category and the row were all derived from
  // it. Identifier 7 is the Video tab and row 0 on the left is MP4.
  EXPECT_EQ(v->formatID(), 102);
  EXPECT_EQ(v->tblvFormatList()->selectedRow(), rowOfFormat(102));
  EXPECT_EQ(v->formatItemList().size(), 10);

  // The second call closes it; the page hears both steps, nothing chosen.
  selector().popupAtLocation(QPointF(60, 500), page_.get());
  settle();
  EXPECT_FALSE(selector().isShowing());
  EXPECT_EQ(selector().window(), nullptr);
  // The order matters: the page hears of the closing before it happens and again after it. A
  // "select" entry would come first, so its absence shows that toggling is not a choice, and the
  // stored id stays 102.
  EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));
  EXPECT_EQ(selector().formatID(), 102);

  // A new show builds a new view, showing the stored id afresh.
  FormatSelectViewCtrl* again = open(303);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->tabview()->selectedItem()->identifier(), 8);
  EXPECT_EQ(again->selectedSubCategory()->title(), "MP3");
  EXPECT_EQ(again->formatID(), 303);
}

TEST_F(FormatSelectorTest, PaintsTheSelectedTabAndRowInTheAccentColour) {
  FormatSelectViewCtrl* v = open(305);  // Audio, AAC
  ASSERT_NE(v, nullptr);
  const QImage shot = v->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  const qreal dpr = shot.devicePixelRatio();
  // The underline sits under the third tab ("Audio").
  const QRect audioTab = v->tabview()->geometry();
  // The tabs share the width equally, so a tab's centre is its index times the slot plus half a
  // slot. With a width of 500 and five tabs the slot is 100 and the third tab is sampled at x 250.
  const int slot = audioTab.width() / int(v->tabview()->itemCount());
  // QRect::bottom() is the last row inside the rectangle, so taking half a unit off stays within
  // the tab strip at any scale. For a bottom of 39 this reads image row 38 at ratio 1 and row 77
  // at ratio 2.
  const QColor under = px(shot, int((2 * slot + slot / 2) * dpr), int((audioTab.bottom() - 0.5) * dpr));
  EXPECT_EQ(under, FormatSelectViewCtrl::accentColor());
  // Control sample under the first tab. Without it a line drawn across the whole strip would pass
  // too.
  const QColor elsewhere = px(shot, int((slot / 2) * dpr), int((audioTab.bottom() - 0.5) * dpr));
  EXPECT_NE(elsewhere, FormatSelectViewCtrl::accentColor());

  // The selected format row's title is drawn in the accent colour.
  FormatDetailTCV* cell = formatCell(v->tblvFormatList()->selectedRow());
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->showsSelectedLook());
  const QImage title = cell->textField()->grab().toImage();
  bool accent = false;
  for (int y = 0; y < title.height() && !accent; ++y)
    for (int x = 0; x < title.width() && !accent; ++x) {
      const QColor c = px(title, x, y);
      // Smoothed text blends the accent with the background, so the test accepts a range around
      // (52, 129, 254) instead of the exact colour. One matching pixel is enough and ends both
      // loops.
      accent = c.blue() > 200 && c.red() < 120 && c.green() < 170;
    }
  EXPECT_TRUE(accent) << "selected title in (52, 129, 254)";
}

TEST_F(FormatSelectorTest, ClickingAFormatReportsItClosesAndRemembersIt) {
  FormatSelectViewCtrl* v = open(47);
  ASSERT_NE(v, nullptr);
  const int row = rowOfFormat(103);  // MP4, HD 720P
  ASSERT_GE(row, 0);
  clickRow(v->tblvFormatList(), row);
  settle();
  // The choice is reported before the closing starts, so a page can act on the new id before it
  // hears that the picker is going.
  EXPECT_EQ(delegate_.calls, (QStringList{"select 103", "will dismiss", "did close"}));
  EXPECT_EQ(selector().formatID(), 103);
  EXPECT_FALSE(selector().isShowing());
  // Opening with 47 leaves no trace here: only a clicked format enters the recent list, not the
  // one the picker was opened on.
  EXPECT_EQ(recentIds(), QList<int>{103});

  // Choosing the chosen format again still reports it and closes.
  delegate_.calls.clear();
  v = open(103);
  ASSERT_NE(v, nullptr);
  clickRow(v->tblvFormatList(), rowOfFormat(103));
  settle();
  EXPECT_EQ(delegate_.calls, (QStringList{"select 103", "will dismiss", "did close"}));
}

TEST_F(FormatSelectorTest, ClickingASubCategoryShowsItsFormats) {
  FormatSelectViewCtrl* v = open(47);
  ASSERT_NE(v, nullptr);
  // The row is looked up by title, so the test does not depend on where MKV stands in the list.
  // indexOf() gives -1 for a missing title, which the next check catches before a row is clicked.
  const int mkv = int(subCategoryTitles().indexOf("MKV"));
  ASSERT_GE(mkv, 0);
  clickRow(v->tblvCategoryList(), mkv);
  EXPECT_EQ(v->selectedSubCategory()->title(), "MKV");
  EXPECT_EQ(formatIds().first(), 110);
  EXPECT_EQ(v->formatID(), 110) << "the first format of the new sub-category is selected";
  EXPECT_TRUE(delegate_.calls.isEmpty()) << "only a format click chooses";

  // A tab click shows that category with its first sub-category.
  FSTabView* tabs = v->tabview();
  // Tab positions differ from category ids. Position 4 is "Web", whose category has cID 5, while
  // position 3 is "Devices" with cID 1.
  const QRectF webSlot = tabs->items().at(4)->tabRect();
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                    QPoint(int(webSlot.center().x()), tabs->height() / 2));
  EXPECT_EQ(v->selectedCategory()->cID(), 5);
  EXPECT_EQ(v->selectedSubCategory()->title(), "YouTube");
  EXPECT_EQ(formatIds(), (QList<int>{84, 100061, 100062, 100063}));
}

TEST_F(FormatSelectorTest, SearchingAsTheUserTypes) {
  FormatSelectViewCtrl* v = open(47);
  ASSERT_NE(v, nullptr);
  MGSearchField* field = v->filter();

  // Other categories match sub-category titles; the right list keeps all
  // formats of the chosen sub-category.
  QTest::keyClicks(field, "mp");
  EXPECT_EQ(subCategoryTitles(), (QStringList{"MP4", "MPG"}));
  EXPECT_EQ(v->selectedSubCategory()->title(), "MP4") << "the chosen one is kept while it matches";
  EXPECT_EQ(formatIds().size(), 10);
  // keyClicks() adds to what is already in the field, so the search is now "mpg". MP4 no longer
  // matches, and the selection has to move to the one sub-category left.
  QTest::keyClicks(field, "g");
  EXPECT_EQ(subCategoryTitles(), QStringList{"MPG"});
  EXPECT_EQ(v->selectedSubCategory()->title(), "MPG");

  // In the devices category the search looks at the format titles, without
  // regard to case or accents, and the right list shows the matches only.
  QTest::mouseClick(v->tabview(), Qt::LeftButton, Qt::NoModifier,
                    v->tabview()->items().at(3)->tabRect().center().toPoint());
  ASSERT_EQ(v->selectedCategory()->cID(), 1);
  EXPECT_TRUE(field->text().isEmpty()) << "a new tab clears the search";
  // The title to find is "iPad Pro", so the typed text differs from it in both case and accent.
  // fromUtf8() is needed because the literal holds a character outside ASCII.
  QTest::keyClicks(field, QString::fromUtf8("PRÓ"));
  EXPECT_EQ(subCategoryTitles(), QStringList{"iPad"});
  EXPECT_EQ(formatIds(), QList<int>{511});  // iPad Pro only

  // Choose the match by clicking it.
  clickRow(v->tblvFormatList(), 0);
  settle();
  // value(0) gives an empty string when nothing was reported, so a missed click fails this check
  // instead of indexing past the end of the list.
  EXPECT_EQ(delegate_.calls.value(0), "select 511");
  EXPECT_FALSE(selector().isShowing());
}

TEST_F(FormatSelectorTest, ASearchThatMatchesNothingShowsTheNote) {
  FormatSelectViewCtrl* v = open(301);
  ASSERT_NE(v, nullptr);
  QTest::keyClicks(v->filter(), "zzz");
  EXPECT_TRUE(v->subCategoryList().isEmpty());
  // With no match the lists, their shadow and the add button give way to the note. The two groups
  // swap together, and the checks after clearing the field expect the exact reverse.
  EXPECT_TRUE(v->splitView()->isHidden());
  EXPECT_TRUE(v->theShadow()->isHidden());
  EXPECT_TRUE(v->btnAddCustom()->isHidden());
  EXPECT_FALSE(v->noteView()->isHidden());
  EXPECT_EQ(v->lblNote()->text(), "No matching format found");
  EXPECT_FALSE(v->imgNote()->pixmap().isNull());
  // Code that reads the selected sub-category has to cope with null, since a search without
  // matches leaves none selected.
  EXPECT_EQ(v->selectedSubCategory(), nullptr);

  // Clearing the field brings everything back.
  QTest::keyClick(v->filter(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(v->filter(), Qt::Key_Backspace);
  // The full Audio list has 13 sub-categories. An empty search text therefore means no filter at
  // all, not a search without matches.
  EXPECT_EQ(subCategoryTitles().size(), 13);
  EXPECT_FALSE(v->splitView()->isHidden());
  EXPECT_FALSE(v->theShadow()->isHidden());
  EXPECT_FALSE(v->btnAddCustom()->isHidden());
  EXPECT_TRUE(v->noteView()->isHidden());
  EXPECT_EQ(v->selectedSubCategory()->title(), "MP3");
}

TEST_F(FormatSelectorTest, RecentlyCollapsesTheLeftPaneAndListsNewestFirst) {
  // Choose three formats one after the other.
  for (int id : {103, 302, 511}) {
    FormatSelectViewCtrl* v = open(id);
    ASSERT_NE(v, nullptr);
    // Each format is opened as the chosen one and then clicked. That still counts as choosing it,
    // so every pass puts its id at the front of the recent list.
    clickRow(v->tblvFormatList(), rowOfFormat(id));
    settle();
  }
  EXPECT_EQ(recentIds(), (QList<int>{511, 302, 103}));

  FormatSelectViewCtrl* v = open(511);
  ASSERT_NE(v, nullptr);
  // Measured before the pane collapses, because the same value is compared again once a category
  // tab brings the pane back.
  const qreal expanded = v->inspectorView()->width();
  EXPECT_EQ(expanded, FormatSelectViewCtrl::kCategoryPaneWidth);
  QTest::mouseClick(v->tabview(), Qt::LeftButton, Qt::NoModifier,
                    v->tabview()->items().at(0)->tabRect().center().toPoint());
  // "Recently" is a tab without a category behind it, so the selected category is null while it
  // shows. The lists stay visible all the same; only the left pane and the bottom bar go.
  EXPECT_EQ(v->selectedCategory(), nullptr);
  EXPECT_TRUE(v->isCollapsed());
  EXPECT_TRUE(v->splitView()->isSubviewCollapsed(v->inspectorView()));
  EXPECT_EQ(v->bottomBarHeight(), 0);
  EXPECT_TRUE(v->bottomBar()->isHidden());
  EXPECT_FALSE(v->splitView()->isHidden()) << "Recently always shows the lists";
  EXPECT_EQ(formatIds(), (QList<int>{511, 302, 103}));
  EXPECT_EQ(v->formatID(), 511);
  // Recent rows name their sub-category.
  auto* first = qobject_cast<RecentlyTCV*>(formatCell(0));
  // Null here can also mean that the row was built from another cell type, since qobject_cast
  // fails for anything that is not a RecentlyTCV.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->lblCategory()->text(), "iPad");
  EXPECT_EQ(first->textField()->text(), "iPad Pro");

  // Back to a category: the left pane returns at its width.
  QTest::mouseClick(v->tabview(), Qt::LeftButton, Qt::NoModifier,
                    v->tabview()->items().at(2)->tabRect().center().toPoint());
  EXPECT_FALSE(v->isCollapsed());
  EXPECT_FALSE(v->splitView()->isSubviewCollapsed(v->inspectorView()));
  EXPECT_EQ(v->inspectorView()->width(), expanded);
  EXPECT_EQ(v->bottomBarHeight(), FormatSelectViewCtrl::kBottomBarHeight);
  EXPECT_FALSE(v->bottomBar()->isHidden());

  // Removing an entry from the list with its delete button.
  QTest::mouseClick(v->tabview(), Qt::LeftButton, Qt::NoModifier,
                    v->tabview()->items().at(0)->tabRect().center().toPoint());
  // The pointer has to be over the row before the button is looked at, as delete buttons show only
  // on the hovered row. Row 1 holds 302, the middle one of the three ids.
  ASSERT_TRUE(hoverRow(v->tblvFormatList(), 1));
  RecentlyTCV* second = qobject_cast<RecentlyTCV*>(formatCell(1));
  ASSERT_NE(second, nullptr);
  ASSERT_FALSE(second->btnDelete()->isHidden()) << "every recent entry may be removed";
  QTest::mouseClick(second->btnDelete(), Qt::LeftButton);
  // The entry has to leave both the stored list and the rows on screen. Here 302 is gone from
  // each, and the other two keep their order.
  EXPECT_EQ(recentIds(), (QList<int>{511, 103}));
  EXPECT_EQ(formatIds(), (QList<int>{511, 103}));
  EXPECT_TRUE(selector().isShowing());
}

TEST_F(FormatSelectorTest, AnUnknownIdShowsRecentlyOrTheVideoTab) {
  FormatSelectViewCtrl* v = open(987654);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->tabview()->selectedItem()->identifier(), 7) << "no recent formats yet";
  EXPECT_EQ(v->selectedSubCategory()->title(), "MP4");
  // A popup request made while the picker shows would close it, so the first picker is dismissed
  // before the next open().
  selector().dismiss();

  // Fills the recent list directly, without a click in the picker. The same unknown id then leads
  // to the tab with identifier -1, "Recently", instead of Video.
  catalogue_->setRecentlyFormatForID(302);
  v = open(987654);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->tabview()->selectedItem()->identifier(), -1);
  EXPECT_EQ(formatIds(), QList<int>{302});
}

TEST_F(FormatSelectorTest, CreateCustomMakesAFormatAndShowsItSelected) {
  FormatSelectViewCtrl* v = open(102);
  ASSERT_NE(v, nullptr);
  script_.customInput = true;
  script_.title = "My Phone Cut";
  script_.edit = [](tagEncodeParamEx* r) { r->video.nBitrate = 1234000; };
  // Both flags start at the opposite of what is expected below. If the callback never ran, the
  // checks would fail rather than pass by accident.
  bool openWhileRunning = false;
  bool mayCloseWhileRunning = true;
  script_.whileRunning = [&] {
    openWhileRunning = selector().isShowing();
    mayCloseWhileRunning = selector().canDidmiss();
    // The dialog takes the focus from the picker, which must stay.
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine.
    // The picker has handled the deactivation by the time the callback returns.
    QApplication::sendEvent(selector().window(), &deactivate);
  };
  QTest::mouseClick(v->btnAddCustom(), Qt::LeftButton);
  EXPECT_EQ(script_.runs, 0) << "the dialog starts after the click was handled";
  settle();
  ASSERT_EQ(script_.runs, 1);
  // The picker was opened on 102, yet the dialog starts from 47. The add button works from the
  // sub-category's first format, not from the selected row.
  EXPECT_EQ(script_.shownItem->iD(), 47) << "the first format of the selected sub-category";
  EXPECT_TRUE(openWhileRunning);
  EXPECT_FALSE(mayCloseWhileRunning) << "the picker stays while the dialog has the focus";
  EXPECT_TRUE(selector().canDidmiss());

  const FormatItemPtr made = catalogue_->formatItemForTitle("My Phone Cut");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isCustomFormat());
  EXPECT_EQ(made->category()->title(), "MP4");
  EXPECT_EQ(made->customRecord()->video.nBitrate, 1234000);
  ASSERT_TRUE(selector().isShowing());
  // The same view object must still be there: the new format is shown by updating the open picker,
  // not by closing it and building another.
  ASSERT_EQ(view(), v);
  EXPECT_EQ(v->formatID(), made->iD()) << "the new format is shown selected";
  EXPECT_EQ(v->selectedSubCategory()->title(), "MP4");
  // Making a format puts it at the front of the recent list, although the delegate is told of no
  // choice.
  EXPECT_EQ(recentIds().value(0), made->iD());
  EXPECT_TRUE(delegate_.calls.isEmpty()) << "making a format does not choose it";

  // A custom row shows its delete button under the pointer; a built-in row never.
  FormatDetailTCV* custom = formatCell(rowOfFormat(made->iD()));
  FormatDetailTCV* builtIn = formatCell(rowOfFormat(47));
  ASSERT_TRUE(custom && builtIn);
  ASSERT_TRUE(hoverRow(v->tblvFormatList(), rowOfFormat(made->iD())));
  EXPECT_FALSE(custom->btnDelete()->isHidden());
  // Moving the pointer from the custom row to the built-in one checks two things at once: the
  // button under the old position disappears, and none appears on a row that cannot be deleted.
  ASSERT_TRUE(hoverRow(v->tblvFormatList(), rowOfFormat(47)));
  EXPECT_TRUE(builtIn->btnDelete()->isHidden());
  EXPECT_TRUE(custom->btnDelete()->isHidden()) << "gone with the pointer";
}

TEST_F(FormatSelectorTest, ARowsSettingsButtonOpensThatFormatsSettings) {
  FormatSelectViewCtrl* v = open(306);  // AAC, High Quality
  ASSERT_NE(v, nullptr);
  script_.code = EncodeSettingsWindow::kAbortCode;  // Cancel
  const int row = rowOfFormat(307);
  FormatDetailTCV* cell = formatCell(row);
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell->btnModify(), Qt::LeftButton);
  settle();
  ASSERT_EQ(script_.runs, 1);
  // The selected format is 306 but the button belongs to row 307, so the dialog has to be given
  // the row's own format and not the selection.
  EXPECT_EQ(script_.shownItem->iD(), 307);
  EXPECT_EQ(catalogue_->formatItems().size(), 175) << "cancelled: nothing made";
  EXPECT_TRUE(selector().isShowing());
  EXPECT_TRUE(delegate_.calls.isEmpty());
}

// Deleting a custom format: the replacement is the first format its
// sub-category keeps, else the catalogue's default one, never the deleted
// format itself.
TEST_F(FormatSelectorTest, DeletingACustomFormatPostsItsReplacement) {
  struct Case {
    const char* label;
    int base;          // the built-in the custom format is made from
    bool chosen;       // the deleted format is the picker's chosen one
    const char* arrangement;  // how the sub-category is arranged before the delete
    int replacement;
  };
  // In the first two cases the MKV formats begin with 110, so 110 takes over. With the custom MP3
  // format in front, the first one kept is 69. With nothing left beside it, the catalogue default
  // 47 is used.
  const Case cases[] = {
      {"last in its sub-category, chosen", 112, true, "as made", 110},
      {"not the chosen one", 112, false, "as made", 110},
      {"first in its sub-category", 301, true, "custom first", 69},
      {"alone in its sub-category", 310, true, "custom alone", 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FormatItemPtr made = makeCustom(c.base, QStringLiteral("Gone %1").arg(c.label));
    ASSERT_NE(made, nullptr);
    const FormatCategoryPtr sub = made->category();
    // A copy of the list, so the loops below can take formats out of the sub-category while they
    // walk it. It also keeps the original order for putting things back afterwards.
    const QList<FormatItemPtr> before = sub->formatItems();
    if (QByteArray(c.arrangement) == "custom first") {
      // Removing and adding again moves each other format behind the custom one. From A, B, custom
      // the list becomes B, custom, A and then custom, A, B, which keeps the built-in formats in
      // order.
      for (const FormatItemPtr& item : before)
        if (item != made) {
          sub->removeFormatItem(item);
          sub->addFormatItem(item);
        }
    } else if (QByteArray(c.arrangement) == "custom alone") {
      for (const FormatItemPtr& item : before)
        if (item != made) sub->removeFormatItem(item);
    }

    QList<QVariantMap> posted;
    const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
        this, CustomFormatItemDidRemoveNotification,
        [&](const platform::Notification& n) { posted << n.userInfo; });
    // When the deleted format is not to be the chosen one, the picker opens on the base format.
    // Both are in the same sub-category, so the custom row is still listed.
    FormatSelectViewCtrl* v = open(c.chosen ? made->iD() : c.base);
    ASSERT_NE(v, nullptr);
    const int row = rowOfFormat(made->iD());
    ASSERT_GE(row, 0);
    ASSERT_TRUE(hoverRow(v->tblvFormatList(), row));
    FormatDetailTCV* cell = formatCell(row);
    ASSERT_FALSE(cell->btnDelete()->isHidden());
    QTest::mouseClick(cell->btnDelete(), Qt::LeftButton);
    // The handler writes to this pass's own list, and the next pass registers a new observer, so
    // this one is taken off once the click has been handled.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // Checked without settle() in between, so the notification has to be posted while the click is
    // handled, and exactly once.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).value(KeyRemovedFormatItemID).toInt(), made->iD());
    EXPECT_EQ(posted.at(0).value(KeyDefaultFormatItemID).toInt(), c.replacement);
    EXPECT_EQ(catalogue_->formatItemForID(made->iD()), nullptr);
    EXPECT_EQ(rowOfFormat(made->iD()), -1) << "the list no longer shows it";
    // The stored id moves to the replacement only if it was the id deleted. In the second case it
    // stays 112, even though the notification names 110.
    EXPECT_EQ(selector().formatID(), c.chosen ? c.replacement : c.base);
    EXPECT_TRUE(selector().isShowing()) << "no question, no close";
    EXPECT_TRUE(delegate_.calls.isEmpty());
    selector().dismiss();
    settle();
    // dismiss() has just added its own entries, and the next pass expects an empty list after its
    // delete.
    delegate_.calls.clear();
    // Put the sub-category back in catalogue order.
    for (const FormatItemPtr& item : before)
      if (item != made) sub->removeFormatItem(item);
    // Adding in the order of the copy restores the catalogue order that later cases rely on. The
    // custom format is skipped because it no longer exists.
    for (const FormatItemPtr& item : before)
      if (item != made) sub->addFormatItem(item);
  }
  // The custom file holds none of them any more.
  const auto root = platform::PropertyList::readFile(folder_ + "/CustomFormat2.pro");
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(root->toMap().value("Formats").toList().isEmpty());
}

TEST_F(FormatSelectorTest, LosingTheActiveWindowClosesThePicker) {
  FormatSelectViewCtrl* v = open(47);
  ASSERT_NE(v, nullptr);
  // A window has to be active before it can lose that state, so the test waits for it before
  // handing activation to the page.
  ASSERT_TRUE(QTest::qWaitForWindowActive(selector().window()));
  page_->activateWindow();
  // Activation changes arrive through the event loop at a time the test does not control, hence
  // polling with a limit instead of a single settle().
  ASSERT_TRUE(testsupport::waitFor([] { return !selector().isShowing(); }, 3000));
  EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));
}

TEST_F(FormatSelectorTest, EscapeClosesAndAClosedPageTakesThePickerWithIt) {
  FormatSelectViewCtrl* v = open(47);
  ASSERT_NE(v, nullptr);
  // Escape goes to the format list rather than to the window, so this also covers the key being
  // pressed while a child has the focus.
  QTest::keyClick(v->tblvFormatList(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(selector().isShowing());
  EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));

  ASSERT_NE(open(47), nullptr);
  page_.reset();  // the page's window goes while the picker shows
  settle();
  EXPECT_FALSE(selector().isShowing());
  // The picker's window is a child of the page, and Qt destroys child widgets with their parent.
  // The selector must therefore drop its pointer, or the next open() would work on a deleted
  // window.
  EXPECT_EQ(selector().window(), nullptr);
  page_ = std::make_unique<QWidget>();
  page_->show();
  ASSERT_NE(open(47), nullptr) << "the next request shows a new picker";
}

TEST_F(FormatSelectorTest, TheFadeOutBlocksTheCloseForItsDuration) {
  FormatSelector::setFadeOutDuration(120);
  ASSERT_NE(open(47), nullptr);
  QElapsedTimer t;
  t.start();
  selector().dismiss();
  // dismiss() returns only after the fade has run. The limit is 100 for a fade of 120 to leave
  // room for timer inaccuracy.
  EXPECT_GE(t.elapsed(), 100);
  // No settle() comes before these checks: both delegate calls and the release of the window must
  // be done when dismiss() returns.
  EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));
  EXPECT_EQ(selector().window(), nullptr);
}

}  // namespace
