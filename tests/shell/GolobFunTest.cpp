/*
 * Checks the GolobFun helpers: texts for sizes, speeds and times, file names, decoding, colours,
 * the settings in custom.plist, the failed-download list and the lookup of the address behind a
 * link. A failed download travels from the engine's log file through recordDowbloadFailedLog into
 * a list in memory and a property list on disk, so those tests compare both. That list is
 * process-wide state, which is why FailedLogTest resets file and memory together around each test.
 * The link tests use a loopback server and receive their result through a callback on another
 * thread.
 */
#include "GolobFun.h"
#include "LoopbackHttpServer.h"
#include "Paths.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using platform::PropertyList;

// Readable failure messages for texts.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::EnvGuard;

namespace {


// Decodes as UTF-8, which the accented and typographic characters in the tables below need.
QString Q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// --- Texts and numbers -----------------------------------------------------------

TEST(GolobFun, SizesUseDecimalUnits) {
  // A unit is left only when its value exceeds 1000: 1000000 bytes are still "1000.0 KB", while
  // 1500000 become "1.5 MB". Zero and negative sizes share the text "0 MB", and 999 bytes, 0.999
  // KB, round to "1.0 KB".
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {
      {0, "0 MB"},           {-5, "0 MB"},          {999, "1.0 KB"},
      {1000000, "1000.0 KB"}, {1500000, "1.5 MB"},   {1000000000, "1000.0 MB"},
      {2500000000LL, "2.5 GB"}, {1234, "1.2 KB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GolobFun::convertSizeToString(c.bytes), Q(c.text)) << c.bytes;
}

TEST(GolobFun, SpeedsRoundEachStepHalfUp) {
  // Rounding happens at each step, and the next unit is taken only if its rounded value is above
  // 1. 1499 KB would round to 1 MB and stays in KB, while 1999 KB rounds to 2 MB and moves on.
  // 2500000000 bytes become 2500 MB and then 2.5, rounded up to 3 GB.
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {
      {1499000, "1499 KB/S"}, {1999000, "2 MB/S"},  {2500000000LL, "3 GB/S"},
      {-100, "0 KB/S"},       {0, "0 KB/S"},         {499, "0 KB/S"},
      {500, "1 KB/S"},        {1499000000, "1499 MB/S"},
  };
  for (const auto& c : cases) EXPECT_EQ(GolobFun::speed(c.bytes), Q(c.text)) << c.bytes;
}

TEST(GolobFun, DurationsInSecondsMinutesAndHours) {
  // Whole seconds are used below 60, with one decimal from there on. Zero and negative values read
  // as "1 second". The unit is chosen before rounding, so 3599 s, 59.98 minutes, gives "60.0
  // minutes" and not "1.0 hours".
  const struct {
    qint64 seconds;
    const char* text;
  } cases[] = {
      {1, "1 second"},       {0, "1 second"},        {-3, "1 second"},    {2, "2 seconds"},
      {59, "59 seconds"},    {60, "1.0 minutes"},    {90, "1.5 minutes"}, {3599, "60.0 minutes"},
      {3600, "1.0 hours"},   {5400, "1.5 hours"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GolobFun::ConvertTimeToString(c.seconds), Q(c.text)) << c.seconds;
}

TEST(GolobFun, ClockTextsToSeconds) {
  // The rightmost part is the seconds, so "1:30" is 90. An empty part counts as zero but keeps its
  // place: "2::5" is 2 * 3600 + 0 + 5 = 7205.
  const struct {
    const char* text;
    qint64 seconds;
  } cases[] = {
      {"1:02:03", 3723}, {"90", 90}, {"", 0}, {"1:30", 90}, {"00:00:07", 7}, {"2::5", 7205},
  };
  for (const auto& c : cases) EXPECT_EQ(GolobFun::convertStringToTime(Q(c.text)), c.seconds) << c.text;
}

TEST(GolobFun, ResolutionIsTheNearestStandardHeight) {
  // The number after '*' decides, and a tie goes to the lower height: 1260 lies midway between
  // 1080 and 1440 and gives 1080, while 1261 gives 1440. Zero takes part as a height too, so 120
  // gives 0 and 121 gives 240. Text without a '*' also gives 0, and heights beyond the top end at
  // 2160.
  const struct {
    const char* text;
    int height;
  } cases[] = {
      {"640*300", 240},   {"1280*900", 720},  {"1920*1080", 1080}, {"3840*5000", 2160},
      {"720", 0},         {"", 0},            {"1*120", 0},        {"1*121", 240},
      {"1*1260", 1080},   {"1*1261", 1440},   {"854*480", 480},
  };
  for (const auto& c : cases) EXPECT_EQ(GolobFun::covertStringToResolution(Q(c.text)), c.height) << c.text;
}

TEST(GolobFun, TimeGetTimeIsAMonotonicMillisecondClock) {
  QElapsedTimer timer;
  timer.start();
  const quint64 a = GolobFun::timeGetTime();
  QThread::msleep(120);
  const quint64 b = GolobFun::timeGetTime();
  const qint64 elapsed = timer.elapsed();
  // Must hold before the subtraction below: the values are unsigned, and a smaller b would wrap
  // round to a huge difference.
  ASSERT_GE(b, a);
  // The ten milliseconds of slack allow for readings cut to whole milliseconds.
  EXPECT_GE(b - a, 110u);
  // The timer started before the first read and was read after the second, so it bounds the
  // difference from above.
  EXPECT_LE(qint64(b - a), elapsed + 20);
  // A clock that never goes back, also across many quick reads.
  quint64 last = GolobFun::timeGetTime();
  for (int i = 0; i < 10000; ++i) {
    const quint64 now = GolobFun::timeGetTime();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(GolobFun, ValidFileNameReplacesForbiddenCharactersAndLimitsLength) {
  EXPECT_EQ(GolobFun::validFileName(Q("a*b|c:d\"e<f>g?h\\i/j")), Q("a_b_c_d_e_f_g_h_i_j"));
  EXPECT_EQ(GolobFun::validFileName(Q("plain name.mp4")), Q("plain name.mp4"));
  const QString n254(254, QLatin1Char('x'));
  EXPECT_EQ(GolobFun::validFileName(n254), n254);
  // The cut does not go to the limit itself: 254 characters pass unchanged, but 255 are shortened
  // to 249.
  EXPECT_EQ(GolobFun::validFileName(QString(255, QLatin1Char('x'))), QString(249, QLatin1Char('x')));
  EXPECT_EQ(GolobFun::validFileName(QString(400, QLatin1Char('/'))), QString(249, QLatin1Char('_')));
}

TEST(GolobFun, PercentDecodingByTheFixedList) {
  // The list matches upper-case escapes only, so "%3a" stays as it is. An escaped percent sign may
  // uncover another escape: "%253A" becomes "%3A" and then ":". This has an end, as "%252525" goes
  // through "%2525" to "%25" and is left there. A lone '%' is kept.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"%253A", ":"},
      {"%3a", "%3a"},
      {"a%20b%2Fc%3Fd%3De%26f", "a b/c?d=e&f"},
      {"%22q%22%27s%27%28x%29%2A%21%7E%2B%2C%3B", "\"q\"'s'(x)*!~+,;"},
      {"tab%09end", "tab\tend"},
      {"%252525", "%25"},
      {"100%", "100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(GolobFun::replacePercentString(Q(c.in)), Q(c.out)) << c.in;
}

TEST(GolobFun, HtmlEntitiesFromTheTable) {
  // An unknown entity is kept as written, and a semicolon that comes before the ampersand does not
  // close one. &nbsp; becomes the no-break space U+00A0, not an ordinary space, which matters to
  // code that splits or compares the result.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"&quot;Hi&quot; &#39;you&#39; &apos;all&apos;", "\"Hi\" 'you' 'all'"},
      {"caf&eacute; &copy; 2020 &ndash; x&nbsp;y", "caf\u00e9 \u00a9 2020 \u2013 x\u00a0y"},
      // An escaped entity stays an entity text: it is not decoded twice.
      {"&amp;lt;", "&lt;"},
      {"no entities here", "no entities here"},
      {"a;b & c", "a;b & c"},
      {"&unknown;", "&unknown;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GolobFun::convertHtml(Q(c.in)), Q(c.out)) << c.in;
}

TEST(GolobFun, ColoursFromHexadecimalText) {
  const QColor orange(255, 128, 0);
  // Surrounding white space and one prefix, # or 0x in either case, are removed before the digits
  // are read.
  for (const char* text : {"#FF8000", "0xff8000", "FF8000", "  #ff8000\n", "0XFF8000"})
    EXPECT_EQ(GolobFun::colorWithHexString(Q(text)), orange) << text;
  EXPECT_EQ(GolobFun::colorWithHexString(Q("#0a1B2c")), QColor(10, 27, 44));
  // Exactly six characters must remain after the prefix. Anything else gives white, so a caller
  // cannot tell a bad text from a real white.
  for (const char* text : {"#FFF", "", "12345", "#12345678", "0x123"})
    EXPECT_EQ(GolobFun::colorWithHexString(Q(text)), QColor(Qt::white)) << text;
  EXPECT_EQ(GolobFun::colorWithHexString(Q("#000000")).alphaF(), 1.0);
  // A pair is read as far as its hexadecimal digits go.
  EXPECT_EQ(GolobFun::colorWithHexString(Q("#12345G")), QColor(0x12, 0x34, 0x5));
}

// --- System tests ----------------------------------------------------------------

TEST(GolobFun, SystemVersionTestsHold) {
  EXPECT_TRUE(GolobFun::isOSOfSnowLeopard());
  EXPECT_TRUE(GolobFun::isOSOfLion());
  EXPECT_TRUE(GolobFun::isOSOfMountainLion());
  EXPECT_TRUE(GolobFun::isMavericksOS());
  EXPECT_TRUE(GolobFun::isHighSierraOS());
}

TEST(GolobFun, YouTubeAddresses) {
  // Case is ignored and the scheme may be missing, as in the third address.
  EXPECT_TRUE(GolobFun::isYouTubeURL(Q("https://www.YouTube.com/watch?v=abc")));
  EXPECT_TRUE(GolobFun::isYouTubeURL(Q("HTTPS://YOUTU.BE/abc")));
  EXPECT_TRUE(GolobFun::isYouTubeURL(Q("m.youtube.com/shorts/x")));
  EXPECT_FALSE(GolobFun::isYouTubeURL(Q("https://vimeo.com/123")));
  EXPECT_FALSE(GolobFun::isYouTubeURL(QString()));
}

TEST(GolobFun, VlcIsFoundOnPathOrAsDesktopEntry) {
  // Declared before the variables are changed, so that each guard sees the original value.
  EnvGuard path("PATH"), dataHome("XDG_DATA_HOME"), dataDirs("XDG_DATA_DIRS");
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ::setenv("PATH", QFile::encodeName(root.path() + Q("/bin")).constData(), 1);
  ::setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + Q("/data")).constData(), 1);
  ::setenv("XDG_DATA_DIRS", QFile::encodeName(root.path() + Q("/sys")).constData(), 1);
  // None of the three folders exists yet, so a copy installed on the test machine cannot be found
  // through these variables.
  EXPECT_FALSE(GolobFun::isInstallVLC());

  const QString desktop = root.path() + Q("/sys/applications/org.videolan.VLC.desktop");
  ASSERT_TRUE(testsupport::writeFile(desktop, "[Desktop Entry]\nType=Application\nName=VLC\n"));
  EXPECT_TRUE(GolobFun::isInstallVLC());
  // The entry has to go, or the last check would pass without the program on PATH being looked at.
  QFile::remove(desktop);

  const QString exe = root.path() + Q("/bin/vlc");
  ASSERT_TRUE(testsupport::writeFile(exe, "#!/bin/sh\n"));
  // The execute permission is what makes a file on PATH count as a program.
  QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(GolobFun::isInstallVLC());
}

// --- Resources and files -----------------------------------------------------------

TEST(GolobFun, DefaultImagesComeFromTheBundleAndAreKept) {
  const QImage thumb = GolobFun::defaultThumbnail();
  const QImage icon = GolobFun::defaultWebIcon();
  ASSERT_FALSE(thumb.isNull());
  ASSERT_FALSE(icon.isNull());
  EXPECT_GT(thumb.width(), thumb.height());  // a video-shaped picture
  EXPECT_EQ(icon.width(), icon.height());
  // A cache key identifies the image data, so equal keys show that the second call hands out the
  // kept image instead of decoding the resource again.
  EXPECT_EQ(GolobFun::defaultThumbnail().cacheKey(), thumb.cacheKey());
  EXPECT_EQ(GolobFun::defaultWebIcon().cacheKey(), icon.cacheKey());
}

TEST(GolobFun, CustomPlistLivesInTheUsersConfigurationFolder) {
  const QString path = GolobFun::customPlistPath();
  EXPECT_EQ(path, platform::Paths::preferences() + Q("/Razodev/custom.plist"));
  EXPECT_TRUE(path.startsWith(testsupport::homeDir()));
  // Puts the test on known ground; a value left from before would make the next check fail.
  GolobFun::removeCustomPlist();
  EXPECT_FALSE(GolobFun::infoValueForKey(Q("DownAndConvertOneMode")).isValid());

  // The value comes first and the key second.
  ASSERT_TRUE(GolobFun::setInfoValue(true, Q("DownAndConvertOneMode")));
  ASSERT_TRUE(GolobFun::setInfoValue(Q("text"), Q("Other")));
  EXPECT_EQ(GolobFun::infoValueForKey(Q("DownAndConvertOneMode")), QVariant(true));
  // The file is an ordinary property list.
  const std::optional<QVariant> root = PropertyList::readFile(path);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->toMap().value(Q("DownAndConvertOneMode")), QVariant(true));
  EXPECT_EQ(root->toMap().value(Q("Other")), QVariant(Q("text")));
  // No temporary files are left beside it.
  EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{Q("custom.plist")});

  // Storing an invalid QVariant removes the key and leaves the other settings in place.
  ASSERT_TRUE(GolobFun::setInfoValue(QVariant(), Q("Other")));
  EXPECT_FALSE(GolobFun::infoValueForKey(Q("Other")).isValid());
  EXPECT_EQ(GolobFun::infoValueForKey(Q("DownAndConvertOneMode")), QVariant(true));

  GolobFun::removeCustomPlist();
  EXPECT_FALSE(QFileInfo::exists(path));
  // The value must not survive in memory once the file is gone.
  EXPECT_FALSE(GolobFun::infoValueForKey(Q("DownAndConvertOneMode")).isValid());
}

TEST(GolobFun, UnreadableCustomPlistIsSetAsideAndReplaced) {
  const QString path = GolobFun::customPlistPath();
  ASSERT_TRUE(testsupport::writeFile(path, "this is no property list"));
  // Reading a damaged file yields no value and raises no error.
  EXPECT_FALSE(GolobFun::infoValueForKey(Q("DownAndConvertOneMode")).isValid());
  // The write moves the damaged file to a name ending in ".corrupt" and starts a new one, so the
  // old bytes can still be recovered.
  ASSERT_TRUE(GolobFun::setInfoValue(false, Q("DownAndConvertOneMode")));
  EXPECT_EQ(GolobFun::infoValueForKey(Q("DownAndConvertOneMode")), QVariant(false));
  EXPECT_EQ(testsupport::readFile(path + Q(".corrupt")), QByteArray("this is no property list"));
  GolobFun::removeCustomPlist();
  QFile::remove(path + Q(".corrupt"));
}

// --- Failed-download list ------------------------------------------------------------

namespace {

class FailedLogTest : public ::testing::Test {
 protected:
  // The files go first and the reload follows, which leaves the list in memory empty as well. In
  // the other order the reload would bring back the entries of the previous test.
  void SetUp() override {
    QFile::remove(GolobFun::downloadFailedLogPath());
    QFile::remove(GolobFun::downloadFailedLogPath() + Q(".corrupt"));
    GolobFun::reloadDownloadFailedList();
  }
  void TearDown() override { SetUp(); }

  // Writes the engine's log for a task.
  static void engineLog(const QString& id, const QByteArray& text) {
    ASSERT_TRUE(testsupport::writeFile(
        GolobFun::downloadEngineLogFolder() + QLatin1Char('/') + id + Q("-core.log"), text));
  }

  // An entry without an address appears as an empty string, so the result has as many items as the
  // list.
  static QStringList listedUrls(const QVariantList& list) {
    QStringList out;
    for (const QVariant& v : list) out << v.toMap().value(Q("FailedURL")).toString();
    return out;
  }

  // Reads the disk and bypasses the list in memory. A missing file, an unreadable one and one
  // whose root is no list give the same empty result.
  static QVariantList fileList() {
    const std::optional<QVariant> root = PropertyList::readFile(GolobFun::downloadFailedLogPath());
    return root ? root->toList() : QVariantList{};
  }
};

}  // namespace

TEST_F(FailedLogTest, FilesLieInTheApplicationDataFolders) {
  EXPECT_EQ(GolobFun::downloadFailedLogPath(),
            platform::Paths::applicationSupport() + Q("/Zadovizo/Razodev/DownloadFailedLog.plist"));
  EXPECT_EQ(GolobFun::downloadEngineLogFolder(), platform::Paths::applicationSupport() + Q("/Vevedorud/aLogs"));
}

TEST_F(FailedLogTest, EntryNeedsTheEnginesLog) {
  EXPECT_TRUE(GolobFun::createDowbloadFailedInfo(Q("missing"), Q("https://a/")).isEmpty());
  // The log must be longer than ten characters: ten are refused here, and eleven are accepted
  // below.
  engineLog(Q("short"), "0123456789");  // 10 characters
  EXPECT_TRUE(GolobFun::createDowbloadFailedInfo(Q("short"), Q("https://a/")).isEmpty());
  EXPECT_FALSE(GolobFun::recordDowbloadFailedLog(Q("short"), Q("https://a/")));
  EXPECT_FALSE(GolobFun::recordDowbloadFailedLog(Q("missing"), Q("https://a/")));
  EXPECT_TRUE(GolobFun::downloadFailedList().isEmpty());
  // Null means that nothing is recorded. A list whose entries have no address gives the heading
  // instead, so callers can tell the two apart.
  EXPECT_TRUE(GolobFun::getLastFailedURLS().isNull());

  engineLog(Q("ok"), "01234567890");  // 11 characters
  const QVariantMap entry = GolobFun::createDowbloadFailedInfo(Q("ok"), Q("https://a/"));
  EXPECT_EQ(entry.value(Q("core")).toString(), Q("01234567890"));
  EXPECT_EQ(entry.value(Q("FailedURL")).toString(), Q("https://a/"));
  const QVariantMap noUrl = GolobFun::createDowbloadFailedInfo(Q("ok"), QString());
  // Without an address the key is left out altogether and not stored empty.
  EXPECT_EQ(noUrl.keys(), QStringList{Q("core")});
}

TEST_F(FailedLogTest, KeepsTheSixLatestAndMovesARepeatedAddressToTheEnd) {
  for (int i = 1; i <= 7; ++i) {
    engineLog(Q("t%1").arg(i), QStringLiteral("engine log of task %1").arg(i).toUtf8());
    ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(Q("t%1").arg(i), Q("https://site/%1").arg(i)));
  }
  QStringList expected;
  // The seventh record pushes out the first, which leaves 2 to 7.
  for (int i = 2; i <= 7; ++i) expected << Q("https://site/%1").arg(i);
  EXPECT_EQ(listedUrls(GolobFun::downloadFailedList()), expected);
  EXPECT_EQ(listedUrls(fileList()), expected);

  // The same address again: moved to the end with the new log text; nothing dropped.
  engineLog(Q("again"), "a newer engine log");
  ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(Q("again"), Q("https://site/3")));
  // Mirrors the move: 2, 3, 4, 5, 6, 7 becomes 2, 4, 5, 6, 7, 3. Since the list stays at six, no
  // entry has to be dropped.
  expected.removeAll(Q("https://site/3"));
  expected << Q("https://site/3");
  const QVariantList list = fileList();
  EXPECT_EQ(listedUrls(list), expected);
  EXPECT_EQ(list.last().toMap().value(Q("core")).toString(), Q("a newer engine log"));

  EXPECT_EQ(GolobFun::getLastFailedURLS(), Q("Failed URL:\n") + expected.join(QLatin1Char('\n')));

  // A fresh process reads the same list back.
  GolobFun::reloadDownloadFailedList();
  EXPECT_EQ(listedUrls(GolobFun::downloadFailedList()), expected);
}

TEST_F(FailedLogTest, ListingWithoutAddressesIsTheHeadingAlone) {
  engineLog(Q("n1"), "engine log number one");
  ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(Q("n1"), QString()));
  ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(Q("n1"), QString()));
  // A missing address does not count as a repeated one, so the second record does not replace the
  // first.
  EXPECT_EQ(GolobFun::downloadFailedList().size(), 2);
  EXPECT_EQ(GolobFun::getLastFailedURLS(), Q("Failed URL:"));
}

