#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <thread>

#include "BurnhollowConstants.h"
#include "BurnhollowTestSupport.h"
#include "MediaDVDCommon.h"
#include "MediaFixtures.h"
#include "MediaISOMaker.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

using burnhollowtest::writeScript;

namespace {

const QString kAwkward = QStringLiteral("a \"$(x)\" & \u00fc");

// What the maker reported, from whichever thread.
class Delegate : public MediaISOMakeDelegate {
 public:
  void makeDidProgress(MediaISOMaker*, float percent) override {
    std::lock_guard lock(mutex);
    progress.push_back(percent);
  }
  void makeDidFinish(MediaISOMaker*, const std::optional<BurnhollowError>& error) override {
    std::lock_guard lock(mutex);
    finishes.push_back(error);
    finishThread = std::this_thread::get_id();
  }
  size_t finishCount() {
    std::lock_guard lock(mutex);
    return finishes.size();
  }
  std::mutex mutex;
  std::vector<float> progress;
  std::vector<std::optional<BurnhollowError>> finishes;
  std::thread::id finishThread;
};

// Runs the maker to its end.
std::optional<BurnhollowError> makeISO(MediaISOMaker& maker, Delegate& delegate, const QString& src,
                                       const QString& dest, const QString& name,
                                       const QString& volume) {
  maker.makeDVDToISO(src, dest, name, volume);
  EXPECT_TRUE(maker.waitUntilDone(60000));
  EXPECT_EQ(delegate.finishCount(), 1u);
  return delegate.finishes.empty() ? std::nullopt : delegate.finishes.back();
}

}  // namespace

TEST(MediaISOMaker, ArgumentsAreTheToolsExactly) {
  struct Case {
    QString src, dest, name, volume;
    QStringList expected;
  };
  const Case cases[] = {
      {"/s/F",
       "/d/D",
       "N.iso",
       "V",
       {"-volid", "V", "-dvd-video", "-output", "/d/D/N.iso", "/s/F"}},
      {"/s/my dvd",
       "/d/out dir/",
       "my disc.iso",
       "MY DISC",
       {"-volid", "MY DISC", "-dvd-video", "-output", "/d/out dir/my disc.iso", "/s/my dvd"}},
      {"/s/F", "/d", "", "", {"-volid", "NO Name", "-dvd-video", "-output", "/d/NO Name", "/s/F"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MediaISOMaker::argumentsFor(c.src, c.dest, c.name, c.volume), c.expected);
  // A folder of links is read through them.
  EXPECT_EQ(
      MediaISOMaker::argumentsFor("/s/F", "/d/D", "N.iso", "V", true),
      (QStringList{"-volid", "V", "-dvd-video", "-output", "/d/D/N.iso", "-follow-links", "/s/F"}));

  // Each reaches the tool as one argument, shell syntax and all.
  const QString args = testsupport::homeDir() + QStringLiteral("/args");
  const QString tool =
      writeScript(QStringLiteral("tool"), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                              QFile::encodeName(args) + "\"\nexit 163\n");
  Delegate delegate;
  MediaISOMaker maker(&delegate);
  maker.setMkisoPath(tool);
  const QString dest = testsupport::homeDir() + QLatin1Char('/') + kAwkward;
  EXPECT_FALSE(
      makeISO(maker, delegate, kAwkward, dest, kAwkward + QStringLiteral(".iso"), kAwkward));
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(args)),
            MediaISOMaker::argumentsFor(kAwkward, dest, kAwkward + QStringLiteral(".iso"), kAwkward)
                    .join(QLatin1Char('\n')) +
                QLatin1Char('\n'));
}

TEST(MediaISOMaker, ProgressInAChunk) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {" 99.87% done, estimate finish Sat Dec 12 23:30:01 2026\n", 99.87f},
      {"  5.12% done, estimate finish Sat\n 10.24% done, estimate finish Sat\n", 5.12f},
      {"Using VIDEO000.IFO;1\n 50.00% done, estimate finish Sat\n", std::nullopt},
      {"  0.00% done, estimate finish Sat\n", std::nullopt},
      {"100% done, estimate finish Sat\n", 100.0f},
      {"101.5% done, estimate finish Sat\n", std::nullopt},
      {"Total extents written\n", std::nullopt},
  };
  for (const auto& [chunk, expected] : cases) {
    const std::optional<float> p = MediaISOMaker::progressInChunk(chunk);
    ASSERT_EQ(p.has_value(), expected.has_value()) << chunk;
    if (p) {
      EXPECT_FLOAT_EQ(*p, *expected) << chunk;
    }
  }
}

