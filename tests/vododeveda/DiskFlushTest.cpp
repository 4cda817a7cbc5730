// Conversions flush their results to the disk, but never on the main
// thread: a flush can take seconds on a busy or slow drive, and the main
// thread draws the whole application. fsync() and fdatasync() of this test
// program are wrapped to note on which thread and for which file they are
// called.

#include "ConvertTaskTestSupport.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <mutex>

using namespace convtest;

namespace {

struct Flush {
  QString path;
  bool mainThread;
};

std::mutex g_flushLock;
bool g_recording = false;
QList<Flush> g_flushes;

void note(int fd) {
  std::lock_guard lock(g_flushLock);
  if (!g_recording) return;
  g_flushes.append({QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget(),
                    platform::MainThread::isMainThread()});
}

using SyncCall = int (*)(int);
SyncCall following(const char* name) { return reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name)); }

// Notes the flushes made while it lives.
struct FlushRecording {
  FlushRecording() {
    std::lock_guard lock(g_flushLock);
    g_flushes.clear();
    g_recording = true;
  }
  ~FlushRecording() {
    std::lock_guard lock(g_flushLock);
    g_recording = false;
  }
  QList<Flush> flushes() const {
    std::lock_guard lock(g_flushLock);
    return g_flushes;
  }
};

}  // namespace

// Every flush of the program, its own code's and its libraries', comes here
// first and then goes on to the C library.
extern "C" int fsync(int fd) {
  static const SyncCall next = following("fsync");
  note(fd);
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static const SyncCall next = following("fdatasync");
  note(fd);
  return next(fd);
}

namespace {

constexpr int kLong = 180000;

TEST(DiskFlush, TasksFlushTheirResultsButNeverOnTheMainThread) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString sources[] = {testsupport::fixtureMp4(), shortFixture()};  // made before the recording
  for (const QString& source : sources) ASSERT_FALSE(source.isEmpty());
  FlushRecording recording;

  // Two tasks at once, so that each start and end rewrites the list of work
  // files instead of only making and removing it.
  const QStringList outputs{dir.filePath(QStringLiteral("a.mp4")), dir.filePath(QStringLiteral("b.mp4"))};
  QList<IM_ConvertTaskPtr> tasks{
      Vododeveda::createConvertTask(itemWithRecord(sources[0], mp4Target()), outputs[0], nullptr),
      Vododeveda::createConvertTask(itemWithRecord(sources[1], mp4Target()), outputs[1], nullptr)};
  for (const IM_ConvertTaskPtr& task : tasks) task->start();
  for (const IM_ConvertTaskPtr& task : tasks) {
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << task->lastErrorString().toStdString();
  }
  for (const QString& output : outputs) EXPECT_TRUE(QFileInfo(output).isFile()) << output.toStdString();

  QStringList onMainThread;
  QSet<QString> resultsFlushed;
  for (const Flush& f : recording.flushes()) {
    if (f.mainThread) onMainThread << f.path;
    // A finished file is flushed under its work name, before it takes the
    // output's (once as ffmpeg reports its end, again after it has exited).
    else if (QFileInfo(f.path).absolutePath() == dir.path() && f.path.endsWith(QLatin1String(".partial.mp4")))
      resultsFlushed << f.path;
  }
  EXPECT_TRUE(onMainThread.isEmpty()) << onMainThread.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(resultsFlushed.size(), 2);
}

}  // namespace
