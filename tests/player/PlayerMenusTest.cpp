/*
 * Drives the player window's subtitle and snapshot menus, its file panels and its full-screen bar
 * the way a user does, with clicks and keys. A menu is a list view inside one shared pop-up: a
 * test opens it from its button, clicks a row by index and then reads the result from the play
 * item, the user defaults or the disk. Row indexes count the separators and shift as subtitles are
 * added, so they depend on the steps before. Panels open without blocking, hence the waits for
 * them to appear and go. The bar test replaces the idle clock, so it does not have to sit out the
 * idle time.
 */
#include "PlayerTestSupport.h"

#include "MGMessageBox.h"
#include "MediaPlayerControlBarView.h"
#include "MediaPlayerListView.h"
#include "ModalWatch.h"
#include "BackgroundView.h"
#include "OVHoverButton.h"
#include "Paths.h"
#include "PopupWindow.h"
#include "UserDefaults.h"
#include "UIManager.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using playertest::PlayerWindowFixture;

namespace {

// 3 s of plain red with a tone, so that a snapshot's pixels can be checked.
QString redClip() {
  // Two generated inputs, picture and tone, make one clip. H.264 and yuv420p do not keep colours
  // exactly, so the tests ask for red above 200 and green and blue below 60 instead of pure red.
  return testsupport::ffmpegFixture(
      QStringLiteral("player-red-3s.mp4"),
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("color=c=red:s=320x240:d=3:r=25"), QStringLiteral("-f"), QStringLiteral("lavfi"),
       QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
       QStringLiteral("aac"), QStringLiteral("-shortest")});
}

// The titles in row order; a separator appears as "-", so positions here match the indexes given
// to clickRow.
QStringList rowsOf(const MediaPlayerListView* list) {
  QStringList rows;
  for (const auto& item : list->listItems()) rows << item->title();
  return rows;
}

void clickRow(MediaPlayerListView* list, int row) {
  // The cast turns a negative row into a huge number, which fails here too. A failure leaves this
  // helper only; the calling test goes on.
  ASSERT_LT(size_t(row), list->listItems().size());
  const QPoint at = list->listItems().at(size_t(row))->frame().center().toPoint();
  QTest::mouseClick(list, Qt::LeftButton, {}, at);
}

class PlayerMenusTest : public PlayerWindowFixture {
 protected:
  MediaPlayerListView* openSubtitleMenu() {
    QTest::mouseClick(ctrl->subtitleButton(), Qt::LeftButton);
    // Not an ASSERT, because gtest allows those only in functions that return void.
    EXPECT_TRUE(ctrl->popupWindow()->isFakeMenuRunning());
    return ctrl->subtitleListView();
  }
  MediaPlayerListView* openSnapshotMenu() {
    QTest::mouseClick(ctrl->snapButton(), Qt::LeftButton);
    EXPECT_TRUE(ctrl->popupWindow()->isFakeMenuRunning());
    return ctrl->snapshotListView();
  }
  // The chosen file of the open panel, accepted.
  void choose(const QString& path) {
    // Waits for the panel, checks that it is a sheet of the player window, picks the path and
    // accepts. It returns once the window has let go of the panel, so the caller can check the
    // outcome right away.
    ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->openPanel() != nullptr; }));
    QFileDialog* panel = ctrl->openPanel();
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), ctrl->window());
    panel->selectFile(path);
    // QFileDialog keeps accept() protected. Through the public QDialog one the virtual call still
    // runs the file dialog's own version.
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->openPanel() == nullptr; }));
  }
};

}  // namespace

TEST_F(PlayerMenusTest, AFileWithoutSubtitlesOffersNoSubtitleSelectedAndAddSubtitles) {
  ASSERT_TRUE(playAndWait(testsupport::fixtureMp4()));
  MediaPlayerListView* menu = openSubtitleMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(rowsOf(menu), (QStringList{QStringLiteral("No Subtitle"), QStringLiteral("Add Subtitles")}));
  EXPECT_EQ(menu->selectedItemIndex(), 0);
  // The pop-up stands on the control bar's top right corner.
  const QRect popup = ctrl->popupWindow()->geometry();
  const QPoint barTopRight = ctrl->controlBar()->mapToGlobal(QPoint(ctrl->controlBar()->width(), 0));
  // Right edges line up, and the pop-up's bottom edge lies on the bar's top edge, so it opens
  // upwards.
  EXPECT_EQ(popup.x() + popup.width(), barTopRight.x());
  EXPECT_EQ(popup.y() + popup.height(), barTopRight.y());

  // The selected row only closes the menu.
  clickRow(menu, 0);
  EXPECT_FALSE(ctrl->popupWindow()->isFakeMenuRunning());
  EXPECT_EQ(ctrl->playItem()->selectedInnerSubtitleId(), -1);
  EXPECT_TRUE(ctrl->playItem()->selectedExternalSubtitle().isEmpty());

  // The snapshot menu then shows alone in the pop-up, which fits it.
  MediaPlayerListView* snapshots = openSnapshotMenu();
  // Both lists live in the same pop-up, so opening one menu has to hide the other's list and
  // resize the pop-up.
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(snapshots->isVisible());
  EXPECT_EQ(ctrl->popupWindow()->size(), snapshots->size());
  ctrl->popupWindow()->endFakeMenu();
}

