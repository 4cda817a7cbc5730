// The Download page in the whole application: a page address of a loopback
// video site pasted as a user pastes it, the options window, the real engine
// downloading into the finished list and Library.db, the player opened on the
// file, "download then convert" into an MP3 through the page's switch and
// the format picker, and a "ravededa://" link handed over by a second start
// of the program.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include "../download/DownloadedListFixture.h"
#include "DownloadTableView.h"
#include "DownloadViewCtrl.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingViewCtr.h"
#include "GaCollectManager.h"
#include "MGHoverButton.h"
#include "MGPopupButton.h"
#include "MainWindowCtrl.h"
#include "MediaOptionsWndCtrl.h"
#include "MediaPlayerItem.h"
#include "MediaPlayerWinCtrl.h"
#include "ModalWatch.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "RunningApp.h"
#include "TestSupport.h"
#include "VideoSite.h"

namespace {

using e2e::probe;
using e2e::RunningApp;

constexpr int kMp3MediumQuality = 302;  // "MP3, Medium Quality" of the Audio tab

// Answers the next options window as a user does: waits until the analysis
// listed the qualities, clicks the row of `quality` and presses Enter.
// `listed` gets the qualities shown.
void answerOptionsWindow(int quality, QStringList* listed) {
  testsupport::whenModalShows<MediaOptionsWndCtrl>([quality, listed](MediaOptionsWndCtrl* w) {
    if (!testsupport::waitFor([w] { return !w->isAnalysing() && !w->resolutionArray().isEmpty(); },
                              60000)) {
      ADD_FAILURE() << "the options window listed no qualities";
      w->closeWindowWithCode(0);
      return;
    }
    *listed = w->resolutionArray();
    const int row = int(listed->indexOf(QString::number(quality)));
    if (row < 0) {
      ADD_FAILURE() << "no row of " << quality;
      w->closeWindowWithCode(0);
      return;
    }
    QTableWidget* table = w->videoTable();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(row, 1)).center());
    QTest::keyClick(w, Qt::Key_Return);
  });
}

// The page's tab button, clicked.
void clickTab(MGHoverButton* tab) { QTest::mouseClick(tab, Qt::LeftButton); }

// The finished list's files, as its nodes hold them.
QStringList finishedFiles(DownloadedViewCtrl* list) {
  QStringList paths;
  for (const DownloadNodePtr& node : list->downloadedNodeArr())
    if (node->downloadItem()) paths << node->downloadItem()->filePath();
  return paths;
}

// The row of the file in the finished list's table; -1 when it has none.
int tableRowOf(DownloadedViewCtrl* list, const QString& path) {
  const std::vector<DownloadNodePtr>& rows = list->displayNodeArr();
  if (int(rows.size()) != list->tableView()->rowCount()) return -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->downloadItem() && rows[i]->downloadItem()->filePath() == path) return int(i);
  return -1;
}

}  // namespace