TEST_F(FailedLogTest, UnreadableFileIsSetAsideInsteadOfBlockingRecords) {
  const QString path = GolobFun::downloadFailedLogPath();
  ASSERT_TRUE(testsupport::writeFile(path, "<plist><array><dict>broken"));
  // Makes GolobFun drop what it holds in memory, so that the next record has to deal with the
  // damaged file.
  GolobFun::reloadDownloadFailedList();
  engineLog(Q("c1"), "engine log after corruption");
  ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(Q("c1"), Q("https://x/1")));
  EXPECT_EQ(listedUrls(fileList()), QStringList{Q("https://x/1")});
  EXPECT_EQ(testsupport::readFile(path + Q(".corrupt")), QByteArray("<plist><array><dict>broken"));

  // A list file whose root is not a list is treated the same way.
  ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{Q("a"), 1}}, PropertyList::Format::Xml));
  GolobFun::reloadDownloadFailedList();
  EXPECT_TRUE(GolobFun::getLastFailedURLS().isNull());
  // The ".corrupt" file from the first half still exists at this point, and the record must land
  // all the same.
  ASSERT_TRUE(GolobFun::recordDowbloadFailedLog(Q("c1"), Q("https://x/2")));
  EXPECT_EQ(listedUrls(fileList()), QStringList{Q("https://x/2")});
}