TEST_F(PlayerMenusTest, RowsSwitchBetweenExternalInnerAndNoSubtitle) {
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.srt"));
  const QString b = dir.filePath(QStringLiteral("b.srt"));
  for (const QString& p : {a, b})
    ASSERT_TRUE(testsupport::writeFile(p, "1\n00:00:00,000 --> 00:00:02,000\nHello\n\n"));
  auto item = MediaPlayerItem::playItemWithFilePath(testsupport::fixtureMkv(), {a, b});
  // Chosen before playback starts, so the menu must open with b.srt, row 1, already selected.
  item->setSelectedExternalSubtitle(b);
  ctrl->playItem(item);
  ASSERT_TRUE(waitPlaying());
  ASSERT_EQ(engine()->innerSubtitles().size(), 1);
  const QString inner = engine()->innerSubtitles().first().subtitleName();

  MediaPlayerListView* menu = openSubtitleMenu();
  // Rows 0 and 1 are the external files, 3 the inner subtitle, 5 "No Subtitle" and 6 "Add
  // Subtitles"; 2 and 4 are separators.
  EXPECT_EQ(rowsOf(menu), (QStringList{QStringLiteral("a.srt"), QStringLiteral("b.srt"), QStringLiteral("-"), inner,
                                       QStringLiteral("-"), QStringLiteral("No Subtitle"),
                                       QStringLiteral("Add Subtitles")}));
  EXPECT_EQ(menu->selectedItemIndex(), 1);

  const struct {
    int row;
    int innerId;
    // The two kinds exclude each other: an inner pick empties the external path, an external pick
    // sets the inner id back to -1, and "No Subtitle" does both.
    QString external;
  } picks[] = {{3, 0, QString()}, {5, -1, QString()}, {0, -1, a}};
  for (const auto& pick : picks) {
    clickRow(menu, pick.row);
    EXPECT_FALSE(ctrl->popupWindow()->isFakeMenuRunning());
    EXPECT_EQ(item->selectedInnerSubtitleId(), pick.innerId) << pick.row;
    EXPECT_EQ(item->selectedExternalSubtitle(), pick.external) << pick.row;
    // Reopening checks the selected row and also leaves the menu open for the next pick; after the
    // last one it is closed below the loop.
    menu = openSubtitleMenu();
    EXPECT_EQ(menu->selectedItemIndex(), pick.row);
  }
  ctrl->popupWindow()->endFakeMenu();
  // The engine still plays after every switch.
  EXPECT_TRUE(waitPlaying());
}

