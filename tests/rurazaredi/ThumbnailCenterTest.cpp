#include "ThumbnailCenter.h"

#include "MainThread.h"
#include "MediaDecoder.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Answer {
  QString path;
  double time;
  int program;
  bool onMainThread;
};

class RecordingTarget : public ThumbnailTarget {
 public:
  explicit RecordingTarget(std::vector<Answer>* sink = nullptr) : sink_(sink ? sink : &answers) {}
  void onThumbnailEnd(const QString& path, double time, int program) override {
    sink_->push_back({path, time, program, platform::MainThread::isMainThread()});
  }
  std::vector<Answer> answers;

 private:
  std::vector<Answer>* sink_;
};

// Mean absolute difference of two pictures of one size, per channel (0..255).
double meanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size() || x.isNull()) return 255;
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col)
      sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
             std::abs(qBlue(p[col]) - qBlue(q[col]));
  }
  return sum / (3.0 * x.width() * x.height());
}

// The frame ffmpeg itself shows at `seconds`, scaled to `size`.
QImage ffmpegFrame(const QString& source, double seconds, const QSize& size) {
  const QString out = testsupport::homeDir() + QStringLiteral("/ffmpeg-frame-%1.png").arg(std::rand());
  const int rc = testsupport::runProgram(
      QStringLiteral("ffmpeg"),
      {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", source, "-frames:v", "1", "-vf",
       QStringLiteral("scale=%1:%2:flags=area").arg(size.width()).arg(size.height()), out});
  QImage image;
  if (rc == 0) image.load(out);
  QFile::remove(out);
  return image;
}

// Frames by number (0 = the first), as ffmpeg decodes them, in one run.
QMap<int, QImage> ffmpegFramesByNumber(const QString& source, QList<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  QStringList terms;
  for (int n : numbers) terms << QStringLiteral("eq(n\\,%1)").arg(n);
  const QString pattern = testsupport::homeDir() + QStringLiteral("/ffmpeg-n-%1-%03d.png").arg(std::rand());
  const int rc = testsupport::runProgram(
      QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", source, "-vf",
                                 QStringLiteral("select=%1").arg(terms.join('+')), "-vsync", "0", pattern});
  QMap<int, QImage> frames;
  for (int i = 0; rc == 0 && i < numbers.size(); ++i) {
    const QString file = QString(pattern).replace(QStringLiteral("%03d"), QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    frames.insert(numbers[i], QImage(file));
    QFile::remove(file);
  }
  return frames;
}

QString copyTo(const QString& source, const QString& target) {
  QFile::remove(target);
  return QFile::copy(source, target) ? target : QString();
}

// Opens each FIFO for writing and closes it again: a reader waiting in
// open() then goes on (and reads the end). Nothing happens where no reader
// waits.
void releaseWaitingReaders(const QStringList& fifos) {
  for (const QString& fifo : fifos) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
}

// Sets free, when the scope ends, readers a faulty build left in open().
struct FifoRelease {
  QStringList fifos;
  ~FifoRelease() { releaseWaitingReaders(fifos); }
};

bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

class ThumbnailCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString tmp(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  ThumbnailCenter center_;
};

TEST_F(ThumbnailCenterTest, AnswersOnceOnTheMainThreadWithAJpegThatKeepsTheAspect) {
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("clip.mp4"));
  ASSERT_FALSE(mp4.isEmpty());
  RecordingTarget target;
  center_.thumbnailWithMediaPath(mp4, &target, QSize(240, 135));
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  QCoreApplication::processEvents();

  ASSERT_EQ(target.answers.size(), 1u);
  const Answer& a = target.answers[0];
  EXPECT_EQ(a.path, mp4);
  EXPECT_TRUE(a.onMainThread);
  EXPECT_EQ(a.program, -1);
  EXPECT_NEAR(a.time, 0.2, 0.001);  // a tenth into the 2 s clip

  const QString picked = center_.pickThumbnailWithMediaPath(mp4, a.time, a.program);
  ASSERT_FALSE(picked.isEmpty());
  EXPECT_TRUE(picked.startsWith(center_.cacheFolder()));
  EXPECT_TRUE(picked.endsWith(QLatin1String(".jpg")));
  QImage picture(picked);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(180, 135));  // 4:3 inside 240 x 135
  // Any picture of the source, and one of a time that was never asked for.
  EXPECT_EQ(center_.pickThumbnailWithMediaPath(mp4, -1, -1), picked);
  EXPECT_TRUE(center_.pickThumbnailWithMediaPath(mp4, 1.0, -1).isEmpty());
}