TEST_F(FailedLogTest, RecordsFromSeveralThreadsAllLand) {
  // The list keeps six entries and each thread has one address, so with six threads none may be
  // dropped. A higher thread count would break the check at the end.
  constexpr int kThreads = 6, kRounds = 25;
  for (int t = 0; t < kThreads; ++t) engineLog(Q("th%1").arg(t), QStringLiteral("engine log of thread %1").arg(t).toUtf8());
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop variable changes while the threads run.
    // Failures are only counted here and checked after the join.
    threads.emplace_back([t, &failures] {
      for (int r = 0; r < kRounds; ++r)
        if (!GolobFun::recordDowbloadFailedLog(Q("th%1").arg(t), Q("https://thread/%1").arg(t)))
          ++failures;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Every thread's address is listed exactly once, in memory and on disk.
  for (const QVariantList& list : {GolobFun::downloadFailedList(), fileList()}) {
    QStringList urls = listedUrls(list);
    // An ASSERT, because a shorter list would make at() in the loop below read out of range.
    ASSERT_EQ(urls.size(), kThreads);
    // The order depends on which thread recorded last. Sorting the texts matches the numeric order
    // as long as the thread numbers have one digit.
    urls.sort();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(urls.at(t), Q("https://thread/%1").arg(t));
  }
}

TEST_F(FailedLogTest, BackgroundRecordingReturnsAtOnceAndLands) {
  engineLog(Q("bg"), "engine log in the background");
  GolobFun::addDowbloadFailedLog(Q("bg"), Q("https://bg/1"));
  // The list in memory and the file are polled separately, as nothing says that both change at the
  // same moment.
  EXPECT_TRUE(testsupport::waitFor(
      [] { return listedUrls(GolobFun::downloadFailedList()) == QStringList{Q("https://bg/1")}; }));
  EXPECT_TRUE(testsupport::waitFor([] { return listedUrls(fileList()) == QStringList{Q("https://bg/1")}; }));
}

// --- Final address behind a link ---------------------------------------------------------

namespace {

// Collects what the resolver's callback delivers. The callback runs on another thread, so the
// mutex guards the fields, and the object has to outlive any callback still to come.
struct BlockResult {
  QMutex mutex;
  QString text;
  bool called = false;
  // Starts as true, so that only a call made on another thread can turn it false.
  bool onMainThread = true;
  int calls = 0;

  // The function captures this object by pointer and does not keep it alive.
  std::function<void(const QString&)> block() {
    return [this](const QString& t) {
      QMutexLocker lock(&mutex);
      text = t;
      called = true;
      ++calls;
      onMainThread = QThread::currentThread() == qApp->thread();
    };
  }
  // Taking the mutex also makes the callback's writes visible to the test thread, which reads the
  // other fields without a lock once this has returned true.
  bool done() {
    QMutexLocker lock(&mutex);
    return called;
  }
};

}  // namespace

TEST(GolobFunResolve, RedirectGivesTheFinalAddress) {
  // The Location header is relative, so the resolver has to complete it with the server's address;
  // the expected text below is the full URL.
  testsupport::LoopbackHttpServer server([](const testsupport::HttpRequest& req) {
    testsupport::HttpResponse r;
    if (req.path == "/watch?v=1") {
      r.status = 302;
      r.reason = "Found";
      r.headers.insert("Location", "/final/page?x=1");
    } else {
      r.body = "<html>ok</html>";
    }
    return r;
  });
  BlockResult result;
  GolobFun::zazResponstString(server.url(Q("/watch?v=1")).toString(), result.block());
  ASSERT_TRUE(testsupport::waitFor([&] { return result.done(); }, 20000));
  EXPECT_EQ(result.text, server.url(Q("/final/page?x=1")).toString());
  EXPECT_FALSE(result.onMainThread);
  // The callback gets the final address once and is not called for the redirect itself.
  EXPECT_EQ(result.calls, 1);
}

TEST(GolobFunResolve, TwoFailuresGiveTheErrorText) {
  testsupport::LoopbackHttpServer server([](const testsupport::HttpRequest&) {
    testsupport::HttpResponse r;
    r.status = 500;
    r.reason = "Internal Server Error";
    r.body = "no";
    return r;
  });
  BlockResult result;
  GolobFun::zazResponstString(server.url(Q("/broken")).toString(), result.block());
  ASSERT_TRUE(testsupport::waitFor([&] { return result.done(); }, 20000));
  // Failure arrives through the same callback as an ordinary string, so callers must compare with
  // this text to notice it.
  EXPECT_EQ(result.text, Q("___RError____RError__RError"));
  // One try and one repeat, and no third request after that.
  EXPECT_EQ(server.requestCount(), 2);
}

TEST(GolobFunResolve, SecondTryMayStillSucceed) {
  // Declared before the server, whose handler refers to it, so it is destroyed after the server.
  // It is atomic because the handler may run on another thread.
  std::atomic<int> n{0};
  testsupport::LoopbackHttpServer server([&n](const testsupport::HttpRequest&) {
    testsupport::HttpResponse r;
    // Only the first request sees 0 and gets the 503; the repeat gets the default answer.
    if (n++ == 0) {
      r.status = 503;
      r.reason = "Service Unavailable";
    }
    return r;
  });
  BlockResult result;
  GolobFun::zazResponstString(server.url(Q("/flaky")).toString(), result.block());
  ASSERT_TRUE(testsupport::waitFor([&] { return result.done(); }, 20000));
  EXPECT_EQ(result.text, server.url(Q("/flaky")).toString());
  EXPECT_EQ(server.requestCount(), 2);
}

TEST(GolobFunResolve, TextThatIsNoAddressDoesNothing) {
  BlockResult result;
  GolobFun::zazResponstString(QString(), result.block());
  // Has a space in the host and an escape that is not hexadecimal, so it cannot be parsed as an
  // address.
  GolobFun::zazResponstString(Q("http://exa mple.com/%zz"), result.block());
  // The condition never holds, so this is a plain wait of 300 ms that gives an unwanted callback
  // time to arrive.
  testsupport::waitFor([] { return false; }, 300);
  // Such input is dropped silently: not even the error text is delivered, so a caller must not
  // wait for the callback.
  EXPECT_FALSE(result.done());
}
