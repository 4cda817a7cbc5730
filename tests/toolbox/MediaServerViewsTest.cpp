/*
 * Exercises the widgets and items of a media server window separately: file items, a category
 * list, title and top views, and a thumbnail browser. Input is sent with QTest, and results are
 * read from recording delegates, a notification observer, grabbed pixels or getters. In the
 * browser a mouse press passes through the delegate, whose answer decides whether the item is
 * selected, while the delete keys leave as a notification for others to act on. Files for the
 * items are written under homeDir(), mostly with placeholder text, since many checks need a path
 * and no playable media.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "MSBrowserCell.h"
#include "MSBrowserView.h"
#include "MSCategoryItemView.h"
#include "MSCategoryTitleView.h"
#include "MSFileItem.h"
#include "MSPlayListCategoryView.h"
#include "MSTopView.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

using testsupport::homeDir;
using testsupport::writeFile;

namespace {

QImage solid(QColor color, QSize size = QSize(16, 16)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

}  // namespace

// Side-car files are matched on the whole base name, inner dot included, so Holiday.srt does not
// belong to Holiday.Trip.mkv. The order follows the extension and not the time of writing: the
// .srt is written first here but is listed after the .ass.
TEST(MSFileItem, SideCarSubtitlesComeInTheOrderAssSsaSrt) {
  const QString dir = homeDir() + "/ms-subs";
  const QString video = dir + "/Holiday.Trip.mkv";
  ASSERT_TRUE(writeFile(video, "not really a video"));
  ASSERT_TRUE(writeFile(dir + "/Holiday.Trip.srt", "1\n"));
  ASSERT_TRUE(writeFile(dir + "/Holiday.Trip.ass", "[Script Info]\n"));
  ASSERT_TRUE(writeFile(dir + "/Holiday.srt", "other film\n"));
  MSFileItem item(video, 7);
  EXPECT_EQ(item.exSubtitles(),
            (QStringList{dir + "/Holiday.Trip.ass", dir + "/Holiday.Trip.srt"}));
  ASSERT_TRUE(writeFile(dir + "/Holiday.Trip.ssa", "[Script Info]\n"));
  // A new item is built after the .ssa file appears, and the file takes its place between the
  // other two.
  EXPECT_EQ(MSFileItem(video, 7).exSubtitles(),
            (QStringList{dir + "/Holiday.Trip.ass", dir + "/Holiday.Trip.ssa",
                         dir + "/Holiday.Trip.srt"}));
  EXPECT_EQ(item.dbID(), 7);
  EXPECT_EQ(item.fileTitle(), QString("Holiday.Trip.mkv"));
  EXPECT_EQ(item.imageTitle(), item.fileTitle());
  EXPECT_EQ(item.fileExtension(), QString("mkv"));
  EXPECT_TRUE(item.isSelectable());
  // Not a media file: no duration.
  EXPECT_EQ(item.fileDuration(), 0.0);
}

TEST(MSFileItem, IdentityIsFreshAndCanBeRenewed) {
  const QString path = homeDir() + "/ms-id/a.MP4";
  ASSERT_TRUE(writeFile(path, "x"));
  MSFileItem a(path, 1), b(path, 1);
  // Same path and same database id, yet different file ids: the id stands for the item object, not
  // for the file on disk.
  EXPECT_NE(a.fileID(), b.fileID());
  EXPECT_EQ(a.imageUID(), a.fileID());
  // The extension is lower-cased, so MP4 on disk is reported as mp4.
  EXPECT_EQ(a.fileExtension(), QString("mp4"));
  const QString before = a.fileID();
  a.refreshFileID();
  EXPECT_NE(a.fileID(), before);
  EXPECT_TRUE(a.exSubtitles().isEmpty());
}

TEST(MSFileItem, DurationAndDateComeFromTheFile) {
  const QString path = testsupport::fixtureMp4();
  if (path.isEmpty()) GTEST_SKIP() << "no ffmpeg fixture";
  MSFileItem item(path, 3);
  // A lower bound is used because the container's duration need not be a round number.
  EXPECT_GT(item.fileDuration(), 0.5);
  EXPECT_TRUE(item.fileDate().isValid());
}

namespace {

// Keeps each change as a (from, to) pair in the order reported. A from of -1 means that nothing
// was selected before.
struct CategoryDelegate : MSPlayListCategoryViewDelegate {
  QList<QPair<int, int>> changes;
  void selectedDidChangeformIndex(int from, int to) override { changes << qMakePair(from, to); }
};

}  // namespace

TEST(MSPlayListCategoryView, EntriesStackUnderTheTitleAndInsertMovesThemDown) {
  MSPlayListCategoryView view(QRect(0, 0, 200, 400), "Playlists");
  // The title takes the top 42 pixels and entries of 38 follow without gaps, so entry 2 starts at
  // 42 + 2 * 38 = 118.
  EXPECT_EQ(view.titleView()->geometry(), QRect(0, 0, 200, 42));
  EXPECT_EQ(view.titleName(), QString("Playlists"));
  view.addItemName("Movies", solid(Qt::gray), solid(Qt::blue));
  view.addItemName("Music", solid(Qt::gray), solid(Qt::blue));
  view.addItemName("Photos", solid(Qt::gray), solid(Qt::blue));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(view.itemViewAtIndex(i)->geometry(), QRect(0, 42 + 38 * i, 200, 38));

  // Inserting at 1 puts TV at y 80 and pushes Music from 80 to 118 and Photos from 118 to 156.
  // Both the order of names and the geometry must follow.
  view.insertItemName("TV", solid(Qt::red), solid(Qt::green), 1);
  EXPECT_EQ(view.itemCount(), 4);
  const QStringList names{view.itemNameAtIndex(0), view.itemNameAtIndex(1), view.itemNameAtIndex(2),
                          view.itemNameAtIndex(3)};
  EXPECT_EQ(names, (QStringList{"Movies", "TV", "Music", "Photos"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view.itemViewAtIndex(i)->geometry().y(), 42 + 38 * i) << i;
  EXPECT_EQ(view.itemNormalIconAtIndex(1).pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(view.itemSelectedIconAtIndex(1).pixelColor(0, 0), QColor(Qt::green));

  view.insertItemName("Last", QImage(), QImage(), 99);  // past the end: appended
  EXPECT_EQ(view.itemNameAtIndex(4), QString("Last"));
  EXPECT_EQ(view.itemViewAtIndex(4)->geometry().y(), 42 + 38 * 4);

  // With five entries the valid indexes are 0 to 4, so -1 and 5 lie just outside on either side.
  // The getters answer null values there.
  EXPECT_TRUE(view.itemNameAtIndex(-1).isNull());
  EXPECT_TRUE(view.itemNameAtIndex(5).isNull());
  EXPECT_TRUE(view.itemNormalIconAtIndex(5).isNull());
  EXPECT_TRUE(view.itemSelectedIconAtIndex(-1).isNull());
}

TEST(MSPlayListCategoryView, SelectingTellsTheDelegateOnlyOfChanges) {
  MSPlayListCategoryView view(QRect(0, 0, 200, 300), "Sources");
  CategoryDelegate d;
  view.setDelegate(&d);
  view.addItemName("A", QImage(), QImage());
  view.addItemName("B", QImage(), QImage());
  view.setSelectedIndex(1);
  view.setSelectedIndex(1);   // already selected: nothing
  view.setSelectedIndex(5);   // outside: nothing
  view.setSelectedIndex(-1);  // outside: nothing
  // Entry 0 covers y 42 to 79, so y 52 hits it, while y 20 further down falls within the title.
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 42 + 10));  // entry 0
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 42 + 12));  // again: nothing
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));  // the title: nothing
  // Seven attempts leave two changes: from nothing to entry 1, then from entry 1 to entry 0 by the
  // first click.
  EXPECT_EQ(d.changes, (QList<QPair<int, int>>{{-1, 1}, {1, 0}}));
  EXPECT_TRUE(view.itemViewAtIndex(0)->selected());
  EXPECT_FALSE(view.itemViewAtIndex(1)->selected());
  // The bold label has to move together with the selected flag, or the list would show a selection
  // it does not have.
  EXPECT_TRUE(view.itemViewAtIndex(0)->currentLabelFont().bold());
  EXPECT_FALSE(view.itemViewAtIndex(1)->currentLabelFont().bold());
  // Inserting above keeps the same entry selected.
  view.insertItemName("Z", QImage(), QImage(), 0);
  // A was entry 0 and is pushed to 1 by the insertion, so the selected index has to move with it.
  EXPECT_EQ(view.selectedIndex(), 1);
  EXPECT_EQ(view.itemNameAtIndex(view.selectedIndex()), QString("A"));
  // The delegate is declared after the view and is destroyed first, so the link is cut before that
  // happens.
  view.setDelegate(nullptr);
}

TEST(MSCategoryViews, TitleAndTopViewDraw) {
  MSCategoryTitleView title(QRect(0, 0, 160, 42));
  // QString's comparison treats null and empty alike, so either passes as the initial label.
  EXPECT_EQ(title.label(), QString(""));
  title.setIcon(solid(Qt::red, QSize(16, 16)));
  title.setLabel("Library");
  const QImage shot = title.grab().toImage();
  // Asks the view's own layout function where a 16 by 16 icon goes and samples the centre of that
  // rectangle, so the check does not depend on fixed coordinates.
  const QRectF icon = MSCategoryTitleView::iconRect(QSizeF(160, 42), QSizeF(16, 16));
  EXPECT_EQ(shot.pixelColor(icon.center().toPoint()), QColor(Qt::red));

  MSTopView top;
  top.resize(50, 20);
  top.setColor(QColor(10, 20, 30));
  EXPECT_EQ(top.grab().toImage().pixelColor(25, 10), QColor(10, 20, 30));
}

namespace {

// Counts presses and clicks. handleDown is the answer given to a press, which a test flips to
// allow or refuse the selection.
struct BrowserDelegate : MSBrowserViewDelegate {
  bool handleDown = false;
  int downs = 0;
  int clicks = 0;
  bool imageBrowserMouseDownWithEvent(MSBrowserView*, QMouseEvent*) override {
    ++downs;
    return handleDown;
  }
  void imageBrowserMouseClickWithEvent(MSBrowserView*, QMouseEvent*) override { ++clicks; }
};

// Builds n items over files f0.mp4, f1.mp4 and so on, with the index as database id. The thumbnail
// is set by hand, because the one-byte files have no picture to take one from.
QList<MSFileItemPtr> someItems(int n) {
  QList<MSFileItemPtr> items;
  for (int i = 0; i < n; ++i) {
    const QString path = homeDir() + QStringLiteral("/ms-browse/f%1.mp4").arg(i);
    writeFile(path, "x");
    auto item = std::make_shared<MSFileItem>(path, i);
    item->setThumbnail(solid(Qt::darkCyan, QSize(120, 90)));
    items << item;
  }
  return items;
}

}  // namespace

TEST(MSBrowserView, DeleteKeysPostTheNotificationUnlessAModalWindowRuns) {
  QWidget window;
  window.resize(500, 400);
  // A child of the window, so that the window-modal sheet below has a parent window to block.
  auto* browser = new MSBrowserView(&window);
  browser->resize(500, 400);
  browser->setItems(someItems(3));
  window.show();
  int posted = 0;
  QObject* sender = nullptr;
  // The address of posted serves as the observer's key. The lambda refers to locals of this test,
  // so the observer must be removed under the same key before they go out of scope.
  platform::NotificationCenter::defaultCenter().addObserver(&posted, "DeleteNotification",
                                                            [&](const platform::Notification& n) {
                                                              ++posted;
                                                              sender = n.object.value<QObject*>();
                                                            });
  QTest::keyClick(browser, Qt::Key_Delete);
  QTest::keyClick(browser, Qt::Key_Backspace);
  QTest::keyClick(browser, Qt::Key_A);
  QTest::keyClick(browser, Qt::Key_Down);
  // Delete and Backspace each post once; the letter and the arrow key post nothing.
  EXPECT_EQ(posted, 2);
  EXPECT_EQ(sender, browser);
  EXPECT_EQ(browser->currentIndex().row(), -1) << "keys never move the selection";

  // A sheet on the window: nothing.
  QDialog sheet(&window);
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  QTest::keyClick(browser, Qt::Key_Delete);
  sheet.hide();
  // An application-modal box: nothing.
  QMessageBox box;
  // exec() does not return until the box closes. The timer is therefore armed first: it fires
  // inside the box's own event loop, presses Delete there and then ends the box.
  QTimer::singleShot(0, [&] {
    QTest::keyClick(browser, Qt::Key_Delete);
    box.done(0);
  });
  box.exec();
  EXPECT_EQ(posted, 2);
  QTest::keyClick(browser, Qt::Key_Delete);
  // With both dialogs gone the key works again, so the block lasts no longer than the modal
  // window.
  EXPECT_EQ(posted, 3);
  platform::NotificationCenter::defaultCenter().removeObserver(&posted);
}

TEST(MSBrowserView, MouseGoesThroughTheDelegate) {
  MSBrowserView browser;
  browser.resize(500, 400);
  browser.setItems(someItems(2));
  browser.show();
  // visualRect() answers in viewport coordinates, which is why the clicks are sent to the viewport
  // and not to the browser itself.
  const QPoint first = browser.visualRect(browser.model()->index(0, 0)).center();
  ASSERT_FALSE(first.isNull());
  // Without a delegate a press does nothing.
  QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_TRUE(browser.selectionModel()->selectedIndexes().isEmpty());

  BrowserDelegate d;
  browser.setDelegate(&d);
  QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_EQ(d.downs, 1);
  EXPECT_EQ(d.clicks, 1);
  // A refused press leaves the selection empty, but the click is still reported.
  EXPECT_TRUE(browser.selectionModel()->selectedIndexes().isEmpty()) << "the delegate said no";

  d.handleDown = true;
  QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_EQ(d.clicks, 2);
  ASSERT_EQ(browser.selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(browser.selectionModel()->selectedIndexes().first().row(), 0);
  // The model hands out the item's imageUID under UserRole, which ties a row to its item.
  EXPECT_EQ(browser.model()->data(browser.model()->index(0, 0), Qt::UserRole).toString(),
            browser.itemAt(0)->imageUID());
  browser.setDelegate(nullptr);
}

TEST(MSBrowserCell, SelectionFrameIsTheImageFrameWithARoundedBorder) {
  const QRectF cell(0, 0, 128, 118);
  const QRectF frame = MSBrowserCell::imageFrame(cell, QSizeF(120, 90));
  EXPECT_EQ(MSBrowserCell::selectionFrame(cell, QSizeF(120, 90)), frame);
  EXPECT_LE(frame.width(), 120);
  // The picture keeps its 4 to 3 shape inside the 128 by 118 cell and is never stretched to fill
  // it.
  EXPECT_DOUBLE_EQ(frame.width() / frame.height(), 120.0 / 90.0);
  EXPECT_EQ(MSBrowserCell::kSelectionBorderWidth, 2);
  EXPECT_EQ(MSBrowserCell::kSelectionCornerRadius, 5);
}