TEST_F(ThumbnailCenterTest, PicturesShowTheAskedTimeAsFfmpegDoes) {
  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  RecordingTarget target;
  center_.thumbnailWithMediaPath(mp4, &target, 0, 0.0);
  center_.thumbnailWithMediaPath(mp4, &target, 0, 1.0);
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  ASSERT_EQ(target.answers.size(), 2u);
  QList<double> times{target.answers[0].time, target.answers[1].time};
  std::sort(times.begin(), times.end());
  EXPECT_EQ(times, (QList<double>{0.0, 1.0}));

  const QImage at0(center_.pickThumbnailWithMediaPath(mp4, 0, -1));
  const QImage at1(center_.pickThumbnailWithMediaPath(mp4, 1, -1));
  ASSERT_EQ(at0.size(), QSize(180, 135));
  ASSERT_EQ(at1.size(), QSize(180, 135));
  const QImage reference = ffmpegFrame(mp4, 1.0, QSize(180, 135));
  ASSERT_FALSE(reference.isNull());
  // The frame counter and the moving pattern differ between the two times;
  // the picture at 1 s is near ffmpeg's own frame (JPEG and scaling aside).
  EXPECT_GT(meanDifference(at0, at1), 8.0);
  EXPECT_LT(meanDifference(at1, reference), 7.0);
  EXPECT_GT(meanDifference(at0, reference), 10.0);
}

TEST_F(ThumbnailCenterTest, RepeatedRequestsAreServedFromTheCacheAndDuplicatesDecodeOnce) {
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("cached.mp4"));
  ASSERT_FALSE(mp4.isEmpty());
  std::vector<Answer> answers;
  std::vector<std::unique_ptr<RecordingTarget>> targets;
  for (int i = 0; i < 6; ++i) {
    targets.push_back(std::make_unique<RecordingTarget>(&answers));
    center_.thumbnailWithMediaPath(mp4, targets.back().get(), 0, 1.0);
  }
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  EXPECT_EQ(answers.size(), 6u);
  EXPECT_EQ(center_.decodeCount(), 1u);
  const QString picked = center_.pickThumbnailWithMediaPath(mp4, 1.0, -1);
  ASSERT_FALSE(picked.isEmpty());
  const QDateTime written = QFileInfo(picked).lastModified();

  QThread::msleep(20);
  RecordingTarget again;
  center_.thumbnailWithMediaPath(mp4, &again, 0, 1.0);
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  ASSERT_EQ(again.answers.size(), 1u);
  EXPECT_EQ(again.answers[0].time, 1.0);
  EXPECT_EQ(center_.decodeCount(), 1u);
  EXPECT_EQ(QFileInfo(picked).lastModified(), written);

  // The default time is found in the cache too, and a new center (a new
  // launch) uses the pictures already on disk.
  center_.thumbnailWithMediaPath(mp4, &again, QSize(240, 135));
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  ThumbnailCenter later;
  RecordingTarget third;
  later.thumbnailWithMediaPath(mp4, &third, QSize(240, 135));
  later.thumbnailWithMediaPath(mp4, &third, 0, 1.0);
  ASSERT_TRUE(later.waitUntilIdle(20000));
  EXPECT_EQ(third.answers.size(), 2u);
  EXPECT_EQ(later.decodeCount(), 0u);
  EXPECT_EQ(center_.decodeCount(), 2u);
}

