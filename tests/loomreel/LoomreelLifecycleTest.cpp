// Creating, starting, pausing, stopping and destroying the renderer, and
// how a run that cannot write ends.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Loomreel.h"
#include "LoomreelTestSupport.h"
#include "TestSupport.h"

using namespace loomreeltest;

namespace {

// A refusal here is a null pointer, not an exception, so callers have to test the result.
TEST(LoomreelCreate, RefusesAMissingOrUnreadablePictureAndANonPositiveLength) {
  QTemporaryDir dir;
  const QString picture = writePicture(dir.path(), "back.png", {64, 48}, Qt::black);
  const QString garbage = dir.path() + "/garbage.png";
  QFile f(garbage);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file exists and can be opened, so a refusal has to come from its content.
  f.write("not a picture");
  f.close();
  struct Case {
    const char* name;
    QString path;
    double length;
  };
  // Each case spoils one argument and keeps the other good. NaN needs its own case because every
  // ordered comparison with it is false: a check written as length <= 0 would let it through.
  const Case cases[] = {
      {"missing file", dir.path() + "/none.png", 15.0},
      {"empty path", QString(), 15.0},
      {"a folder", dir.path(), 15.0},
      {"not a picture", garbage, 15.0},
      {"length 0", picture, 0.0},
      {"negative length", picture, -1.0},
      {"length NaN", picture, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Loomreel::initWithBackGroundImage(c.path, c.length), nullptr) << c.name;
  auto renderer = Loomreel::initWithBackGroundImage(picture, 15.0);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->delegate(), nullptr);
  EXPECT_TRUE(renderer->tempFilePath().isEmpty());
  EXPECT_FALSE(Loomreel::isOSOfMountainLion());
}

TEST(LoomreelStart, RefusesABadFrameRateOrNoOutputAndStartsNothing) {
  QTemporaryDir dir;
  const QString picture = writePicture(dir.path(), "back.png", {64, 48}, Qt::black);
  struct Case {
    float fps;
    QString output;
    const char* reason;
  };
  // (A length of 0 or less, "输出时长不是正数", never gets this far: such a
  // renderer is not made.)
  const Case cases[] = {
      {0.0f, dir.path() + "/a.mov", "帧率不是正数"},
      {-24.0f, dir.path() + "/a.mov", "帧率不是正数"},
      {std::numeric_limits<float>::quiet_NaN(), dir.path() + "/a.mov", "帧率不是正数"},
      {24.0f, QString(), "输出路径为空"},
      {0.0f, QString(), "帧率不是正数"},  // the frame rate is checked first
  };
  for (const Case& c : cases) {
    auto renderer = Loomreel::initWithBackGroundImage(picture, 1.0);
    ASSERT_TRUE(renderer);
    RecordingDelegate delegate;
    renderer->setDelegate(&delegate);
    // The setters take bad values without complaint; start() is where they are checked, and it
    // throws in the caller's thread.
    renderer->setFramerate(c.fps);
    renderer->setOutputPath(c.output);
    try {
      renderer->start();
      ADD_FAILURE() << "no exception for " << c.reason;
    } catch (const std::invalid_argument& e) {
      // The text is compared exactly, so changing a reason's wording breaks this test.
      EXPECT_STREQ(e.what(), c.reason);
    }
    // The renderer goes before the counts are read, so that no report can still arrive after the
    // check.
    renderer.reset();
    EXPECT_EQ(delegate.finishCount(), 0);
    EXPECT_EQ(delegate.compositeCount(), 0);
  }
  // Checked once after all cases: no refused start left a movie or a temporary file beside the
  // picture.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"back.png"}));
}

// A long menu with a moving element, so that a run lasts a while.
struct LongRun {
  // Declared first and so destroyed last: the folder outlives the renderer that writes into it.
  QTemporaryDir dir;
  QString output;
  std::unique_ptr<Loomreel> renderer;
  RecordingDelegate delegate;

