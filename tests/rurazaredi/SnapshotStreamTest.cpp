/*
 * Checks that small pictures for a timeline are made in the background: a request answers null at
 * first, a notice follows on the main thread, and asking again gives the picture. The manager
 * hands out one stream per media item and fits the asked size to the item's shape. Tests count the
 * notices through the fixture and compare pictures by their mean colour difference. Later tests
 * watch streams through weak pointers and count the process's threads, to show that streams and
 * their threads end when the last user lets go.
 */
#include "IM_SnapshotStreamMgr.h"

#include "MainThread.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Width and height of 0 stand for an unknown size, which one test below uses. The length is in
// seconds, while the streams are asked in milliseconds.
IM_MediaItemPtr itemFor(const QString& path, int width, int height, double length) {
  auto item = std::make_shared<IM_MediaItem>();
  item->setMediaPath(path);
  item->mediaInfo()->nWidth = width;
  item->mediaInfo()->nHeight = height;
  item->mediaInfo()->dFrameRate = 25;
  item->setLength(length);
  return item;
}

double meanDifference(const QImage& a, const QImage& b) {
  // 255 is the largest difference possible, so a null picture or one of another size fails a check
  // for likeness. It would pass a check for difference, so tests assert first that pictures are
  // not null.
  if (a.size() != b.size() || a.isNull()) return 255;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  // The sum covers three colours per pixel. If only red differs, by 30 everywhere, the result is
  // 10.
  return sum / (3.0 * x.width() * x.height());
}

class SnapshotStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, kThumbnailDataChangedNotification, [this](const platform::Notification& n) {
          EXPECT_TRUE(platform::MainThread::isMainThread());
          // The notice does not say which stream it is about, so the fixture can only count
          // notices and then ask its stream again.
          EXPECT_FALSE(n.object.isValid());
          ++posted_;
        });
  }
  // The handler captures the fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(token_); }

  // Asks like the timeline does: first without, then with starting the
  // stream's thread, and waits for the notice.
  QImage waitForPicture(IM_SnapshotStream& stream, qint64 timeMs, qint64 rangeMs) {
    QImage image = stream.thumbnailAtTime(timeMs, rangeMs, false);
    if (!image.isNull()) return image;
    // The count is taken before the request that starts the work, so a notice that comes quickly
    // is still seen as new.
    const int before = posted_;
    EXPECT_TRUE(stream.thumbnailAtTime(timeMs, rangeMs, true).isNull());
    EXPECT_TRUE(testsupport::waitFor([&] { return posted_ > before; }, 20000));
    return stream.thumbnailAtTime(timeMs, rangeMs, false);
  }

  quint64 token_ = 0;
  int posted_ = 0;
};

TEST_F(SnapshotStreamTest, NullThenNoticeThenPicturesOfTheirOwnTimes) {
  IM_SnapshotStreamMgr& manager = IM_SnapshotStreamMgr::commonSnapshotStreamMgr();
  auto item = itemFor(testsupport::fixtureMp4(), 320, 240, 2.0);
  QSize size(79, 49);
  auto stream = manager.snapshotStreamOfMediaItem(item, &size);
  ASSERT_TRUE(stream);
  EXPECT_EQ(size, QSize(65, 49));  // the item's 4:3, at the asked height
  EXPECT_EQ(stream->thumbSize(), size);
  QSize again(79, 49);
  EXPECT_EQ(manager.snapshotStreamOfMediaItem(item, &again), stream);  // one stream per item

  EXPECT_TRUE(stream->thumbnailAtTime(0, 2000, false).isNull());
  EXPECT_EQ(posted_, 0);
  const QImage first = waitForPicture(*stream, 0, 2000);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), size);
  const QImage second = waitForPicture(*stream, 1000, 2000);
  ASSERT_FALSE(second.isNull());
  EXPECT_GT(meanDifference(first, second), 4.0);
  // Back to an earlier time: a fresh seek gives the same picture as before.
  const QImage third = waitForPicture(*stream, 400, 2000);
  const QImage firstAgain = stream->thumbnailAtTime(0, 2000, false);
  EXPECT_LT(meanDifference(first, firstAgain), 0.01);
  EXPECT_GT(meanDifference(third, first), 2.0);
  EXPECT_GT(meanDifference(third, second), 2.0);

  // A time within a frame of a made picture uses it; a farther one does not.
  EXPECT_FALSE(stream->thumbnailAtTime(1010, 2000, false).isNull());
  // At 25 frames a second a frame lasts 40 ms. 1010 is 10 ms from the picture made for 1000, but
  // 1200 is five frames away from it.
  EXPECT_TRUE(stream->thumbnailAtTime(1200, 2000, false).isNull());
  // Nothing is made without being asked to.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_TRUE(stream->thumbnailAtTime(1200, 2000, false).isNull());

  // The manager and this test each hold the stream. Both must let go before the next request, or
  // the old pictures could still be there.
  manager.UninitThumbDecodeOfMediaItem(item);
  stream.reset();
  auto fresh = manager.snapshotStreamOfMediaItem(item, &size);
  EXPECT_TRUE(fresh->thumbnailAtTime(0, 2000, false).isNull());
  manager.UninitThumbDecodeOfMediaItem(item);
}