TEST_F(ThumbnailCenterTest, AChangedOrMovedAwayPictureIsMadeAgain) {
  const QString path = copyTo(testsupport::fixtureMp4(), tmp("changing.mp4"));
  ASSERT_FALSE(path.isEmpty());
  RecordingTarget target;
  center_.thumbnailWithMediaPath(path, &target, QSize(240, 135));
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  const QString first = center_.pickThumbnailWithMediaPath(path, -1, -1);
  ASSERT_EQ(QImage(first).size(), QSize(180, 135));

  // The list moves the picture away: the next request makes it again.
  ASSERT_TRUE(QFile::rename(first, tmp("moved.jpg")));
  EXPECT_TRUE(center_.pickThumbnailWithMediaPath(path, -1, -1).isEmpty());
  center_.thumbnailWithMediaPath(path, &target, QSize(240, 135));
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  EXPECT_EQ(center_.decodeCount(), 2u);
  EXPECT_EQ(center_.pickThumbnailWithMediaPath(path, -1, -1), first);

  // Another film under the same name: a 16:9 picture, not the old one.
  ASSERT_FALSE(copyTo(testsupport::fixtureMkv(), path).isEmpty());
  EXPECT_TRUE(center_.pickThumbnailWithMediaPath(path, -1, -1).isEmpty());
  center_.thumbnailWithMediaPath(path, &target, QSize(240, 135));
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  ASSERT_EQ(target.answers.size(), 3u);
  // A tenth of 3 s, or a key frame near it.
  EXPECT_GE(target.answers[2].time, 0.15);
  EXPECT_LE(target.answers[2].time, 0.95);
  const QString second = center_.pickThumbnailWithMediaPath(path, target.answers[2].time, -1);
  EXPECT_NE(second, first);
  EXPECT_EQ(QImage(second).size(), QSize(240, 135));
}

TEST_F(ThumbnailCenterTest, SourcesWithoutAPictureStillAnswerOnce) {
  const QString garbage = tmp("broken.mp4");
  ASSERT_TRUE(testsupport::writeFile(garbage, QByteArray(4096, '\x47') + QByteArray("not really a film")));
  const QString truncated = tmp("truncated.mp4");
  ASSERT_TRUE(testsupport::writeFile(truncated, testsupport::readFile(testsupport::fixtureMp4()).left(3000)));
  const QStringList sources{garbage, truncated, testsupport::fixtureWav(), testsupport::fixtureMp3(),
                            tmp("missing.mp4"), QString()};
  for (const QString& source : sources) {
    SCOPED_TRACE(source.toStdString());
    RecordingTarget target;
    center_.thumbnailWithMediaPath(source, &target, QSize(240, 135));
    center_.thumbnailWithMediaPath(source, &target, 0, 1.0);
    ASSERT_TRUE(center_.waitUntilIdle(20000));
    ASSERT_EQ(target.answers.size(), 2u);
    for (const Answer& a : target.answers) {
      EXPECT_EQ(a.path, source);
      EXPECT_TRUE(a.onMainThread);
    }
    EXPECT_TRUE(center_.pickThumbnailWithMediaPath(source, -1, -1).isEmpty());
  }
  EXPECT_EQ(center_.decodeCount(), 0u);
}

TEST_F(ThumbnailCenterTest, ADetachedOrDeletedTargetIsNotCalled) {
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("detach.mp4"));
  std::vector<Answer> answers;
  RecordingTarget kept(&answers);
  RecordingTarget detached(&answers);
  auto deleted = std::make_unique<RecordingTarget>(&answers);
  center_.thumbnailWithMediaPath(mp4, &detached, 0, 0.5);
  center_.thumbnailWithMediaPath(mp4, deleted.get(), 0, 0.5);
  center_.thumbnailWithMediaPath(mp4, deleted.get(), 0, 1.5);
  center_.thumbnailWithMediaPath(mp4, &kept, 0, 0.5);
  center_.detachTarget(&detached);
  deleted.reset();
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].time, 0.5);
  // The picture was still made for those who come later.
  EXPECT_FALSE(center_.pickThumbnailWithMediaPath(mp4, 1.5, -1).isEmpty());
}

TEST_F(ThumbnailCenterTest, RequestsFromOtherThreadsAreAnsweredOnTheMainThread) {
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("threads.mp4"));
  std::vector<Answer> answers;
  RecordingTarget target(&answers);
  std::unique_ptr<QThread> worker(QThread::create([&] {
    for (int i = 0; i < 4; ++i) center_.thumbnailWithMediaPath(mp4, &target, 0, double(i) / 2);
  }));
  worker->start();
  ASSERT_TRUE(worker->wait(10000));
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  ASSERT_EQ(answers.size(), 4u);
  for (const Answer& a : answers) EXPECT_TRUE(a.onMainThread);
  EXPECT_EQ(center_.decodeCount(), 4u);
}

// Bytes of the pictures in the cache folder.
qint64 cacheBytes(const ThumbnailCenter& center) {
  qint64 total = 0;
  for (const QFileInfo& fi : QDir(center.cacheFolder()).entryInfoList({"*.jpg"}, QDir::Files)) total += fi.size();
  return total;
}