  // 120 seconds at 24 frames a second make 2880 frames, enough to pause or cancel well before the
  // end.
  explicit LongRun(double length = 120.0) {
    output = dir.path() + "/menu1.mov";
    renderer = Loomreel::initWithBackGroundImage(
        writePicture(dir.path(), "back.png", {320, 240}, Qt::darkGray), length);
    renderer->addVideoElement(clipRedThenBlue(), QRectF(10, 10, 160, 120), 1.0f, 0.0);
    renderer->setFramerate(24.0f);
    renderer->setOutputPath(output);
    renderer->setDelegate(&delegate);
  }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

TEST(LoomreelCancel, StopsTheRunLeavesNoMovieAndReportsTheEndOnce) {
  // LongRun's constructor uses the clip without checking it, so each test makes sure of it first.
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  for (const bool whilePaused : {false, true}) {
    LongRun run;
    run.renderer->start();
    EXPECT_THROW(run.renderer->start(), std::logic_error);  // one run at a time
    // Waiting for some frames puts the cancel in the middle of a run, when the temporary file
    // already exists.
    ASSERT_TRUE(run.delegate.waitComposed(10));
    const QString temp = run.renderer->tempFilePath();
    EXPECT_TRUE(QFileInfo::exists(temp));
    // A paused run has to wake up for the cancel; if it slept on, the end would never be reported
    // and the wait below would fail.
    if (whilePaused) run.renderer->pause();
    run.renderer->cancel();
    ASSERT_TRUE(run.delegate.waitFinished());
    EXPECT_FALSE(run.renderer->succeeded());
    EXPECT_FALSE(run.renderer->errorText().isEmpty());
    EXPECT_LT(run.delegate.compositeCount(), 24 * 120);
    EXPECT_FALSE(QFileInfo::exists(run.output));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(run.files(), QStringList({"back.png"}));
    EXPECT_TRUE(run.delegate.exports().empty());
    // Destroying a renderer whose run has already ended must not report the end a second time.
    run.renderer.reset();
    EXPECT_EQ(run.delegate.finishCount(), 1);
  }
}

TEST(LoomreelPause, ComposesNothingWhilePausedAndFinishesAfterResume) {
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  LongRun run(20.0);
  run.renderer->start();
  ASSERT_TRUE(run.delegate.waitComposed(5));
  run.renderer->pause();
  // The frame in hand when the pause came may still be reported: wait until
  // the count stands still, then watch it stand.
  int paused = -1;
  // Two equal counts taken 300 ms apart are taken as standing still; a shorter gap could fall
  // between two frames of a run that is still going.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        const int before = run.delegate.compositeCount();
        QThread::msleep(300);
        paused = run.delegate.compositeCount();
        return paused == before;
      },
      60000));
  QThread::msleep(500);
  EXPECT_EQ(run.delegate.compositeCount(), paused);
  // Fewer than the 20 * 24 = 480 frames of the whole run shows that the count stopped because of
  // the pause and not because the movie was done.
  EXPECT_LT(paused, 480);
  EXPECT_EQ(run.delegate.finishCount(), 0);
  run.renderer->resume();
  ASSERT_TRUE(run.delegate.waitFinished());
  EXPECT_TRUE(run.renderer->succeeded()) << run.renderer->errorText().toStdString();
  // The exact count shows that no frame was dropped or composed twice around the pause; the movie
  // itself is then probed for the same number.
  EXPECT_EQ(run.delegate.compositeCount(), 480);
  EXPECT_EQ(probe(run.output).video.value("nb_frames").toInt(), 480);
}

TEST(LoomreelDestroy, FromTheEndReportOnTheRenderThread) {
  // The authoring engine lets the renderer go inside videoCreatorDidFinish.
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  for (const bool cancelFirst : {false, true}) {
    // The run to be cancelled is long, so that it does not end by itself first; the other reaches
    // its natural end after 24 frames.
    LongRun run(cancelFirst ? 60.0 : 1.0);
    // Written on the render thread and read on the test's. It is set after seen and read before
    // it, which also makes the plain pointer seen safe to read.
    std::atomic<bool> destroyed{false};
    Loomreel* seen = nullptr;
    run.delegate.onFinish = [&](Loomreel* renderer) {
      seen = renderer;
      EXPECT_EQ(renderer, run.renderer.get());
      // This runs the destructor on the render thread itself, so a destructor that waited for that
      // thread here would wait for itself.
      run.renderer.reset();
      destroyed = true;
    };
    // Copied before start(), because the callback empties run.renderer from the other thread. Once
    // the run has ended the copy is compared but not dereferenced.
    Loomreel* const renderer = run.renderer.get();
    renderer->start();
    if (cancelFirst) {
      ASSERT_TRUE(run.delegate.waitComposed(2));
      renderer->cancel();
    }
    ASSERT_TRUE(run.delegate.waitFinished());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(seen, renderer);
    // A finished movie stays although its renderer is gone; a cancelled one leaves none.
    EXPECT_EQ(QFileInfo::exists(run.output), !cancelFirst);
  }
}

