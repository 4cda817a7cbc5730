#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "ArtworkTestSupport.h"
#include "Paths.h"

using artwork::DownloaderTest;
using artwork::Recorder;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using testsupport::waitFor;

namespace {

mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace

TEST_F(DownloaderTest, CacheFolderIsPrivateToTheUserUnderTheCacheFolder) {
  const QString folder = center().getTempImagePath();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.startsWith(platform::Paths::caches() + "/ZezadavezErevada/"))
      << folder.toStdString();
  EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("Process%1").arg(::getpid()));
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(QFileInfo(folder).absolutePath()), 0700u);
}

TEST_F(DownloaderTest, GeneratedSavePathsAreNewJpegFilesOfTheCache) {
  const QString a = center().generateImageSavePathWithTIFFType();
  const QString b = center().generateImageSavePathWithJPEGType();
  for (const QString& path : {a, b}) {
    EXPECT_TRUE(path.endsWith(".jpg")) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), center().getTempImagePath());
    EXPECT_TRUE(center().isCacheFile(path));
  }
  EXPECT_NE(a, b);
}

TEST_F(DownloaderTest, SavedNameNeverLeavesTheCacheFolder) {
  const QString folder = center().getTempImagePath();
  EXPECT_EQ(center().saveThumbnailToFile("x", "../../escape.jpg"), folder + "/escape.jpg");
  EXPECT_TRUE(center().saveThumbnailToFile(QByteArray(), "a.jpg").isNull());
  EXPECT_TRUE(center().saveThumbnailToFile("x", "..").isNull());
  // A file the cache did not write is never written over.
  ASSERT_TRUE(testsupport::writeFile(folder + "/stranger.jpg", "mine"));
  EXPECT_TRUE(center().saveThumbnailToFile("x", "stranger.jpg").isNull());
  EXPECT_EQ(testsupport::readFile(folder + "/stranger.jpg"), QByteArray("mine"));
  EXPECT_FALSE(center().isCacheFile(folder + "/stranger.jpg"));
}

TEST(MTImageDownloaderCenterNames, ExtensionComesFromTheAddressOnlyWhenItIsAPictureOne) {
  const struct {
    const char* url;
    const char* ext;
  } cases[] = {
      {"http://h/poster.png", "png"},
      {"http://h/cover.JPEG?size=large", "jpeg"},
      {"http://h/noext", "jpg"},
      {"http://h/x.sh", "jpg"},
      {"http://h/a.png/..%2F..%2Fevil", "jpg"},
      {"http://h/..%2F..%2Fx.png%2F..%2Fy", "jpg"},
      {"http://h/dir.png/", "jpg"},
      {"http://h/x.png?name=../../y.sh", "png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MTImageDownloaderCenter::safeImageExtension(c.url), QString(c.ext)) << c.url;
}

TEST_F(DownloaderTest, DownloadIsCachedUnderAnOwnNameWhateverTheAddressSays) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(); });
  const QString url = server.url("/a/..%2F..%2F..%2Fetc%2Fcron.d%2Fjob.sh").toString();
  Recorder r;
  center().addToImageDownloadQueue(url, &r);
  ASSERT_TRUE(waitFor([&] { return r.done(); }));
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.succeeded, 1);
  EXPECT_EQ(r.data, artwork::pictureBytes());
  const QString cached = center().getImageSavePathByDownloadPath(url);
  EXPECT_EQ(QFileInfo(cached).absolutePath(), center().getTempImagePath());
  EXPECT_TRUE(cached.endsWith(".jpg")) << cached.toStdString();
  EXPECT_EQ(testsupport::readFile(cached), artwork::pictureBytes());
}

