// The copier over the disc-copy engine: its messages on the main thread,
// and an engine library that is missing or incomplete.

#include <gtest/gtest.h>

#include <QDir>

#include "BurnhollowConstants.h"
#include "CopyJobRecorder.h"
#include "MainThread.h"
#include "MediaDVDController.h"
#include "MediaDVDCopyer.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

namespace {

struct Posted {
  QString name;
  QVariantMap info;
  bool onMain = false;
};

class NotificationLog {
 public:
  NotificationLog() {
    for (const QString& n : {DVDCopyProgressNotification, DVDCopyDidFinishNotification,
                             DVDCopyDidFaildNotification, QStringLiteral("CopyStart")})
      platform::NotificationCenter::defaultCenter().addObserver(
          this, n, [this](const platform::Notification& note) {
            log.push_back({note.name, note.userInfo, platform::MainThread::isMainThread()});
          });
  }
  ~NotificationLog() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  std::vector<Posted> log;
};

}  // namespace

// Engine messages become the copy notifications on the main thread; error
// codes carry their texts (code 2 the IFO number of the second parameter),
// unknown messages nothing.
TEST(MediaDVDCopyer, EngineMessagesBecomeNotifications) {
  MediaDVDCopyer copier;
  NotificationLog n;
  copier.handleEngineMessage(5, 37, 0);
  copier.handleEngineMessage(6, 3, 0);
  copier.handleEngineMessage(6, 2, 4);
  copier.handleEngineMessage(6, 9, 0);
  copier.handleEngineMessage(9, 1, 1);
  copier.handleEngineMessage(8, 0, 0);
  ASSERT_EQ(n.log.size(), 5u);
  EXPECT_EQ(n.log[0].name, DVDCopyProgressNotification);
  EXPECT_EQ(n.log[0].info.value(QStringLiteral("progress")).toInt(), 37);
  EXPECT_EQ(n.log[1].info.value(QStringLiteral("info")).toString(),
            QStringLiteral("Disk too full, write failure!"));
  EXPECT_EQ(n.log[1].info.value(QStringLiteral("progress")).toInt(), 3);
  EXPECT_EQ(n.log[2].info.value(QStringLiteral("info")).toString(),
            QStringLiteral("IFO Read failure at the No. 4!"));
  EXPECT_EQ(n.log[3].info.value(QStringLiteral("info")).toString(),
            QStringLiteral("Failed to copy DVD, please check the original DVD or the DVD drive."));
  EXPECT_EQ(n.log[4].name, DVDCopyDidFinishNotification);
  // After a refused task the engine's error reports post nothing.
  copier.setIsOperateFailed(true);
  copier.handleEngineMessage(6, 1, 0);
  EXPECT_EQ(n.log.size(), 5u);
}

// A real copy: the engine's messages, sent on its own thread, arrive on the
// main thread in order, ending with the finish.
TEST(MediaDVDCopyer, RealCopyReportsOnTheMainThreadInOrder) {
  const QString out = dvdtest::freshFolder(QStringLiteral("copier"));
  MediaDVDCopyer copier;
  ASSERT_TRUE(copier.isEngineLoaded());
  NotificationLog n;
  copier.initHDVDCOPY();
  ASSERT_TRUE(copier.setCopyTask(testsupport::fixtureDvdIso(), out));
  ASSERT_TRUE(copier.beginCopy());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !n.log.empty() && n.log.back().name == DVDCopyDidFinishNotification; }));
  copier.destoryCopy();
  EXPECT_EQ(n.log.front().name, QStringLiteral("CopyStart"));
  int last = -1;
  for (const Posted& p : n.log) {
    EXPECT_TRUE(p.onMain);
    EXPECT_NE(p.name, DVDCopyDidFaildNotification);
    if (p.name != DVDCopyProgressNotification) continue;
    EXPECT_GE(p.info.value(QStringLiteral("progress")).toInt(), last);
    last = p.info.value(QStringLiteral("progress")).toInt();
  }
  EXPECT_EQ(last, 100);
  EXPECT_EQ(dvdtest::lsdvdTitles(out), dvdtest::lsdvdTitles(testsupport::fixtureDvdFolder()));
}

// A missing engine library, or one that lacks a function, is never called
// through: every task is refused, and a copy job fails as a refused copy.
TEST(MediaDVDCopyer, MissingOrIncompleteEngineRefusesEveryTask) {
  const QString out = dvdtest::freshFolder(QStringLiteral("refused"));
  const QStringList libraries[] = {
      {testsupport::binDir() + QStringLiteral("/burnhollow-partial-engine.so")},
      {testsupport::homeDir() + QStringLiteral("/no-such-engine.so")},
  };
  for (const QStringList& candidates : libraries) {
    SCOPED_TRACE(candidates.join(QLatin1Char(' ')).toStdString());
    {
      MediaDVDCopyer copier(candidates);
      EXPECT_FALSE(copier.isEngineLoaded());
      copier.initHDVDCOPY();
      EXPECT_FALSE(copier.setCopyTask(testsupport::fixtureDvdIso(), out + QStringLiteral("/a")));
      EXPECT_TRUE(copier.isOperateFailed());
      EXPECT_FALSE(copier.beginCopy());
      EXPECT_FALSE(copier.stopCopy());
      EXPECT_FALSE(copier.pauseCopy());
      EXPECT_FALSE(copier.resumeCopy());
      copier.destoryCopy();
    }
    MediaDVDCopyer::setLibraryCandidates(candidates);
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
    ctrl.copyFolderToFolder(testsupport::fixtureDvdIso(), out + QStringLiteral("/b"));
    ASSERT_TRUE(rec.waitForEnd());
    MediaDVDCopyer::setLibraryCandidates({});
    EXPECT_TRUE(rec.stopped());
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_EQ(
        rec.errors()[0].userInfo.value(QStringLiteral("info")).toString(),
        QStringLiteral("Failed to copy DVD, please check the original DVD or the DVD drive."));
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
  }
}
