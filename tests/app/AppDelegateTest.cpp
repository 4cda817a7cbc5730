#include "AppDelegate.h"

#include "EncFormatMgr.h"
#include "GaCollectManager.h"
#include "MainWindowCtrl.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

QVariantList gaDataRecords() {
  const auto root = platform::PropertyList::readFile(GaCollectManager::cacheFilePath());
  return root ? root->toList() : QVariantList();
}

bool hasRecord(const QVariantList& records, const QString& category, const QString& action) {
  for (const QVariant& r : records)
    if (r.toMap().value("ec") == category && r.toMap().value("ea") == action) return true;
  return false;
}

}  // namespace

TEST(AppDelegate, LaunchSequenceAndTermination) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  // A work file of a conversion whose process has gone, listed in the
  // engine's journal as that process left it.
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString leftover = work.path() + "/.abc123.partial.mp4";
  ASSERT_TRUE(testsupport::writeFile(leftover, "half a conversion"));
  {
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForFinished());
    QVariantMap entry{{"path", leftover},
                      {"folder", false},
                      {"pid", gone.processId()},
                      {"started", qint64(1)},
                      {"boot", QString::fromLatin1(testsupport::readFile("/proc/sys/kernel/random/boot_id").trimmed())},
                      {"listed", QDateTime::currentDateTimeUtc()}};
    const QString journal = platform::Paths::state() + "/Vododeveda/ConvertJournal.plist";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(journal).absolutePath()));
    ASSERT_TRUE(platform::PropertyList::writeFile(journal, QVariantList{entry}, platform::PropertyList::Format::Xml));
  }

  AppDelegate delegate;
  ASSERT_FALSE(delegate.checkAppDuplicate({})) << "the only copy must become the running one";
  AppDelegate::initialize();
  delegate.awakeFromNib();
  delegate.applicationWillFinishLaunching();

  EXPECT_FALSE(QFileInfo::exists(leftover)) << "the work file of the earlier run is still there";

  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(defaults.stringForKey(KUDKeyFirstStartPID), "3571");
  EXPECT_TRUE(QFileInfo(defaults.stringForKey(KUDKeyConvertedPath)).isDir());
  ASSERT_NE(delegate.crashReporter(), nullptr);
  EXPECT_TRUE(delegate.crashReporter()->isInstalled());

  // The catalogue is loaded before the main window exists.
  EXPECT_EQ(EncFormatMgr::sharedManager(), nullptr);
  delegate.applicationDidFinishLaunching();
  ASSERT_NE(EncFormatMgr::sharedManager(), nullptr);
  EXPECT_EQ(EncFormatMgr::sharedManager()->customFormatFile(),
            platform::Paths::applicationSupport() + "/Zadovizo/Razodev/CustomFormat2.pro");
  EXPECT_TRUE(QFileInfo(AppDelegate::formatCatalogueFolder()).isDir());
  ASSERT_NE(delegate.mainWindow(), nullptr);
  EXPECT_TRUE(delegate.mainWindow()->isVisible());
  EXPECT_EQ(delegate.mainWindow()->windowTitle(), "Razodev");

  // The engine log of the foundation lies in the XDG state folder.
  EXPECT_TRUE(testsupport::waitFor([] {
    return QFileInfo(platform::Paths::logs() + "/Vuvavador/Razodev").size() > 0;
  }, 2000));

  int quitNotifications = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      &quitNotifications, "AppWillQuitNotification", [&](const platform::Notification&) { ++quitNotifications; });

  // The close event is queued before ga.data is written, so it is kept.
  ASSERT_TRUE(delegate.applicationShouldTerminate());
  delegate.applicationWillTerminate();
  EXPECT_TRUE(hasRecord(gaDataRecords(), "StartTG", "Close"));
  EXPECT_EQ(quitNotifications, 1);
  platform::NotificationCenter::defaultCenter().removeObserver(&quitNotifications);
}

TEST(AppDelegate, SecondStartHandsItsArgumentsToTheRunningCopy) {
  const QString program = testsupport::binDir() + "/razodev";
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";

  QProcess first;
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(log).contains("load format items cost"); }, 20000))
      << "the first copy did not finish launching";

  QElapsedTimer timer;
  timer.start();
  QByteArray out, err;
  const int rc = testsupport::runProgram(program, {"/media/clip one.mp4", "ravededa://aGVsbG8="}, &out, &err, 15000);
  EXPECT_EQ(rc, 0) << err.toStdString();
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_EQ(first.state(), QProcess::Running) << "the first copy must keep running";

  EXPECT_TRUE(testsupport::waitFor([&] {
    return testsupport::readFile(log).contains("/media/clip one.mp4 | ravededa://aGVsbG8=");
  }, 10000)) << testsupport::readFile(log).toStdString();

  // Ending the session (SIGTERM) still runs the termination steps.
  ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(hasRecord(gaDataRecords(), "StartTG", "Close"));
}