// Only 163 after a normal exit is success; every other end is a failure
// with the tool's error output, and an image the run began is removed.
TEST(MediaISOMaker, ExitStatusDecidesTheResult) {
  struct Case {
    const char* body;
    std::optional<int> code;  // none: success
    QVariant info;
    std::vector<float> progress;
  };
  const Case cases[] = {
      {"exit 0\n", 0, QVariant(), {}},
      {"printf 'boom\\n' >&2; exit 3\n", 3, QStringLiteral("boom\n"), {}},
      {"printf '\\377\\376' >&2; exit 1\n", 1, QByteArray("\xff\xfe"), {}},
      {"kill -TERM $$\n", 15, QVariant(), {}},
      {"printf ' 12.50%% done, estimate finish Sat\\n' >&2; sleep 0.3\n"
       "printf ' 99.87%% done, estimate finish Sat\\n' >&2; sleep 0.3; exit 163\n",
       std::nullopt,
       QVariant(),
       {12.5f, 99.87f}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Like genisoimage, the tool makes the image first.
    const QString tool =
        writeScript(QStringLiteral("tool%1").arg(n), QByteArray(": > \"$5\"\n") + c.body);
    const QString dest = testsupport::homeDir() + QStringLiteral("/out%1").arg(n++);
    QDir().mkpath(dest);
    Delegate delegate;
    MediaISOMaker maker(&delegate);
    maker.setMkisoPath(tool);
    const auto error = makeISO(maker, delegate, QStringLiteral("/src"), dest,
                               QStringLiteral("x.iso"), QStringLiteral("X"));
    EXPECT_NE(delegate.finishThread, std::this_thread::get_id());
    EXPECT_EQ(delegate.progress, c.progress);
    EXPECT_EQ(error.has_value(), c.code.has_value());
    EXPECT_EQ(QFileInfo::exists(dest + QStringLiteral("/x.iso")), !c.code.has_value());
    if (!error || !c.code) continue;
    EXPECT_EQ(error->domain, QStringLiteral("mkisofs"));
    EXPECT_EQ(error->code, *c.code);
    EXPECT_EQ(error->userInfo.value(ISOMakeErrorKey), c.info);
    EXPECT_EQ(error->userInfo.isEmpty(), !c.info.isValid());
  }
}

TEST(MediaISOMaker, EmptyFoldersAreRefusedAtOnce) {
  for (const auto& [src, dest] :
       {std::pair{QString(), QStringLiteral("/d")}, std::pair{QStringLiteral("/s"), QString()}}) {
    Delegate delegate;
    MediaISOMaker maker(&delegate);
    maker.makeDVDToISO(src, dest, QStringLiteral("x.iso"), QStringLiteral("X"));
    ASSERT_EQ(delegate.finishCount(), 1u);  // already, on this thread
    EXPECT_EQ(delegate.finishThread, std::this_thread::get_id());
    const auto& error = delegate.finishes.front();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, QStringLiteral("MediaISOMaker"));
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->userInfo.value(ISOMakeErrorKey).toString(), QStringLiteral("Invid param"));
    EXPECT_FALSE(maker.isRunning());
  }
}