TEST(LoomreelDestroy, WhileRunningEndsTheRunWithoutFurtherReports) {
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  LongRun run;
  run.renderer->start();
  ASSERT_TRUE(run.delegate.waitComposed(5));
  // The path has to be fetched now, as the renderer is gone when the file is looked for.
  const QString temp = run.renderer->tempFilePath();
  run.renderer.reset();  // waits for the render thread
  const int reports = run.delegate.compositeCount();
  // Unlike cancel(), destroying the renderer from outside ends the run without an end report.
  EXPECT_EQ(run.delegate.finishCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_FALSE(QFileInfo::exists(run.output));
  QThread::msleep(100);
  EXPECT_EQ(run.delegate.compositeCount(), reports);
}

TEST(LoomreelDelegate, ARemovedDelegateHearsNothingMore) {
  ASSERT_FALSE(clipRedThenBlue().isEmpty());
  LongRun run(20.0);
  RecordingDelegate second;
  run.renderer->start();
  ASSERT_TRUE(run.delegate.waitComposed(3));
  run.renderer->setDelegate(&second);
  // Read after setDelegate() has returned, so this count must already be final, even though frames
  // are still being composed.
  const int before = run.delegate.compositeCount();
  ASSERT_TRUE(second.waitFinished());
  EXPECT_EQ(run.delegate.compositeCount(), before);
  EXPECT_EQ(run.delegate.finishCount(), 0);
  EXPECT_EQ(second.finishCount(), 1);
  // Every one of the 480 frames went to one delegate or the other: none was lost or reported twice
  // at the change.
  EXPECT_EQ(before + second.compositeCount(), 480);
  EXPECT_EQ(run.renderer->delegate(), &second);
}

TEST(LoomreelFailure, AnOutputThatCannotBeWrittenEndsWithAReason) {
  QTemporaryDir dir;
  const QString picture = writePicture(dir.path(), "back.png", {64, 48}, Qt::black);
  // A folder that is not there; and a "folder" that is a file.
  const QString file = dir.path() + "/plain";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  for (const QString& output : {dir.path() + "/no/such/folder/menu.mov", file + "/menu.mov"}) {
    auto renderer = Loomreel::initWithBackGroundImage(picture, 1.0);
    RecordingDelegate delegate;
    renderer->setOutputPath(output);
    renderer->setDelegate(&delegate);
    // start() does not throw for these paths, since they are not empty. The failure shows up in
    // the run and reaches the caller through the end report and errorText().
    renderer->start();
    ASSERT_TRUE(delegate.waitFinished());
    EXPECT_EQ(delegate.finishCount(), 1);
    EXPECT_FALSE(renderer->succeeded());
    EXPECT_TRUE(renderer->errorText().contains("cannot be created"))
        << renderer->errorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"back.png", "plain"}));
}

// Mounts a 1 MB tmpfs at `path` in a mount namespace of this test process's
// own (the render thread started from here shares it; nothing outlives the
// process).
bool mountSmallFileSystem(const QString& path) {
  // Mounting needs root. The user is checked first, so an ordinary user's process keeps its
  // namespace unchanged.
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
  // A new namespace starts as a copy whose mounts may still be shared with the old one. Making the
  // whole tree private keeps the tmpfs from appearing in the rest of the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=1m") == 0;
}

TEST(LoomreelFailure, AFullDiskEndsWithAReasonAndLeavesNothing) {
  QTemporaryDir dir;
  const QString small = dir.path() + "/small";
  ASSERT_TRUE(QDir().mkpath(small));
  if (!mountSmallFileSystem(small)) GTEST_SKIP() << "no small file system can be mounted here";
  // Noise does not compress: the movie outgrows the 1 MB within a second.
  QImage noise(720, 576, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y) {
    // RGB32 holds one pixel in 32 bits, so one random number fills one pixel; the unused top byte
    // does no harm.
    auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) line[x] = QRandomGenerator::global()->generate();
  }
  // Saved outside the small file system, to leave its 1 MB to the movie. The noise alone is 720 *
  // 576 * 3 = 1244160 bytes of colour and would hardly fit.
  const QString picture = dir.path() + "/noise.png";
  ASSERT_TRUE(noise.save(picture, "PNG"));
  auto renderer = Loomreel::initWithBackGroundImage(picture, 60.0);
  RecordingDelegate delegate;
  renderer->setOutputPath(small + "/menu.mov");
  renderer->setDelegate(&delegate);
  renderer->start();
  ASSERT_TRUE(delegate.waitFinished());
  EXPECT_EQ(delegate.finishCount(), 1);
  EXPECT_FALSE(renderer->succeeded());
  // Here the file could be created and the failure came later, while writing, so the reason
  // differs from that of a missing folder.
  EXPECT_TRUE(renderer->errorText().contains("cannot be written"))
      << renderer->errorText().toStdString();
  EXPECT_LT(delegate.compositeCount(), 24 * 60);
  // Listed before the unmount, because afterwards the empty folder underneath would show and the
  // check would prove nothing.
  EXPECT_TRUE(QDir(small).entryList(QDir::Files).isEmpty())
      << QDir(small).entryList(QDir::Files).join(' ').toStdString();
  ::umount(QFile::encodeName(small).constData());
}

TEST(LoomreelPipe, GivesBothEndsOfAWorkingPipe) {
  // The first descriptor is the reading end, the second the writing end, and the caller has to
  // close both.
  const auto pipe = Loomreel::GetPipe();
  ASSERT_TRUE(pipe);
  // Written before reading, since a read from an empty pipe would block; one byte fits the pipe's
  // buffer, so a single thread can use both ends.
  ASSERT_EQ(::write(pipe->second, "x", 1), 1);
  char c = 0;
  ASSERT_EQ(::read(pipe->first, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  ::close(pipe->first);
  ::close(pipe->second);
}

}  // namespace