TEST_F(PlayerMenusTest, AddSubtitlesAppendsANewFileAndOnlySelectsAKnownOne) {
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("first.srt"));
  const QString second = dir.filePath(QStringLiteral("second.srt"));
  for (const QString& p : {first, second})
    ASSERT_TRUE(testsupport::writeFile(p, "1\n00:00:00,000 --> 00:00:02,000\nHi\n\n"));
  auto item = MediaPlayerItem::playItemWithFilePath(testsupport::fixtureMp4());
  ctrl->playItem(item);
  ASSERT_TRUE(waitPlaying());
  // Paused, the short clip stays loaded through the open panels however long
  // they take: at its end the window would let the item go and turn the
  // subtitle button off.
  QTest::keyClick(ctrl->window(), Qt::Key_Space);
  ASSERT_TRUE(testsupport::waitFor([&] { return status() == OVUltraPlayer::kStatusPaused; }));

  MediaPlayerListView* menu = openSubtitleMenu();
  clickRow(menu, 1);  // "Add Subtitles"
  choose(first);
  // The first external file brings its own row and a separator, which moves "No Subtitle" from row
  // 0 to 2 and "Add Subtitles" from row 1 to 3.
  EXPECT_EQ(ctrl->subtitles(), (QStringList{QStringLiteral("first.srt"), QStringLiteral("-"),
                                            QStringLiteral("No Subtitle"), QStringLiteral("Add Subtitles")}));
  EXPECT_EQ(item->externalSubtitles(), QStringList{first});
  EXPECT_EQ(item->selectedExternalSubtitle(), first);
  EXPECT_EQ(item->selectedInnerSubtitleId(), -1);
  menu = openSubtitleMenu();
  EXPECT_EQ(menu->selectedItemIndex(), 0);

  // The same file again: selected, not listed twice.
  clickRow(menu, 2);  // "No Subtitle"
  // With no subtitle selected now, choosing the known file has to select it again, not just leave
  // it selected.
  menu = openSubtitleMenu();
  clickRow(menu, 3);  // "Add Subtitles"
  choose(first);
  EXPECT_EQ(ctrl->subtitles().size(), 4);
  EXPECT_EQ(item->externalSubtitles(), QStringList{first});
  EXPECT_EQ(item->selectedExternalSubtitle(), first);

  // Another file goes after the first external row.
  menu = openSubtitleMenu();
  clickRow(menu, 3);
  choose(second);
  EXPECT_EQ(ctrl->subtitles(),
            (QStringList{QStringLiteral("first.srt"), QStringLiteral("second.srt"), QStringLiteral("-"),
                         QStringLiteral("No Subtitle"), QStringLiteral("Add Subtitles")}));
  EXPECT_EQ(item->externalSubtitles(), (QStringList{first, second}));
  menu = openSubtitleMenu();
  // The added file is selected at once; as the second external one it is row 1.
  EXPECT_EQ(menu->selectedItemIndex(), 1);
  ctrl->popupWindow()->endFakeMenu();
}

TEST_F(PlayerMenusTest, SnapshotsAreNumberedInAFolderMadeFirstAndNothingIsOverwritten) {
  QTemporaryDir media;
  const QString movie = media.filePath(QStringLiteral("movie.mp4"));
  // The copy's base name goes into the snapshot names: movie.mp4 gives movie_00000.jpg.
  ASSERT_TRUE(QFile::copy(redClip(), movie));
  ASSERT_TRUE(playAndWait(movie));
  QTest::keyClick(ctrl->window(), Qt::Key_Space);
  ASSERT_TRUE(testsupport::waitFor([&] { return status() == OVUltraPlayer::kStatusPaused; }));

  // The picture fills the video area of the window.
  ASSERT_TRUE(testsupport::waitFor([&] {
    const QImage shown = ctrl->window()->grab().toImage();
    // Samples the middle column a third of the way down. The wait is needed because being paused
    // does not yet mean that the picture has been painted.
    const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 3);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  }));

  const QString folder = MediaPlayerWinCtrl::defaultSnapFolder();
  EXPECT_EQ(folder, QDir(platform::Paths::pictures()).filePath(QStringLiteral("Razodev")));
  // The folder must be missing at first, or the test could not tell that the snapshot made it.
  ASSERT_FALSE(QFileInfo::exists(folder));

  MediaPlayerListView* menu = openSnapshotMenu();
  EXPECT_EQ(rowsOf(menu), (QStringList{QStringLiteral("Snapshot"), QStringLiteral("Open Snapshot Folder"),
                                       QStringLiteral("Set Snapshot Folder")}));
  // These rows are actions, not choices, so none is marked as selected.
  EXPECT_EQ(menu->selectedItemIndex(), -1);
  clickRow(menu, 0);
  EXPECT_FALSE(ctrl->popupWindow()->isFakeMenuRunning());

  const QString shot0 = folder + QStringLiteral("/movie_00000.jpg");
  ASSERT_TRUE(QFileInfo::exists(shot0));
  // The folder got the user's default permissions, not everybody's write access.
  const QFile::Permissions perms = QFileInfo(folder).permissions();
  EXPECT_FALSE(perms & QFileDevice::WriteOther);
  EXPECT_FALSE(perms & QFileDevice::WriteGroup);
  const QImage picture(shot0);
  ASSERT_FALSE(picture.isNull());
  // The snapshot has the video's own size, not that of the window showing it.
  EXPECT_EQ(picture.size(), QSize(320, 240));
  const QColor centre = picture.pixelColor(160, 120);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  EXPECT_LT(centre.blue(), 60);

  EXPECT_EQ(ctrl->snapShot(), folder + QStringLiteral("/movie_00001.jpg"));
  // Takes number 2 with a foreign file. The next snapshot has to skip to 3 and leave the content
  // "keep" as it was.
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/movie_00002.jpg"), "keep"));
  EXPECT_EQ(ctrl->snapShot(), folder + QStringLiteral("/movie_00003.jpg"));
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/movie_00002.jpg")), QByteArray("keep"));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/movie_00003.jpg")));
}