struct CacheLimitScope {
  explicit CacheLimitScope(qint64 bytes) : saved(ThumbnailCenter::cacheSizeLimit()) {
    ThumbnailCenter::setCacheSizeLimit(bytes);
  }
  ~CacheLimitScope() { ThumbnailCenter::setCacheSizeLimit(saved); }
  qint64 saved;
};

TEST_F(ThumbnailCenterTest, TheCacheStaysWithinItsLimitDroppingTheLeastRecentlyUsed) {
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("bounded.mp4"));
  ASSERT_FALSE(mp4.isEmpty());
  RecordingTarget target;
  auto pictureAt = [&](double seconds) {
    center_.thumbnailWithMediaPath(mp4, &target, 0, seconds);
    return center_.waitUntilIdle(20000);
  };
  // What one picture takes, to size the limit at a few of them.
  ASSERT_TRUE(pictureAt(0.0));
  const QString first = center_.pickThumbnailWithMediaPath(mp4, 0.0, -1);
  ASSERT_FALSE(first.isEmpty());
  const qint64 limit = QFileInfo(first).size() * 6;
  CacheLimitScope scope(limit);

  for (int i = 1; i <= 30; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(pictureAt(i * 0.05));
    // The first picture is asked for again and again: it is the one most
    // recently used whenever the cache is full.
    ASSERT_TRUE(pictureAt(0.0));
    EXPECT_LE(cacheBytes(center_), limit);
  }
  EXPECT_EQ(center_.decodeCount(), 31u) << "the first picture came from the cache every time";
  EXPECT_EQ(center_.pickThumbnailWithMediaPath(mp4, 0.0, -1), first);
  EXPECT_TRUE(QFileInfo::exists(first));
  // The newest other picture is kept, the oldest ones are gone.
  EXPECT_FALSE(center_.pickThumbnailWithMediaPath(mp4, 1.5, -1).isEmpty());
  EXPECT_TRUE(center_.pickThumbnailWithMediaPath(mp4, 0.05, -1).isEmpty());
  EXPECT_TRUE(center_.pickThumbnailWithMediaPath(mp4, 0.1, -1).isEmpty());
  EXPECT_EQ(target.answers.size(), 61u);

  // Looking a picture up counts as using it too.
  const QString kept = center_.pickThumbnailWithMediaPath(mp4, 1.45, -1);
  ASSERT_FALSE(kept.isEmpty());
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(pictureAt(2.0 + i * 0.05));
    EXPECT_FALSE(center_.pickThumbnailWithMediaPath(mp4, 1.45, -1).isEmpty()) << i;
  }
  EXPECT_LE(cacheBytes(center_), limit);
}