TEST_F(DownloaderTest, BadAnswersFailCleanlyAndCacheNothing) {
  center().setMaxImageBytes(4096);
  LoopbackHttpServer server([](const HttpRequest& req) {
    HttpResponse r;
    if (req.path == "/html") {
      r.headers.insert("Content-Type", "text/html");
      r.body = "<html>not a picture</html>";
    } else if (req.path == "/huge") {
      r.body = artwork::pictureBytes(Qt::blue, QSize(800, 800), "BMP");  // far above the cap
    } else if (req.path == "/missing") {
      r.status = 404;
      r.reason = "Not Found";
      r.body = artwork::pictureBytes();
    } else if (req.path == "/empty") {
      r.body.clear();
    } else if (req.path == "/drop") {
      r.dropConnection = true;
    }
    return r;
  });
  for (const char* path : {"/html", "/huge", "/missing", "/empty", "/drop"}) {
    SCOPED_TRACE(path);
    const QString url = server.url(path).toString();
    Recorder r;
    center().addToImageDownloadQueue(url, &r);
    ASSERT_TRUE(waitFor([&] { return r.done(); }));
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.succeeded, 0);
    EXPECT_TRUE(center().getImageSavePathByDownloadPath(url).isNull());
  }
}

TEST_F(DownloaderTest, TextThatIsNoAddressFailsAtOnce) {
  LoopbackHttpServer server;
  for (const char* text :
       {"not an address", "ftp://127.0.0.1/x.png", "file:///etc/passwd", "http://"}) {
    SCOPED_TRACE(text);
    Recorder r;
    center().addToImageDownloadQueue(text, &r);
    ASSERT_TRUE(waitFor([&] { return r.done(); }));
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.started, 0);
  }
  Recorder blank;
  center().addToImageDownloadQueue("   ", &blank);
  QTest::qWait(100);
  EXPECT_FALSE(blank.done());
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(DownloaderTest, TimeOutFailsTheDownload) {
  center().setTimeoutInterval(300);
  // The server sits on the picture this long: a download that outlived its
  // time-out would wait for all of it.
  constexpr int kHeldMs = 10000;
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(kHeldMs); });
  Recorder r;
  QElapsedTimer clock;
  clock.start();
  center().addToImageDownloadQueue(server.url("/slow.png").toString(), &r);
  ASSERT_TRUE(waitFor([&] { return r.done(); }, 2 * kHeldMs));
  EXPECT_EQ(r.failed, 1);
  EXPECT_LT(clock.elapsed(), testsupport::stallBound(kHeldMs));
}

TEST_F(DownloaderTest, OneDownloadPerAddressForEveryoneWaiting) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(300); });
  const QString url = server.url("/shared.png").toString();
  Recorder a, b;
  center().addToImageDownloadQueue(url, &a);
  center().addToImageDownloadQueue(url, &b);
  ASSERT_TRUE(waitFor([&] { return a.done() && b.done(); }));
  EXPECT_EQ(a.succeeded, 1);
  EXPECT_EQ(b.succeeded, 1);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(DownloaderTest, ParallelDownloadsStayWithinTheLimit) {
  constexpr int kDelay = 400;
  for (int limit : {2, 3}) {
    SCOPED_TRACE(limit);
    center().setMaxConcurrentDownloads(limit);
    QMutex lock;
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    LoopbackHttpServer server([&](const HttpRequest&) {
      QMutexLocker l(&lock);
      arrivals.push_back(clock.elapsed());
      return artwork::pictureAnswer(kDelay);
    });
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (int i = 0; i < 7; ++i) {
      recorders.push_back(std::make_unique<Recorder>());
      center().addToImageDownloadQueue(server.url(QStringLiteral("/p%1.png").arg(i)).toString(),
                                       recorders.back().get());
    }
    ASSERT_TRUE(waitFor([&] {
      return std::all_of(recorders.begin(), recorders.end(), [](auto& r) { return r->done(); });
    }));
    for (auto& r : recorders) EXPECT_EQ(r->succeeded, 1);
    // Each request is open at the server from its arrival until its delayed
    // answer; count the most that were open at once.
    QMutexLocker l(&lock);
    ASSERT_EQ(arrivals.size(), 7u);
    int most = 0;
    for (qint64 t : arrivals) {
      const int open = int(std::count_if(arrivals.begin(), arrivals.end(),
                                         [t](qint64 s) { return s <= t && t < s + kDelay - 50; }));
      most = std::max(most, open);
    }
    // Never above the limit, and more than one at a time (the downloads do
    // run side by side).
    EXPECT_LE(most, limit);
    EXPECT_GT(most, 1);
  }
}

