// Stopping the conversion of a DVD title while a read of the DVD hangs (a
// stalled network share, a disc the drive struggles with). The reads of a
// private copy of the DVD fixture are made to take seconds each by the read
// interposer linked into this program; stopping the task must neither wait
// for that read nor hold the main thread, and the thread left in the read
// must end on its own, harmlessly, once the read returns.

#include "ConvertTaskTestSupport.h"
#include "LoopStallWatch.h"

#include "OVIFOFileInfo.h"
#include "ProcessHandle.h"
#include "slow-read-interposer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace convtest;

namespace {

constexpr int kStalledReadMs = 10000;  // each slowed read of the DVD copy
constexpr int kLong = 180000;
// A cancel sends SIGTERM and kills the child when it is still there after
// 3 s: ffmpeg still waiting for the first bytes of its input does not act
// on SIGTERM.
constexpr qint64 kCancelGraceMs = 3000;
// The main thread may stand still this long at most at any time while the
// task stops: one that waited for the child's grace, or for the read, would
// stand still for all of it.
constexpr qint64 kMaxStallMs = kCancelGraceMs / 2;
// What stopping may add to that (a feeder is waited for 2 s at most off the
// main thread, not at all on it), with room for a busy machine.
constexpr qint64 kStopSlackMs = 3000;

// Threads of this process feeding a DVD title to ffmpeg, by their name.
int feederThreads() {
  int n = 0;
  for (const QString& task :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    n += testsupport::readFile(QStringLiteral("/proc/self/task/%1/comm").arg(task)).trimmed() ==
         "DVDTitleFeeder";
  return n;
}

// Ends the slowing however the test ends, and lets the reads under way
// come back before the next test.
struct SlowReads {
  explicit SlowReads(const QString& folder) : folder_(folder) {}
  // Only the reads that feed the title to ffmpeg: the task's preparation
  // reads the DVD too, on the main thread.
  void start() {
    slowReadsStartOnThreads(QFile::encodeName(folder_).constData(), kStalledReadMs,
                            "DVDTitleFeeder");
  }
  ~SlowReads() {
    slowReadsStop();
    testsupport::waitFor([] { return slowReadsWaiting() == 0 && feederThreads() == 0; },
                         4 * kStalledReadMs);
  }
  QString folder_;
};

enum class StopWay { Cancel, DestroyTask, ManagerSyncCancelOffMainThread };

struct StopCase {
  const char* name;
  StopWay way;
  qint64 endBoundMs;  // from the stop until the task has ended
};

class StalledDvdReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(out_.isValid());
    const QString fixture = testsupport::fixtureDvdFolder();
    ASSERT_FALSE(fixture.isEmpty());
    // A copy of our own, so that only this test's reads are slowed; the
    // interposer matches the real path of each descriptor.
    const QString copy = testsupport::homeDir() + QStringLiteral("/stalled-dvd");
    QDir(copy).removeRecursively();
    ASSERT_TRUE(copyFolder(fixture, copy));
    dvd_ = QFileInfo(copy).canonicalFilePath();
    ASSERT_FALSE(dvd_.isEmpty());
  }

  IM_MediaItemPtr titleOne() const {
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd_);
    if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
    IM_MediaItemPtr title =
        IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
    if (title) title->setEncodeParam(makeRecord(mp4Target(320, 240, 30000.0 / 1001)).get());
    return title;
  }

  QTemporaryDir out_;
  QString dvd_;
};

