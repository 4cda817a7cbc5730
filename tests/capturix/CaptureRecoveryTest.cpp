// Which capture files a start takes up as abandoned, and what it makes of
// them: a capture is judged by the lock its recorder holds, a process number
// only for the unlocked captures of earlier versions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

#include "CaptureLock.h"
#include "MediaFixtures.h"
#include "RecordingDesktop.h"
#include "RecordingFiles.h"
#include "ScreenRecordServer.h"
#include "TestSupport.h"

namespace {

// A number no process can have: above the largest the kernel hands out
// (PID_MAX_LIMIT, 4194304).
constexpr qint64 kNoProcess = 99999999;

// A second recorder in the same program, as another start would have.
class OtherServer : public ScreenRecordServer {
 public:
  OtherServer() = default;
};

// One second of real video as a recorder writes it.
QString captureFixture() {
  return testsupport::ffmpegFixture(QStringLiteral("capturix-capture-1s.mkv"),
                                    {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1",
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "matroska"});
}

// The lock on `path`, as a recorder (or a recovering start) holds it.
CaptureLock holdLock(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  CaptureLock lock(path, fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return {};
  return lock;
}

// The last write of a capture, which names its recovered file.
bool setModified(const QString& path, const QDateTime& when) {
  const timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
         0;
}

QString recoveredName(const QDateTime& when) {
  return QStringLiteral("Recovered Recording %1.mp4")
      .arg(when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
}

QStringList visibleFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A list as one line, for a failure's message.
std::string joined(const QStringList& list) {
  return list.join(QStringLiteral(" | ")).toStdString();
}

QStringList hiddenFiles(const QString& folder) {
  QStringList out;
  for (const QString& name :
       QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    if (name.startsWith(QLatin1Char('.'))) out << name;
  return out;
}

enum class Outcome { Recovered, Removed, Kept };

struct Case {
  const char* what;
  bool locked;  // named as this version names them, or as earlier ones did
  bool ownPid;  // named after this process (a number that names a live process)
  bool held;    // a descriptor holds its lock (its recorder, another start)
  bool empty;   // nothing written yet
  Outcome outcome;
};

const Case kCases[] = {
    {"a recorder that is gone, its number now naming a live process", true, true, false, false,
     Outcome::Recovered},
    {"a recorder that is gone, its number naming nothing", true, false, false, false,
     Outcome::Recovered},
    {"a recorder of this process that writes", true, true, true, false, Outcome::Kept},
    {"a recorder in another PID namespace, its number naming nothing here", true, false, true,
     false, Outcome::Kept},
    {"an earlier version's, its number naming nothing", false, false, false, false,
     Outcome::Recovered},
    {"an earlier version's, its number naming a live process", false, true, false, false,
     Outcome::Kept},
    {"an earlier version's that another start recovers", false, false, true, false, Outcome::Kept},
    {"an empty one whose recorder is gone", true, false, false, true, Outcome::Removed},
    {"an empty one whose recorder has not started its capture yet", true, false, true, true,
     Outcome::Kept},
    {"an earlier version's empty one, its number naming nothing", false, false, false, true,
     Outcome::Removed},
};

class CaptureRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    fixture_ = captureFixture();
    ASSERT_FALSE(fixture_.isEmpty());
  }

  // Each case's capture in the folder, with distinct names and last writes.
  void lay(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Case& c = cases[i];
      const qint64 number = c.ownPid ? qint64(::getpid()) : kNoProcess;
      const QString path =
          QDir(folder_.path())
              .filePath(
                  QStringLiteral(".razodev-recording-%1-20240101-101000000-%2%3")
                      .arg(number)
                      .arg(i + 1)
                      .arg(c.locked ? QStringLiteral(".locked.mkv") : QStringLiteral(".mkv")));
      if (c.empty)
        ASSERT_TRUE(testsupport::writeFile(path, QByteArray()));
      else
        ASSERT_TRUE(QFile::copy(fixture_, path));
      const QDateTime when(QDate(2024, 1, 1), QTime(10, 0, int(i)));
      ASSERT_TRUE(setModified(path, when));
      paths_ << path;
      times_ << when;
      if (c.held) {
        held_.push_back(holdLock(path));
        ASSERT_TRUE(held_.back().isHeld());
      }
    }
  }

  QTemporaryDir folder_;
  QString fixture_;
  QStringList paths_;
  QList<QDateTime> times_;
  std::vector<CaptureLock> held_;
};

TEST_F(CaptureRecoveryTest, ACaptureIsTakenWhenNobodyHoldsItsLock) {
  ASSERT_NO_FATAL_FAILURE(lay(kCases, std::size(kCases)));
  // Named like a capture, a link to a file of the user's: never taken.
  const QString users = QDir(folder_.path()).filePath(QStringLiteral("mine.mkv"));
  ASSERT_TRUE(QFile::copy(fixture_, users));
  const QString link = QDir(folder_.path())
                           .filePath(QStringLiteral(".razodev-recording-%1-20240101-101099000-99"
                                                    ".locked.mkv")
                                         .arg(kNoProcess));
  ASSERT_EQ(::symlink("mine.mkv", QFile::encodeName(link).constData()), 0);

  std::vector<CaptureLock> taken = RecordingFiles::abandonedCaptures(folder_.path());
  QSet<QString> takenPaths;
  for (const CaptureLock& t : taken) {
    EXPECT_TRUE(t.isHeld()) << t.path().toStdString();
    takenPaths.insert(t.path());
  }
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].what);
    EXPECT_EQ(takenPaths.contains(paths_[i]), kCases[i].outcome != Outcome::Kept);
  }
  EXPECT_FALSE(takenPaths.contains(link));
  EXPECT_EQ(takenPaths.size(), qsizetype(taken.size()));

  // Held by the first, they are no other start's to take, not even this
  // process's own second look.
  EXPECT_TRUE(RecordingFiles::abandonedCaptures(folder_.path()).empty());
  // Let go, they are.
  const size_t count = taken.size();
  taken.clear();
  EXPECT_EQ(RecordingFiles::abandonedCaptures(folder_.path()).size(), count);
  // Judging touched nothing.
  for (const QString& p : paths_) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
  EXPECT_EQ(testsupport::fileSha256Hex(users), testsupport::fileSha256Hex(fixture_));
}