TEST_F(DownloaderTest, DefaultLimitIsTheNumberOfProcessors) {
  center().setMaxConcurrentDownloads(0);
  EXPECT_EQ(center().maxConcurrentDownloads(), std::max(1, QThread::idealThreadCount()));
  EXPECT_EQ(center().timeoutInterval(), 60000);
}

TEST_F(DownloaderTest, RequestsWaitInOrderAndCancelDropsOnlyPendingOnes) {
  center().setMaxConcurrentDownloads(1);
  QMutex lock;
  QStringList order;
  LoopbackHttpServer server([&](const HttpRequest& req) {
    QMutexLocker l(&lock);
    order << QString::fromLatin1(req.path);
    return artwork::pictureAnswer(150);
  });
  Recorder r[4];
  for (int i = 0; i < 4; ++i)
    center().addToImageDownloadQueue(server.url(QStringLiteral("/o%1.png").arg(i)).toString(),
                                     &r[i]);
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(center().pendingRequests().size(), 3);
  center().cancelImageDownloadPath(server.url("/o2.png").toString());
  EXPECT_FALSE(center().pendingRequests().contains(server.url("/o2.png").toString()));
  ASSERT_TRUE(waitFor([&] { return r[0].done() && r[1].done() && r[2].done() && r[3].done(); }));
  QMutexLocker l(&lock);
  EXPECT_EQ(order, (QStringList{"/o0.png", "/o1.png", "/o2.png", "/o3.png"}));
}

TEST_F(DownloaderTest, DelegateGoneBeforeTheAnswerHearsNothing) {
  LoopbackHttpServer server([](const HttpRequest&) { return artwork::pictureAnswer(300); });
  const QString url = server.url("/gone.png").toString();
  Recorder stays;
  auto gone = std::make_unique<Recorder>();
  center().addToImageDownloadQueue(url, gone.get());
  center().addToImageDownloadQueue(url, &stays);
  ASSERT_TRUE(server.waitForRequests(1));
  gone.reset();  // detaches itself
  ASSERT_TRUE(waitFor([&] { return stays.done(); }));
  EXPECT_EQ(stays.succeeded, 1);
  EXPECT_EQ(center().activeDownloadCount(), 0);
}

// The table of cached files is written where downloads end and read on the
// main thread; both at once must be safe.
TEST_F(DownloaderTest, CachedFileTableTakesWritersAndReadersAtOnce) {
  center().clearImageLocalPaths();
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  constexpr int kThreads = 4, kEach = 4000;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        const QString url = QStringLiteral("http://h/%1/%2.png").arg(t).arg(i);
        center().recordImageLocalPath(url, url + ".local");
      }
    });
  }
  go = true;
  for (int i = 0; i < kEach * 2; ++i) {
    const QString url = QStringLiteral("http://h/0/%1.png").arg(i % kEach);
    const QString found = center().getImageSavePathByDownloadPath(url);
    // EXPECT, not ASSERT: the writers must still be joined below.
    if (!found.isEmpty()) {
      EXPECT_EQ(found, url + ".local");
    }
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; i += 997) {
      const QString url = QStringLiteral("http://h/%1/%2.png").arg(t).arg(i);
      EXPECT_EQ(center().getImageSavePathByDownloadPath(url), url + ".local");
    }
  center().clearImageLocalPaths();
}