TEST_F(ThumbnailCenterTest, PicturesOfAnEarlierRunGoInTheOrderOfTheirLastUse) {
  testsupport::EnvGuard guard("XDG_CACHE_HOME");
  const QString caches = tmp("earlier-run");
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", QFile::encodeName(caches).constData(), 1), 0);
  const QString folder = center_.cacheFolder();
  ASSERT_TRUE(folder.startsWith(caches));
  ASSERT_TRUE(QDir().mkpath(folder));
  // Ten pictures left by an earlier run. The last use is the access time;
  // the one made last (newest change time) was used longest ago.
  constexpr int kOld = 10;
  QStringList old;
  const time_t base = time(nullptr) - 100000;
  for (int i = 0; i < kOld; ++i) {
    const QString file = folder + QStringLiteral("/%1_%2_-1_240x135.jpg").arg(QString(24, QChar('a' + i))).arg(i);
    ASSERT_TRUE(testsupport::writeFile(file, QByteArray(2000, 'j')));
    const struct timespec times[2] = {{base + i * 100, 0}, {base + (kOld - i) * 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    old << file;
  }
  CacheLimitScope scope(15000);
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("later.mp4"));
  RecordingTarget target;
  center_.thumbnailWithMediaPath(mp4, &target, 0, 1.0);
  ASSERT_TRUE(center_.waitUntilIdle(20000));
  EXPECT_FALSE(center_.pickThumbnailWithMediaPath(mp4, 1.0, -1).isEmpty());
  EXPECT_LE(cacheBytes(center_), 15000);

  // What is left of them are the ones used last.
  int firstKept = kOld;
  while (firstKept > 0 && QFileInfo::exists(old[firstKept - 1])) --firstKept;
  for (int i = 0; i < firstKept; ++i) EXPECT_FALSE(QFileInfo::exists(old[i])) << i;
  EXPECT_LT(firstKept, kOld) << "every old picture went";
  EXPECT_GT(firstKept, kOld / 2) << "too few went";
}

TEST_F(ThumbnailCenterTest, SpecialFilesAnswerAtOnceAndHoldUpNoOtherRequest) {
  // More FIFOs than the center has workers.
  const int count = std::max(8, QThread::idealThreadCount());
  FifoRelease release;
  for (int i = 0; i < count; ++i) {
    const QString fifo = tmp(QStringLiteral("pipe%1.mp4").arg(i));
    ASSERT_TRUE(makeFifo(fifo));
    release.fifos << fifo;
  }
  const QString disc = tmp("disc.iso");
  ASSERT_TRUE(makeFifo(disc));
  release.fifos << disc;
  const QString mp4 = copyTo(testsupport::fixtureMp4(), tmp("good.mp4"));
  ASSERT_FALSE(mp4.isEmpty());

  std::vector<Answer> special;
  RecordingTarget specialTarget(&special);
  RecordingTarget good;
  // No FIFO has a writer until this long after the requests: a request that
  // waited for one, and any request behind it, would wait that long. Then
  // the readers waiting are let go, so that a build that waits ends.
  constexpr int kHeldMs = 10000;
  const qint64 bound = testsupport::stallBound(kHeldMs);
  QTimer letGo;
  letGo.setSingleShot(true);
  QObject::connect(&letGo, &QTimer::timeout, [&] { releaseWaitingReaders(release.fifos); });
  letGo.start(kHeldMs);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < count; ++i) {
    if (i % 2)
      center_.thumbnailWithMediaPath(release.fifos[i], &specialTarget, QSize(240, 135));
    else
      center_.thumbnailWithMediaPath(release.fifos[i], &specialTarget, 0, 1.0);
  }
  center_.thumbnailWithDVDPath(disc + QStringLiteral(":1"), &specialTarget, 2.0, 1, -1);
  center_.thumbnailWithMediaPath(mp4, &good, QSize(240, 135));

  ASSERT_TRUE(testsupport::waitFor([&] { return !good.answers.empty(); }, 2 * kHeldMs))
      << "no answer";
  EXPECT_LT(clock.elapsed(), bound) << "the good file waited";
  EXPECT_FALSE(center_.pickThumbnailWithMediaPath(mp4, -1, -1).isEmpty());
  // Every FIFO request has its one answer, with no picture.
  ASSERT_TRUE(
      testsupport::waitFor([&] { return special.size() >= size_t(count + 1); }, 2 * kHeldMs));
  EXPECT_TRUE(center_.waitUntilIdle(2 * kHeldMs));
  EXPECT_LT(clock.elapsed(), bound) << "a FIFO was waited for";
  EXPECT_EQ(special.size(), size_t(count + 1));
  QStringList answered;
  for (const Answer& a : special) answered << a.path;
  answered.sort();
  QStringList asked = release.fifos.mid(0, count);
  asked << disc + QStringLiteral(":1");
  asked.sort();
  EXPECT_EQ(answered, asked);
  for (const QString& path : asked) EXPECT_TRUE(center_.pickThumbnailWithMediaPath(path, -1, -1).isEmpty());
  EXPECT_EQ(center_.decodeCount(), 1u);
}