TEST_F(CaptureRecoveryTest, AStartRecoversTheAbandonedAndLeavesTheWrittenAlone) {
  ASSERT_NO_FATAL_FAILURE(lay(kCases, std::size(kCases)));
  std::mutex m;
  QStringList reported;
  ScreenRecordServer* server = ScreenRecordServer::sharedScreenRecordServer();
  server->setOutputFolder(folder_.path());
  server->recoverAbandonedRecordings([&](const QString& path) {
    std::lock_guard<std::mutex> l(m);
    reported << path;
  });

  QStringList expected;
  for (size_t i = 0; i < std::size(kCases); ++i)
    if (kCases[i].outcome == Outcome::Recovered) expected << recoveredName(times_[i]);
  expected.sort();
  const auto done = [&] {
    for (size_t i = 0; i < std::size(kCases); ++i)
      if (kCases[i].outcome != Outcome::Kept && QFileInfo::exists(paths_[i])) return false;
    std::lock_guard<std::mutex> l(m);
    return reported.size() >= expected.size();
  };
  ASSERT_TRUE(testsupport::waitFor(done, 60000));

  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].what);
    EXPECT_EQ(QFileInfo::exists(paths_[i]), kCases[i].outcome == Outcome::Kept);
    if (kCases[i].outcome == Outcome::Kept) {
      EXPECT_EQ(QFileInfo(paths_[i]).size(), kCases[i].empty ? 0 : QFileInfo(fixture_).size());
    }
  }
  EXPECT_EQ(joined(visibleFiles(folder_.path())), joined(expected));
  {
    std::lock_guard<std::mutex> l(m);
    QStringList names;
    for (const QString& p : reported) names << QFileInfo(p).fileName();
    names.sort();
    EXPECT_EQ(joined(names), joined(expected));
  }
  for (const QString& name : expected) {
    const RecordingFacts f = probeRecording(QDir(folder_.path()).filePath(name));
    EXPECT_TRUE(f.readable) << name.toStdString();
    EXPECT_NEAR(f.videoSeconds, 1.0, 0.15) << name.toStdString();
  }
  // Only the captures still written are left: no remux's part file.
  QStringList kept;
  for (size_t i = 0; i < std::size(kCases); ++i)
    if (kCases[i].outcome == Outcome::Kept) kept << QFileInfo(paths_[i]).fileName();
  kept.sort();
  EXPECT_EQ(joined(hiddenFiles(folder_.path())), joined(kept));
}