TEST(DownloadPageEndToEnd, APastedAddressIsDownloadedPlayedAndInConvertModeEndsAsAnMp3) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  // The page asks for the options only of YouTube addresses: the loopback
  // page's address names it in its query (the site serves the page all the
  // same, and the engine reads it as any other page).
  const QString address = site.url(QStringLiteral("/watch/clip.html?from=youtube.com"));

  RunningApp app({});
  ASSERT_TRUE(app.ok());
  MainWindowCtrl* main = app.mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main->window()));

  // The Download item of the main tool bar opens the page.
  OVToolBar* bar = main->mainToolBar();
  ASSERT_TRUE(testsupport::waitFor([&] { return !bar->toolBarFrame().isEmpty(); }, 5000));
  OVToolBarItem* item = bar->toolBarItemWithTag(ModulePageRegistry::kDownload);
  ASSERT_TRUE(item);
  const QRectF itemFrame = bar->getItemFrame(item);
  QTest::mouseClick(
      bar, Qt::LeftButton, Qt::NoModifier,
      QPointF(itemFrame.center().x(), bar->height() - itemFrame.center().y()).toPoint());
  DownloadViewCtrl* page = app.downloadPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(main->currentPage(), page);
  ASSERT_TRUE(testsupport::waitFor([&] { return page->view()->isVisible(); }, 5000));
  EXPECT_TRUE(page->isShowingDownloading());
  DownloadingViewCtr* queue = page->downloadingList();
  DownloadedViewCtrl* finished = page->downloadedList();
  ASSERT_EQ(queue->tasksCount(), 0);
  ASSERT_TRUE(finished->downloadedNodeArr().empty());

  // ---- paste: options window, 240 lines chosen ----
  QGuiApplication::clipboard()->setText(address + QStringLiteral("\n"));
  QStringList listed;
  answerOptionsWindow(240, &listed);
  QTest::mouseClick(page->pasteUrlButton(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 14));
  QElapsedTimer sincePaste;
  sincePaste.start();
  EXPECT_EQ(listed, QStringList({"360", "240"}));

  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return queue->tasksCount() == 0 && finished->downloadedNodeArr().size() == 1 &&
               finished->waitingItems().isEmpty() && !finished->isNetWorkLoader();
      },
      120000))
      << "queued " << queue->tasksCount() << ", finished " << finished->downloadedNodeArr().size();
  const DownloadedItemPtr first = finished->downloadedNodeArr().front()->downloadItem();
  const QString firstFile = first->filePath();
  EXPECT_EQ(testsupport::readFile(firstFile), site.bytes(QStringLiteral("/media/clip240.mp4")))
      << firstFile.toStdString();
  EXPECT_EQ(first->pageURL(), address);

  // The Finished tab lists it in its table.
  clickTab(page->downloadedTab());
  EXPECT_FALSE(page->isShowingDownloading());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return finished->view()->isVisible() && tableRowOf(finished, firstFile) == 0; },
      10000));

  // Its row in the library.
  const QString libraryPath = DataBaseManager::defaultManager().libraryPath();
  {
    const QList<QVariantMap> rows = finishedtest::LibraryFile(libraryPath).downloaded();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("PageURL").toString(), address);
    EXPECT_EQ(rows.first().value("FilePath").toString(), firstFile);
    EXPECT_EQ(rows.first().value("Resolution").toLongLong(), 240);
    EXPECT_EQ(rows.first().value("DownloadID").toLongLong(), first->downloadID());
  }

  // ---- play: a double click on the row opens the player on the file ----
  {
    DownloadTableView* table = finished->tableView();
    const QPoint rowCentre = table->visualRect(table->model()->index(0, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre);
    ASSERT_EQ(finished->selectedRows(), QList<int>({0}));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre);
    MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return player->window() && player->window()->isVisible() && player->playItem(); },
        10000));
    EXPECT_EQ(player->playItem()->filePath(), firstFile);
    EXPECT_EQ(finished->playingIndex(), 0);
    player->window()->close();
  }

  // ---- convert mode on: the switch opens the picker; MP3 chosen ----
  clickTab(page->downloadingTab());
  ASSERT_TRUE(page->isShowingDownloading());
  AFSwitchControl* modeSwitch = page->oneConverterSwitch();
  ASSERT_TRUE(testsupport::waitFor([&] { return modeSwitch->isVisible(); }, 5000));
  ASSERT_EQ(modeSwitch->state(), 0);
  QTest::mouseClick(modeSwitch, Qt::LeftButton, Qt::NoModifier, modeSwitch->rect().center());
  ASSERT_TRUE(e2e::chooseInFormatPicker(QStringLiteral("MP3"), kMp3MediumQuality,
                                        FormatSelectViewCtrl::kAudioCategoryID));
  ASSERT_TRUE(testsupport::waitFor([&] { return modeSwitch->state() == 1; }, 5000));
  EXPECT_TRUE(DownloadedViewCtrl::isDownAndConvertOneMode());
  EXPECT_TRUE(page->convertedText().startsWith(QStringLiteral("Download then Convert to ")))
      << page->convertedText().toStdString();

  // ---- the same address again: a second download, converted to MP3 ----
  // In this mode the page asks nothing: the download goes straight in. (The
  // page ignores a second paste within kPasteRepeatMs of the first.)
  QGuiApplication::clipboard()->setText(address);
  if (sincePaste.elapsed() <= qint64(DownloadViewCtrl::kPasteRepeatMs))
    QTest::qWait(int(DownloadViewCtrl::kPasteRepeatMs - sincePaste.elapsed()) + 50);
  QTest::mouseClick(page->pasteUrlButton(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 14));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return queue->tasksCount() == 0 && finished->downloadedNodeArr().size() == 2; },
      120000))
      << "queued " << queue->tasksCount() << ", finished " << finished->downloadedNodeArr().size();
  const DownloadedItemPtr second = finished->downloadedNodeArr().front()->downloadItem();
  ASSERT_NE(second, first) << "the newer file is at the top";
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return second->taskStatus() >= DownloadedItem::kTaskConverted; }, 120000))
      << second->taskStatus();
  ASSERT_EQ(second->taskStatus(), DownloadedItem::kTaskConverted);
  const QString mp3 = second->filePath();
  EXPECT_EQ(QFileInfo(mp3).suffix(), QStringLiteral("mp3")) << mp3.toStdString();
  EXPECT_EQ(probe(mp3, "stream=codec_type"), QStringLiteral("audio"));
  EXPECT_EQ(probe(mp3, "stream=codec_name"), QStringLiteral("mp3"));
  EXPECT_GT(probe(mp3, "format=duration").toDouble(), 1.0);
  // The first download is untouched beside it.
  EXPECT_EQ(testsupport::readFile(firstFile), site.bytes(QStringLiteral("/media/clip240.mp4")));
  EXPECT_EQ(finishedFiles(finished), QStringList({mp3, firstFile}));
  {
    const QList<QVariantMap> rows = finishedtest::LibraryFile(libraryPath).downloaded();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.last().value("FilePath").toString(), mp3);
    EXPECT_EQ(rows.last().value("PageURL").toString(), address);
    EXPECT_EQ(rows.last().value("Status").toLongLong(), 5);
  }
  clickTab(page->downloadedTab());
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return tableRowOf(finished, mp3) == 0 && tableRowOf(finished, firstFile) == 1; },
      10000));
}