TEST_F(PlayerMenusTest, SnapshotFolderIsTheChosenOneWhileItExists) {
  QTemporaryDir media;
  const QString movie = media.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(QFile::copy(redClip(), movie));
  ASSERT_TRUE(playAndWait(movie));

  QTemporaryDir chosen;
  platform::UserDefaults::standard().setString(chosen.path(), MediaPlayerWinCtrl::kSnapFolderPathKey);
  // Numbers are counted per folder, so the chosen folder and the default one both start at 00000.
  EXPECT_EQ(ctrl->snapShot(), chosen.path() + QStringLiteral("/clip_00000.jpg"));

  // A stored folder that does not exist is not created; the snapshot goes to the default folder
  // instead.
  platform::UserDefaults::standard().setString(chosen.path() + QStringLiteral("/gone"),
                                               MediaPlayerWinCtrl::kSnapFolderPathKey);
  EXPECT_EQ(ctrl->snapShot(), MediaPlayerWinCtrl::defaultSnapFolder() + QStringLiteral("/clip_00000.jpg"));
  EXPECT_FALSE(QFileInfo::exists(chosen.path() + QStringLiteral("/gone")));
}

TEST_F(PlayerMenusTest, SetSnapshotFolderStoresTheFolderChosenInTheSheet) {
  ASSERT_TRUE(playAndWait(testsupport::fixtureMp4()));
  QTemporaryDir chosen;
  clickRow(openSnapshotMenu(), 2);
  // The default folder is made ready for the panel.
  EXPECT_TRUE(QFileInfo(MediaPlayerWinCtrl::defaultSnapFolder()).isDir());
  choose(chosen.path());
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(MediaPlayerWinCtrl::kSnapFolderPathKey), chosen.path());

  // Cancelled: nothing changes.
  clickRow(openSnapshotMenu(), 2);
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->openPanel() != nullptr; }));
  ctrl->openPanel()->reject();
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->openPanel() == nullptr; }));
  // Still the folder from the first round: a rejected panel must not clear or replace the stored
  // path.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(MediaPlayerWinCtrl::kSnapFolderPathKey), chosen.path());
}

TEST_F(PlayerMenusTest, OpenSnapshotFolderOpensItOrSaysWhyNot) {
  // Records the URLs it is asked to open, so the test can count and compare them.
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(opener);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("plain.txt"));
  ASSERT_TRUE(testsupport::writeFile(file, "x"));

  const auto messageFor = [&](const QString& path) {
    QString told, title;
    // Set up before the click, because the message box is modal and the click does not return
    // until the box is closed. The handler reads both texts and closes it; if no box appeared, the
    // title would stay empty and fail the check.
    testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      told = box->messageTextField()->text();
      title = box->titleTextField()->text();
      box->done(1);
    });
    ctrl->clickOpenSnapFolder(path);
    EXPECT_EQ(title, QStringLiteral("Warning")) << qPrintable(path);
    return told;
  };
  EXPECT_EQ(messageFor(dir.filePath(QStringLiteral("missing"))), QStringLiteral("Invalid directory for snapshot"));
  EXPECT_EQ(messageFor(file), QStringLiteral("Invalid directory for snapshot"));
  EXPECT_EQ(messageFor(QString()), QStringLiteral("Invalid directory for snapshot"));

  // A folder without write access (as root, a read-only file system).
  QString locked = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Root may write whatever the permission bits say, so the locked folder is then swapped for one
  // in /proc. If that does not serve either, the case is noted in the test's record instead of
  // failing.
  if (QFileInfo(locked).isWritable()) locked = QStringLiteral("/proc/sys");
  if (QFileInfo(locked).isDir() && !QFileInfo(locked).isWritable()) {
    EXPECT_EQ(messageFor(locked), QStringLiteral("No write privilege"));
  } else {
    RecordProperty("no_write_privilege_case", "no folder without write access on this machine");
  }

  // None of the refused paths reached the opener.
  EXPECT_TRUE(opener->openedUrls().isEmpty());
  ctrl->clickOpenSnapFolder(dir.path());
  ASSERT_EQ(opener->openedUrls().size(), 1);
  EXPECT_EQ(opener->openedUrls().first().toLocalFile(), dir.path());

  // The menu row opens the folder snapshots go to.
  ASSERT_TRUE(playAndWait(testsupport::fixtureMp4()));
  platform::UserDefaults::standard().setString(dir.path(), MediaPlayerWinCtrl::kSnapFolderPathKey);
  clickRow(openSnapshotMenu(), 1);
  ASSERT_EQ(opener->openedUrls().size(), 2);
  EXPECT_EQ(opener->openedUrls().last().toLocalFile(), dir.path());
  // The opener is set through a static function and would otherwise stay in place for later tests.
  platform::Workspace::setOpener(nullptr);
}