TEST_F(StalledDvdReadTest, StoppingTheTaskNeitherWaitsForTheReadNorHoldsTheMainThread) {
  const StopCase cases[] = {
      {"cancel", StopWay::Cancel, kCancelGraceMs + 1000},
      {"task destroyed", StopWay::DestroyTask, 1000},
      {"manager's syncCancel off the main thread", StopWay::ManagerSyncCancelOffMainThread,
       kCancelGraceMs + kStopSlackMs},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    SlowReads slow(dvd_);
    IM_MediaItemPtr title = titleOne();
    ASSERT_TRUE(title && title->isDVDTitle());
    ASSERT_TRUE(title->mediaPath().startsWith(dvd_));
    const QString output = out_.path() + QStringLiteral("/stalled.mp4");

    // From its first read on, whenever the task starts feeding the title
    // (a start report that came late let a busy machine feed it whole first).
    Recorder rec;
    slow.start();
    IM_ConvertTaskManagerPtr manager;
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(title, output, &rec, true);
    ASSERT_TRUE(task);
    if (c.way == StopWay::ManagerSyncCancelOffMainThread) {
      manager = Vododeveda::createConvertTaskManager(nullptr);
      manager->addTask(task);
      manager->start();
    } else {
      task->start();
    }
    ASSERT_TRUE(testsupport::waitFor([] { return slowReadsWaiting() > 0; }, kLong))
        << "no read of the title was slowed";
    EXPECT_EQ(feederThreads(), 1);
    const QList<qint64> children = ffmpegChildren();
    ASSERT_EQ(children.size(), 1);
    // This process's child until the task reaps it, held while it is seen to
    // be: after that its number may go to any process.
    const testsupport::ProcessHandle ffmpeg(
        children.first(), [](qint64 p) { return ffmpegChildren().contains(p); });
    ASSERT_TRUE(ffmpeg.isValid());

    testsupport::LoopStallWatch watch(2);
    QElapsedTimer clock;
    clock.start();
    qint64 endedAfter = -1;
    switch (c.way) {
      case StopWay::Cancel:
        task->cancel();
        EXPECT_TRUE(
            testsupport::waitFor([&] { return rec.count(QStringLiteral("end")) == 1; }, kLong));
        endedAfter = clock.elapsed();
        EXPECT_EQ(task->state(), unsigned(kConvertTaskCanceled));
        break;
      case StopWay::DestroyTask:
        task.reset();
        endedAfter = clock.elapsed();
        break;
      case StopWay::ManagerSyncCancelOffMainThread: {
        std::atomic<qint64> returnedAfter{-1};
        std::thread worker([&] {
          manager->syncCancel();
          returnedAfter = clock.elapsed();
        });
        testsupport::waitFor([&] { return returnedAfter >= 0; }, kLong);
        worker.join();
        endedAfter = returnedAfter;
        EXPECT_EQ(task->state(), unsigned(kConvertTaskCanceled));
        break;
      }
    }
    std::printf("[ %s ] ended after %lld ms\n", c.name, (long long)endedAfter);
    EXPECT_LE(endedAfter, c.endBoundMs);
    // The end of the read is still seconds away.
    EXPECT_GT(slowReadsWaiting(), 0);
    EXPECT_TRUE(ffmpegChildren().isEmpty());
    EXPECT_TRUE(ffmpeg.hasBeenReaped()) << "ffmpeg " << ffmpeg.pid() << " was left running or unreaped";
    EXPECT_TRUE(folderEntries(out_.path()).isEmpty())
        << qPrintable(folderEntries(out_.path()).join(' '));
    if (manager) {
      ASSERT_TRUE(manager->waitUntilIdle(kLong));
    }
    const qint64 longestStall = watch.longest();
    std::printf("[ %s ] the main thread stood still %lld ms at most\n", c.name,
                (long long)longestStall);
    EXPECT_LE(longestStall, kMaxStallMs);

    // The thread left in the read ends alone once the read comes back,
    // without writing anything more or touching what has gone.
    slowReadsStop();
    EXPECT_TRUE(testsupport::waitFor([] { return slowReadsWaiting() == 0 && feederThreads() == 0; },
                                     4 * kStalledReadMs));
    spin(200);
    EXPECT_TRUE(folderEntries(out_.path()).isEmpty());
    task.reset();
    manager.reset();
  }
}

}  // namespace