TEST_F(ThumbnailCenterTest, DVDTitlePictures) {
  const QString folder = testsupport::fixtureDvdFolder();
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(folder.isEmpty());
  ASSERT_FALSE(iso.isEmpty());
  const QImage reference = ffmpegFrame(folder + "/VIDEO_TS/VTS_01_1.VOB", 2.0, QSize(240, 135));
  ASSERT_FALSE(reference.isNull());
  for (const QString& dvd : {folder, iso}) {
    SCOPED_TRACE(dvd.toStdString());
    const QString title = dvd + QStringLiteral(":1");
    RecordingTarget target;
    center_.thumbnailWithDVDPath(title, &target, 2.0, 1, -1);
    ASSERT_TRUE(center_.waitUntilIdle(30000));
    ASSERT_EQ(target.answers.size(), 1u);
    EXPECT_EQ(target.answers[0].path, title);
    EXPECT_EQ(target.answers[0].time, 2.0);
    EXPECT_EQ(target.answers[0].program, 1);
    EXPECT_TRUE(center_.pickThumbnailWithMediaPath(title, 2.0, 2).isEmpty());
    const QString picked = center_.pickThumbnailWithMediaPath(title, 2.0, 1);
    ASSERT_FALSE(picked.isEmpty());
    const QImage picture(picked);
    // The title's video is marked 16:9 (720 x 480 with wide pixels).
    ASSERT_EQ(picture.size(), QSize(240, 135));
    EXPECT_LT(meanDifference(picture, reference), 6.0);
    // Another title number of the same disc has no picture.
    EXPECT_TRUE(center_.pickThumbnailWithMediaPath(dvd + QStringLiteral(":2"), -1, -1).isEmpty());
  }
  // A title that is not on the disc still answers.
  RecordingTarget missing;
  center_.thumbnailWithDVDPath(folder + QStringLiteral(":7"), &missing, 0, 7, -1);
  ASSERT_TRUE(center_.waitUntilIdle(30000));
  EXPECT_EQ(missing.answers.size(), 1u);
  EXPECT_EQ(center_.decodeCount(), 2u);
}

TEST(MediaDecoderTest, RotationAndPixelShapeAreHonoured) {
  const QString rotated = testsupport::fixtureRotatedMp4();
  ASSERT_FALSE(rotated.isEmpty());
  MediaDecoder decoder;
  ASSERT_TRUE(decoder.open(rotated)) << decoder.errorString().toStdString();
  ASSERT_TRUE(decoder.openVideo());
  EXPECT_FALSE(decoder.hasAudio());
  EXPECT_EQ(decoder.displaySize(), QSize(240, 427));
  const QImage small = decoder.frameAt(0.5, QSize(240, 135));
  EXPECT_EQ(small.size(), QSize(76, 135));
  const QImage large = decoder.frameAt(0.5, QSize(480, 480));
  ASSERT_EQ(large.size(), QSize(270, 480));
  // ffmpeg turns the picture by the same matrix.
  const QImage reference = ffmpegFrame(rotated, 0.5, QSize(270, 480));
  ASSERT_EQ(reference.size(), QSize(270, 480));
  EXPECT_LT(meanDifference(large, reference), 3.0);
  EXPECT_GT(meanDifference(large, reference.mirrored(true, true)), 10.0);
}

TEST(MediaDecoderTest, PicturesAreTheExactFramesForwardAndBack) {
  const QString mp4 = testsupport::fixtureMp4();
  MediaDecoder decoder;
  ASSERT_TRUE(decoder.open(mp4));
  ASSERT_TRUE(decoder.openVideo());
  EXPECT_TRUE(decoder.hasAudio());
  EXPECT_NEAR(decoder.duration(), 2.0, 0.05);
  EXPECT_NEAR(decoder.frameRate(), 25.0, 0.01);
  // Forward within the group of pictures, then back (a seek), then on.
  const QMap<int, QImage> frames = ffmpegFramesByNumber(mp4, {25, 26, 30, 31, 12, 13, 38, 39});
  ASSERT_EQ(frames.size(), 8);
  for (int n : {25, 30, 12, 38}) {
    const double t = n / 25.0;
    SCOPED_TRACE(t);
    double shown = -1;
    const QImage ours = decoder.frameAt(t, QSize(320, 240), &shown);
    ASSERT_EQ(ours.size(), QSize(320, 240));
    EXPECT_NEAR(shown, t, 0.001);
    const QImage exact = frames.value(n);
    const QImage next = frames.value(n + 1);
    EXPECT_LT(meanDifference(ours, exact), 2.0);
    EXPECT_LT(meanDifference(ours, exact) * 2, meanDifference(ours, next));
  }
}