TEST(DownloadPageEndToEnd, ARavededaLinkGivenToASecondStartLandsOnTheRunningCopysDownloadPage) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  testsupport::VideoSite site;
  ASSERT_TRUE(site.isReady());
  const QString address = site.url(QStringLiteral("/watch/clip.html"));
  // What the browser extension opens: the request's fields, base64 after
  // the scheme.
  const QString link = QStringLiteral("ravededa://") +
                       QString::fromLatin1((QStringLiteral("pageUrl=") + address +
                                            QStringLiteral("-OV-GUES-resolution=240"))
                                               .toUtf8()
                                               .toBase64());

  RunningApp app({});
  ASSERT_TRUE(app.ok());
  ASSERT_NE(app.mainWindow()->currentPage(), app.downloadPage());

  QProcess second;
  second.start(testsupport::binDir() + QStringLiteral("/razodev"), {link});
  ASSERT_TRUE(second.waitForStarted(10000));
  // This process is the running copy: its event loop has to turn meanwhile.
  ASSERT_TRUE(testsupport::waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  ASSERT_TRUE(testsupport::waitFor([&] { return app.downloadPage() != nullptr; }, 10000));
  DownloadViewCtrl* page = app.downloadPage();
  EXPECT_EQ(app.mainWindow()->currentPage(), page);
  EXPECT_TRUE(page->view()->isVisible());
  EXPECT_TRUE(page->isShowingDownloading());
  DownloadedViewCtrl* finished = page->downloadedList();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return page->downloadingList()->tasksCount() == 0 &&
               finished->downloadedNodeArr().size() == 1 && finished->waitingItems().isEmpty();
      },
      120000))
      << "queued " << page->downloadingList()->tasksCount();
  const DownloadedItemPtr item = finished->downloadedNodeArr().front()->downloadItem();
  EXPECT_EQ(item->pageURL(), address);
  EXPECT_EQ(testsupport::readFile(item->filePath()),
            site.bytes(QStringLiteral("/media/clip240.mp4")))
      << "the link's resolution, not the best one, was downloaded";
  EXPECT_FALSE(site.server().requestsFor("/watch/clip.html").isEmpty());
}