TEST_F(CaptureRecoveryTest, StartsRecoveringTogetherMakeOneRecordingOfEachCapture) {
  const Case abandoned[] = {
      {"gone", true, false, false, false, Outcome::Recovered},
      {"gone", true, false, false, false, Outcome::Recovered},
      {"gone", true, false, false, false, Outcome::Recovered},
      {"an earlier version's", false, false, false, false, Outcome::Recovered},
  };
  ASSERT_NO_FATAL_FAILURE(lay(abandoned, std::size(abandoned)));
  std::mutex m;
  QStringList reported;
  const auto report = [&](const QString& path) {
    std::lock_guard<std::mutex> l(m);
    reported << QFileInfo(path).fileName();
  };
  // Two more recorders of their own, as two other starts; one of them looks
  // twice.
  auto first = std::make_unique<OtherServer>();
  auto second = std::make_unique<OtherServer>();
  ScreenRecordServer* shared = ScreenRecordServer::sharedScreenRecordServer();
  for (ScreenRecordServer* s : {static_cast<ScreenRecordServer*>(first.get()),
                                static_cast<ScreenRecordServer*>(second.get()), shared})
    s->setOutputFolder(folder_.path());
  first->recoverAbandonedRecordings(report);
  second->recoverAbandonedRecordings(report);
  shared->recoverAbandonedRecordings(report);
  first->recoverAbandonedRecordings(report);

  // Done when every capture and every remux's part file is gone.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        std::lock_guard<std::mutex> l(m);
        return reported.size() >= qsizetype(std::size(abandoned)) &&
               hiddenFiles(folder_.path()).isEmpty();
      },
      60000));
  QStringList expected;
  for (const QDateTime& t : times_) expected << recoveredName(t);
  expected.sort();
  EXPECT_EQ(joined(visibleFiles(folder_.path())), joined(expected));
  std::lock_guard<std::mutex> l(m);
  QStringList names = reported;
  names.sort();
  EXPECT_EQ(joined(names), joined(expected));
}

TEST(CaptureLockTest, ANewCaptureIsLockedFromItsFirstMomentAndByNoOtherChild) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  CaptureLock capture = RecordingFiles::createCapture(folder.path());
  ASSERT_TRUE(capture.isHeld());
  // Named as a capture of this version, empty, and nothing else was left.
  const QString name = QFileInfo(capture.path()).fileName();
  EXPECT_TRUE(name.startsWith(QStringLiteral(".razodev-recording-%1-").arg(::getpid())));
  EXPECT_TRUE(name.endsWith(QStringLiteral(".locked.mkv")));
  EXPECT_EQ(QFileInfo(capture.path()).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
  EXPECT_EQ(capture.size(), 0);
  EXPECT_EQ(joined(hiddenFiles(folder.path())), name.toStdString());
  // Empty while the capture program starts: neither taken nor removed.
  EXPECT_TRUE(RecordingFiles::abandonedCaptures(folder.path()).empty());
  EXPECT_TRUE(QFileInfo::exists(capture.path()));
  // The capture program writes into that very file.
  ASSERT_TRUE(testsupport::writeFile(capture.path(), "frames"));
  EXPECT_EQ(capture.size(), 6);

  // A child started meanwhile (a remux, any other) does not get the lock:
  // once the recorder lets it go, the capture is free while the child runs.
  QProcess child;
  child.start(QStringLiteral("cat"), {});
  ASSERT_TRUE(child.waitForStarted(10000));
  capture.release();
  std::vector<CaptureLock> taken = RecordingFiles::abandonedCaptures(folder.path());
  EXPECT_EQ(child.state(), QProcess::Running);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(QFileInfo(taken.front().path()).fileName(), name);
  child.closeWriteChannel();
  EXPECT_TRUE(child.waitForFinished(10000));
}

}  // namespace