TEST(MediaDecoderTest, KeyFramesFromTheIndex) {
  // 25 fps with a key frame every 10 frames.
  const QString gop = testsupport::ffmpegFixture(
      QStringLiteral("gop10.mp4"), {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(gop.isEmpty());
  MediaDecoder decoder;
  ASSERT_TRUE(decoder.open(gop));
  EXPECT_LT(decoder.keyFrameNear(1.0, 0, 3), 0);  // no video stream chosen yet
  ASSERT_TRUE(decoder.openVideo());
  EXPECT_NEAR(decoder.keyFrameNear(0.3, 0.15, 0.95), 0.4, 0.001);
  EXPECT_NEAR(decoder.keyFrameNear(1.3, 0, 3), 1.2, 0.001);
  EXPECT_LT(decoder.keyFrameNear(0.6, 0.45, 0.75), 0);
  double shown = -1;
  EXPECT_FALSE(decoder.frameAt(1.2, QSize(160, 90), &shown).isNull());
  EXPECT_NEAR(shown, 1.2, 0.001);
}

TEST(MediaDecoderTest, OnlyRegularFilesAreOpened) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("pipe.mp4");
  ASSERT_TRUE(makeFifo(fifo));
  FifoRelease release{{fifo}};
  const QString folder = dir.filePath("folder.mp4");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Also as the disc of a DVD title: a disc is a folder, an image or a drive.
  for (const QString& path : {fifo, folder, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"),
                              fifo + QStringLiteral(":1"), QStringLiteral("/dev/zero:1")}) {
    SCOPED_TRACE(path.toStdString());
    // On a thread of its own: a faulty build waits in open() until the FIFO is set free.
    std::atomic<bool> done{false};
    bool opened = true;
    std::thread worker([&] {
      MediaDecoder decoder;
      decoder.setTimeLimit(5000);
      opened = decoder.open(path);
      done = true;
    });
    const bool quick = testsupport::waitFor([&] { return done.load(); }, 3000);
    if (!quick) releaseWaitingReaders({fifo});
    worker.join();
    EXPECT_TRUE(quick) << "open() waited";
    EXPECT_FALSE(opened);
  }
  // A regular file still opens, also through a link.
  const QString link = dir.filePath("link.mp4");
  ASSERT_TRUE(QFile::link(testsupport::fixtureMp4(), link));
  MediaDecoder decoder;
  ASSERT_TRUE(decoder.open(link)) << decoder.errorString().toStdString();
  ASSERT_TRUE(decoder.openVideo());
  EXPECT_FALSE(decoder.frameAt(1.0, QSize(160, 90)).isNull());
}

TEST(MediaDecoderTest, CancelledAndTimedOutWorkEndsAtOnce) {
  const QString mp4 = testsupport::fixtureMp4();
  std::atomic<bool> cancel{true};
  MediaDecoder decoder;
  decoder.setCancelFlag(&cancel);
  EXPECT_FALSE(decoder.open(mp4));
  cancel = false;
  ASSERT_TRUE(decoder.open(mp4));
  ASSERT_TRUE(decoder.openVideo());
  EXPECT_FALSE(decoder.frameAt(1.0, QSize(240, 135)).isNull());
  cancel = true;
  EXPECT_TRUE(decoder.frameAt(0.2, QSize(240, 135)).isNull());
  cancel = false;
  // A picture past the end is the last one.
  double shown = -1;
  EXPECT_FALSE(decoder.frameAt(60.0, QSize(240, 135), &shown).isNull());
  EXPECT_NEAR(shown, 1.96, 0.05);
}

// A program that ends while pictures are still being written must exit
// cleanly: the workers stop before Qt takes its image plugins down.
TEST(ThumbnailCenterExit, AProgramEndingWhilePicturesAreMadeExitsCleanly) {
  const QString tool = testsupport::binDir() + QStringLiteral("/rurazaredi-testtool");
  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  testsupport::EnvGuard home("HOME");
  testsupport::EnvGuard cache("XDG_CACHE_HOME");
  for (const int ms : {0, 10, 20, 20, 40, 40, 60, 100}) {
    QTemporaryDir fresh;  // an empty picture cache each time
    ASSERT_TRUE(fresh.isValid());
    ::setenv("HOME", QFile::encodeName(fresh.path()).constData(), 1);
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(fresh.filePath("cache")).constData(), 1);
    QByteArray err;
    const int rc = testsupport::runProgram(
        tool, {QStringLiteral("thumbnails-at-exit"), mp4, QStringLiteral("200"), QString::number(ms)},
        nullptr, &err, 60000);
    EXPECT_EQ(rc, 0) << "leaving after " << ms << " ms\n" << err.right(2000).toStdString();
  }
}

}  // namespace
