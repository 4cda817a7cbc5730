// What the program takes up again when it starts, before the user opens a
// page: the downloads a killed run left unfinished, and the recording a
// killed recorder left behind. The main window is made as the program makes
// it, with the real Download page registered, and the Download page is
// never opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "DataBaseManager.h"
#include "DefaultValueConfiger.h"
#include "DownloadNode.h"
#include "DownloadViewCtrl.h"
#include "DownloadedItem.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingViewCtr.h"
#include "MainWindowCtrl.h"
#include "MediaFixtures.h"
#include "MediaHttpServer.h"
#include "ModulePageRegistry.h"
#include "RecordingFiles.h"
#include "ScreenRecordServer.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "Vevedorud.h"
#include "VideoSite.h"

namespace {

class MainWindowLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.isValid());
    DataBaseManager::defaultManager().closeDataBase();
    DataBaseManager::defaultManager().setWorkSpaceDirForTesting(library_.path());
    DefaultValueConfiger::initDefaultValues();
    ModulePageRegistry::share().removeAll();
    DownloadViewCtrl::registerFactory();
  }
  void TearDown() override {
    DataBaseManager::defaultManager().closeDataBase();
    DataBaseManager::defaultManager().setWorkSpaceDirForTesting(QString());
    ModulePageRegistry::share().removeAll();
  }
  static bool downloadPageShown(MainWindowCtrl& ctrl) {
    auto* page = dynamic_cast<DownloadViewCtrl*>(ctrl.page(ModulePageRegistry::kDownload));
    return page && page->view()->isVisible();
  }

  QTemporaryDir library_{testsupport::homeDir() + QStringLiteral("/library-XXXXXX")};
};

TEST_F(MainWindowLaunchTest, AnInterruptedDownloadGoesOnAtStartWithoutOpeningTheDownloadPage) {
  const QString source = testsupport::VideoSite::bigFixture();
  ASSERT_FALSE(source.isEmpty());
  testsupport::MediaHttpServer server;
  testsupport::MediaResource media;
  media.filePath = source;
  media.contentType = "video/mp4";
  server.addResource("/media/big.mp4", media);
  server.setThrottle(200 * 1000);
  const QString address = server.url(QStringLiteral("/media/big.mp4"));
  QTemporaryDir downloads;
  ASSERT_TRUE(downloads.isValid());
  platform::UserDefaults::standard().setObject(downloads.path(),
                                               QStringLiteral("DownloadDirectoryPath"));

  // A run that stops while the file is coming in: the engine's table keeps
  // the task as downloading, as after a kill.
  {
    OVMediaDownloadTaskDispatcherPtr engine =
        Vevedorud::createMediaDownloadTaskDispatcherWithPreference(
            {{QStringLiteral("download-directory"), downloads.path()}});
    ASSERT_TRUE(engine->loadMediaDownloadTasksCompatibleDatabase(
        DataBaseManager::defaultManager().libraryPath()));
    const OVMediaDownloadTaskPtr task = engine->addMediaDownloadTask(address, {});
    ASSERT_TRUE(task);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return task->downloadStatus() == 5 && task->downloadedSize() > 100000; }, 60000))
        << task->downloadStatus();
  }
  server.closeConnections();
  server.clearLog();
  server.setThrottle(0);

  // The next start.
  MainWindowCtrl ctrl;
  ctrl.window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.window()));
  // The transfer goes on from where it stopped...
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (const testsupport::MediaRequest& r : server.requestsFor("/media/big.mp4"))
          if (r.range().startsWith("bytes=") && !r.range().startsWith("bytes=0-")) return true;
        return false;
      },
      30000))
      << "no resumed request reached the server";
  // ...to the finished file, recorded in the library.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        auto* page = dynamic_cast<DownloadViewCtrl*>(ctrl.page(ModulePageRegistry::kDownload));
        return page && !page->downloadedList()->downloadedNodeArr().empty();
      },
      60000));
  auto* page = dynamic_cast<DownloadViewCtrl*>(ctrl.page(ModulePageRegistry::kDownload));
  const DownloadedItemPtr item = page->downloadedList()->downloadedNodeArr().front()->downloadItem();
  EXPECT_EQ(testsupport::readFile(item->filePath()), testsupport::readFile(source));
  EXPECT_EQ(page->downloadingList()->tasksCount(), 0);
  // All the while the window showed the page it opens on.
  EXPECT_FALSE(downloadPageShown(ctrl));
  EXPECT_NE(ctrl.currentPage(), page);
}

TEST_F(MainWindowLaunchTest, AStartWithNothingToTakeUpLeavesTheDownloadPageUnmade) {
  MainWindowCtrl ctrl;
  ctrl.window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.window()));
  testsupport::waitFor([] { return false; }, 1500);
  EXPECT_EQ(ctrl.page(ModulePageRegistry::kDownload), nullptr);
}

TEST_F(MainWindowLaunchTest, ARecordingLeftByAKilledRecorderIsRecoveredAtStart) {
  ScreenRecordServer* recorder = ScreenRecordServer::sharedScreenRecordServer();
  ASSERT_FALSE(recorder->isBusy());
  const QString folder = recorder->outputFolder();
  ASSERT_TRUE(QDir().mkpath(folder));
  // The capture of a recorder process that has ended.
  QProcess gone;
  gone.start(QStringLiteral("true"), {});
  ASSERT_TRUE(gone.waitForFinished(5000));
  const QString left = QDir(folder).filePath(
      QStringLiteral(".razodev-recording-%1-20240101-101010000-1.mkv").arg(gone.processId()));
  ASSERT_EQ(testsupport::runProgram(
                QStringLiteral("ffmpeg"),
                {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2",
                 "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "matroska", left}),
            0);
  const QString recovered =
      QDir(folder).filePath(QStringLiteral("Recovered Recording %1.mp4")
                                .arg(QFileInfo(left).lastModified().toString(
                                    QStringLiteral("yyyy-MM-dd HH-mm-ss"))));

  MainWindowCtrl ctrl;
  ctrl.window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.window()));
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(recovered).size() > 0; }, 30000));
  EXPECT_FALSE(QFileInfo::exists(left));
  // The recovered recording is listed with the finished files, as a
  // recording that ended normally is.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        auto* page = dynamic_cast<DownloadViewCtrl*>(ctrl.page(ModulePageRegistry::kDownload));
        if (!page) return false;
        for (const DownloadNodePtr& node : page->downloadedList()->downloadedNodeArr())
          if (node->downloadItem()->filePath() == recovered) return true;
        return false;
      },
      30000));
  EXPECT_FALSE(downloadPageShown(ctrl));
  QFile::remove(recovered);
}

}  // namespace