TEST_F(PlayerMenusTest, FullScreenHidesTheBarAfterFiveIdleSecondsButNotUnderASheet) {
  qint64 now = 1000;
  // Time moves only when the test adds to now, in milliseconds, and the timer's method is called
  // by hand, so the limit can be checked to the millisecond.
  ctrl->setIdleClock([&now] { return now; });
  ASSERT_TRUE(playAndWait(testsupport::fixtureMp4()));
  QWidget* content = ctrl->contentView();
  // Waits for the bar to arrive, since its position may lag behind isControlBarHidden(), which
  // changes at once.
  const auto barAtBottom = [&] {
    return testsupport::waitFor([&] { return ctrl->controlBar()->y() == content->height() - MediaPlayerWinCtrl::kControlBarHeight; }, 3000);
  };

  // Not in full screen: the bar stays.
  now += 60000;
  ctrl->autoHideControllerTimer();
  EXPECT_FALSE(ctrl->isControlBarHidden());

  QTest::mouseDClick(content, Qt::LeftButton, {}, content->rect().center());
  ASSERT_TRUE(ctrl->isFullScreen());
  // The picture takes the whole window: no title strip.
  EXPECT_FALSE(ctrl->titleBarView()->isVisible());
  EXPECT_TRUE(testsupport::waitFor([&] { return content->y() == 0; }));
  EXPECT_TRUE(ctrl->fullscreenButton()->image() == UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-629_")));
  EXPECT_TRUE(barAtBottom());
  // The 60000 from before do not count: idle time starts again with the double click. At 4999 the
  // bar stays, and at exactly 5000 it goes.
  now += 4999;
  ctrl->autoHideControllerTimer();
  EXPECT_FALSE(ctrl->isControlBarHidden());
  now += 1;
  ctrl->autoHideControllerTimer();
  EXPECT_TRUE(ctrl->isControlBarHidden());
  EXPECT_EQ(ctrl->window()->cursor().shape(), Qt::BlankCursor);
  // Hidden means moved just below the content's lower edge.
  ASSERT_TRUE(testsupport::waitFor([&] { return ctrl->controlBar()->y() == content->height(); }, 3000));

  // Moving the pointer brings it back.
  QTest::mouseMove(content, content->rect().center() + QPoint(5, 5));
  EXPECT_FALSE(ctrl->isControlBarHidden());
  EXPECT_NE(ctrl->window()->cursor().shape(), Qt::BlankCursor);
  EXPECT_TRUE(barAtBottom());

  // Never while a sheet is attached.
  auto* sheet = new QDialog(ctrl->window());
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
  now += 60000;
  ctrl->autoHideControllerTimer();
  EXPECT_FALSE(ctrl->isControlBarHidden());
  sheet->close();
  delete sheet;
  // No time is added after the sheet closes, yet the bar hides: the sheet holds the hiding back
  // but does not restart the idle count.
  ctrl->autoHideControllerTimer();
  EXPECT_TRUE(ctrl->isControlBarHidden());

  // Escape leaves full screen and the bar is back.
  QTest::keyClick(ctrl->window(), Qt::Key_Escape);
  EXPECT_FALSE(ctrl->isFullScreen());
  EXPECT_TRUE(ctrl->titleBarView()->isVisible());
  // In a window the content starts 22 points down, below the title strip; in full screen it
  // started at 0.
  EXPECT_TRUE(testsupport::waitFor([&] { return content->y() == 22; }));
  EXPECT_FALSE(ctrl->isControlBarHidden());
  EXPECT_TRUE(ctrl->fullscreenButton()->image() == UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-208_")));
  EXPECT_TRUE(barAtBottom());
}