// Our mkisofs over the real genisoimage: an image lsdvd reads, or a failure
// that leaves nothing behind.
TEST(MediaISOMaker, MakesARealImage) {
  const QString dvd = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  ASSERT_FALSE(MediaDVDCommon::bundleResourcePath(QStringLiteral("mkisofs")).isEmpty());
  const QString dest = testsupport::homeDir() + QLatin1Char('/') + kAwkward;
  QDir().mkpath(dest);
  {
    Delegate delegate;
    MediaISOMaker maker(&delegate);
    const auto error = makeISO(maker, delegate, dvd, dest, kAwkward + QStringLiteral(".iso"),
                               QStringLiteral("MY_DVD"));
    EXPECT_FALSE(error) << (error ? error->userInfo.value(ISOMakeErrorKey).toString().toStdString()
                                  : std::string());
    QByteArray out;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("lsdvd"),
                                      {dest + QLatin1Char('/') + kAwkward + QStringLiteral(".iso")},
                                      &out),
              0);
    EXPECT_TRUE(out.contains("Disc Title: MY_DVD")) << out.constData();
    EXPECT_TRUE(out.contains("Title: 01, Length: 00:00:04")) << out.constData();
  }
  {
    // A folder with no VIDEO_TS is no DVD.
    const QString notDvd = testsupport::homeDir() + QStringLiteral("/not a dvd");
    testsupport::writeFile(notDvd + QStringLiteral("/notes.txt"), "hello");
    Delegate delegate;
    MediaISOMaker maker(&delegate);
    const auto error =
        makeISO(maker, delegate, notDvd, dest, QStringLiteral("broken.iso"), QStringLiteral("X"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, QStringLiteral("mkisofs"));
    EXPECT_NE(error->code, 163);
    EXPECT_FALSE(error->userInfo.value(ISOMakeErrorKey).toString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/broken.iso")));
  }
}

// Cancelling mid-run ends the tool and its genisoimage, reads their output
// to the end and reports the run's end once.
TEST(MediaISOMaker, CancelMidRunReportsOnce) {
  const QString pidFile = testsupport::homeDir() + QStringLiteral("/geniso.pid");
  const QString geniso =
      writeScript(QStringLiteral("slow-genisoimage"),
                  "echo $$ > \"" + QFile::encodeName(pidFile) +
                      "\"\nprintf ' 10.00%% done, estimate finish Sat\\n' >&2\nexec sleep 30\n");
  testsupport::EnvGuard guard("RAZODEV_GENISOIMAGE");
  ::setenv("RAZODEV_GENISOIMAGE", QFile::encodeName(geniso).constData(), 1);
  const QString dest = testsupport::homeDir() + QStringLiteral("/cancel-out");
  QDir().mkpath(dest);
  Delegate delegate;
  MediaISOMaker maker(&delegate);
  maker.makeDVDToISO(testsupport::homeDir(), dest, QStringLiteral("x.iso"), QStringLiteral("X"));
  ASSERT_TRUE(testsupport::waitFor([&] {
    std::lock_guard lock(delegate.mutex);
    return !delegate.progress.empty();
  }));
  const qint64 pid = testsupport::readFile(pidFile).trimmed().toLongLong();
  ASSERT_GT(pid, 0);
  // genisoimage, held while it is seen under this process's mkisofs: once it
  // has ended and been reaped, its number may go to any process.
  const QByteArray self = QByteArray::number(::getpid());
  const testsupport::ProcessHandle genisoimage(pid, [&](qint64 p) {
    const QByteArray tool = testsupport::procStatField(p, 4);
    return testsupport::procStatField(tool.toLongLong(), 2) == "mkisofs" &&
           testsupport::procStatField(tool.toLongLong(), 4) == self;
  });
  ASSERT_TRUE(genisoimage.isValid()) << pid << " is not the genisoimage of this process's mkisofs";
  maker.cancel();
  maker.cancel();
  ASSERT_TRUE(maker.waitUntilDone(10000));
  testsupport::waitFor([] { return false; }, 200);
  ASSERT_EQ(delegate.finishCount(), 1u);
  ASSERT_TRUE(delegate.finishes.front());
  EXPECT_EQ(delegate.finishes.front()->domain, QStringLiteral("mkisofs"));
  EXPECT_TRUE(genisoimage.hasEnded(10000)) << "genisoimage " << pid << " outlived the cancel";
  EXPECT_TRUE(burnhollowtest::processesWith(QFile::encodeName(dest)).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/x.iso")));
}

// What a tool reads through (the DVD's open files) is held while the tool
// runs, however long, and let go as it ends; with no run under way it is let
// go at once.
TEST(MediaISOMaker, HoldsWhatTheToolReadsThroughUntilItEnds) {
  const QString go = testsupport::homeDir() + QStringLiteral("/hold-go");
  const QString tool =
      writeScript(QStringLiteral("waiting-tool"), "while [ ! -e \"" + QFile::encodeName(go) +
                                                      "\" ]; do sleep 0.05; done\nexit 163\n");
  const QString dest = testsupport::homeDir() + QStringLiteral("/hold-out");
  QDir().mkpath(dest);
  Delegate delegate;
  MediaISOMaker maker(&delegate);
  maker.setMkisoPath(tool);
  auto heldBy = [&maker](int value) {
    auto held = std::make_shared<int>(value);
    maker.holdUntilDone(held);
    return std::weak_ptr<int>(held);
  };
  EXPECT_TRUE(heldBy(1).expired()) << "held though no run was under way";
  maker.makeDVDToISO(testsupport::homeDir(), dest, QStringLiteral("x.iso"), QStringLiteral("X"));
  const std::weak_ptr<int> during = heldBy(2);
  ASSERT_TRUE(maker.isRunning());  // the tool waits for its go
  EXPECT_FALSE(during.expired()) << "let go while the tool still runs";
  testsupport::writeFile(go, "");
  ASSERT_TRUE(maker.waitUntilDone(60000));
  EXPECT_TRUE(testsupport::waitFor([&] { return during.expired(); }, 10000))
      << "still held after the tool ended";
  EXPECT_EQ(delegate.finishCount(), 1u);
}

// The mkisofs program alone: genisoimage's arguments and exit statuses.
TEST(MkisofsTool, MapsGenisoimagesStatus) {
  const QString mkisofs = MediaDVDCommon::bundleResourcePath(QStringLiteral("mkisofs"));
  ASSERT_TRUE(mkisofs.endsWith(QStringLiteral("/lib/razodev/mkisofs"))) << mkisofs.toStdString();
  const QString args = testsupport::homeDir() + QStringLiteral("/geniso-args");
  const std::pair<const char*, int> cases[] = {
      {"exit 0", 163}, {"exit 163", 1}, {"exit 2", 2}, {"kill -KILL $$", 128 + 9}};
  testsupport::EnvGuard guard("RAZODEV_GENISOIMAGE");
  int n = 0;
  for (const auto& [body, expected] : cases) {
    const QString geniso =
        writeScript(QStringLiteral("geniso%1").arg(n++),
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                        QFile::encodeName(args) + "\"\necho to-stderr >&2\n" + body + "\n");
    ::setenv("RAZODEV_GENISOIMAGE", QFile::encodeName(geniso).constData(), 1);
    QByteArray err;
    EXPECT_EQ(testsupport::runProgram(mkisofs, {QStringLiteral("-volid"), kAwkward}, nullptr, &err),
              expected)
        << body;
    EXPECT_EQ(err, "to-stderr\n");
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(args)),
              QStringLiteral("-input-charset\nUTF-8\n-volid\n") + kAwkward + QLatin1Char('\n'));
  }
}