TEST_F(SnapshotStreamTest, AnUnreadableSourceAnswersAPlaceholderInsteadOfWaitingForever) {
  QTemporaryDir dir;
  const QString broken = dir.filePath("broken.mov");
  ASSERT_TRUE(testsupport::writeFile(broken, QByteArray(2048, 'x')));
  auto item = itemFor(broken, 1280, 720, 10.0);
  QSize size(79, 49);
  auto stream = IM_SnapshotStreamMgr::commonSnapshotStreamMgr().snapshotStreamOfMediaItem(item, &size);
  // The item is 16:9, so a height of 49 gives a width of 87.1, kept as 87.
  EXPECT_EQ(size, QSize(87, 49));
  // The helper waits for a notice, so a failed decode has to be announced like a finished picture.
  // Without that, the timeline would keep waiting.
  const QImage image = waitForPicture(*stream, 3000, 10000);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), size);
  IM_SnapshotStreamMgr::commonSnapshotStreamMgr().UninitThumbDecodeOfMediaItem(item);
}

// Threads of this process.
int threadCount() {
  // Linux lists the number in this file on a line that starts with "Threads:", which is 8
  // characters long. If the line is not found the answer is -1, and the caller's check for more
  // than 0 fails.
  for (const QByteArray& line : testsupport::readFile(QStringLiteral("/proc/self/status")).split('\n'))
    if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
  return -1;
}

TEST_F(SnapshotStreamTest, StreamsEndWhileDecodingAndWithTheirItems) {
  // A manager of its own keeps streams left in the shared one out of these checks.
  IM_SnapshotStreamMgr manager;
  const int threadsBefore = threadCount();
  ASSERT_GT(threadsBefore, 0);
  auto busyStream = [&manager](const IM_MediaItemPtr& item) {
    QSize size(79, 49);
    auto stream = manager.snapshotStreamOfMediaItem(item, &size);
    EXPECT_EQ(size, QSize(87, 49));
    // Ten pictures are asked for, from 0 to 2700 ms, and none is waited for, so the stream still
    // has work when it is let go.
    for (qint64 t = 0; t < 3000; t += 300) stream->thumbnailAtTime(t, 3000, true);
    return stream;
  };

  // Let go while decoding: the stream ends with its last user.
  {
    auto item = itemFor(testsupport::fixtureMkv(), 640, 360, 3.0);
    auto stream = busyStream(item);
    // A weak pointer shows whether the stream still exists without keeping it alive.
    std::weak_ptr<IM_SnapshotStream> watch = stream;
    manager.UninitThumbDecodeOfMediaItem(item);
    EXPECT_FALSE(watch.expired());  // still used here
    stream.reset();
    EXPECT_TRUE(watch.expired()) << "the manager kept a freed stream";
  }

  // Items that go away with their streams busy: the manager's next call
  // lets go of their streams.
  std::vector<std::weak_ptr<IM_SnapshotStream>> orphans;
  {
    // The items live only in this block. The manager's hold on their streams must not keep the
    // items themselves alive, or the later cleanup could not notice that they are gone.
    std::vector<IM_MediaItemPtr> items;
    for (int i = 0; i < 2; ++i) {
      items.push_back(itemFor(testsupport::fixtureMkv(), 640, 360, 3.0));
      orphans.push_back(busyStream(items.back()));
    }
  }
  for (const auto& orphan : orphans) EXPECT_FALSE(orphan.expired()) << "kept until the next call";
  QSize size;
  auto item = itemFor(testsupport::fixtureMp4(), 0, 0, 2.0);
  auto stream = manager.snapshotStreamOfMediaItem(item, &size);
  EXPECT_EQ(size, QSize(79, 49));  // neither size nor shape known: the usual size
  for (const auto& orphan : orphans) EXPECT_TRUE(orphan.expired()) << "a stream outlived its item";

  // No thread of theirs is left running.
  stream.reset();
  manager.UninitThumbDecodeOfMediaItem(item);
  // Threads may need a moment to disappear from the count, hence the wait. Fewer than before is
  // fine too, as an unrelated thread may have ended.
  EXPECT_TRUE(testsupport::waitFor([&] { return threadCount() <= threadsBefore; }, 5000))
      << threadCount() << " threads, " << threadsBefore << " before";
}

}  // namespace

TEST_F(SnapshotStreamTest, PrepareOpensTheDecoderAheadWithoutMakingPictures) {
  IM_SnapshotStreamMgr manager;
  const int threadsBefore = threadCount();
  auto item = itemFor(testsupport::fixtureMp4(), 320, 240, 2.0);
  QSize size(79, 49);
  auto stream = manager.snapshotStreamOfMediaItem(item, &size);
  ASSERT_TRUE(stream);
  stream->prepare();
  stream->prepare();  // once is enough
  // The count is read right after the calls, so prepare() itself starts the thread, and the second
  // call must not add another.
  EXPECT_EQ(threadCount(), threadsBefore + 1);  // the stream's thread opens the file
  // The condition is never true, so the full 300 ms pass and a wrong notice has time to arrive.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(posted_, 0);  // opened only: nothing made, nothing announced
  EXPECT_TRUE(stream->thumbnailAtTime(0, 2000, false).isNull());
  const QImage first = waitForPicture(*stream, 0, 2000);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), size);
  manager.UninitThumbDecodeOfMediaItem(item);
  stream.reset();
  EXPECT_TRUE(testsupport::waitFor([&] { return threadCount() == threadsBefore; }, 5000));
}
