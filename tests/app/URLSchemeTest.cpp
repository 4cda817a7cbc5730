// The "ravededa://" scheme and plain web addresses: the parser's pieces on
// their own, the hand-over to the Download page's queue (a stand-in), the
// one-per-second limit, the routing of program arguments, and a running
// razodev that gets a request from a second start.

#include "MainWindowCtrl.h"

#include "FakePages.h"
#include "ModulePageRegistry.h"
#include "Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

namespace {

// Builds a request as a browser would send it: the pair list as UTF-8, in base64, behind the
// marker. The marker is 11 characters long, which is what mid(11) cuts off further down.
QString scheme(const QString& decoded) {
  return QStringLiteral("ravededa://") + QString::fromLatin1(decoded.toUtf8().toBase64());
}

// Drives a real MainWindowCtrl whose pages are fakes and whose clock is the member now. What
// reaches the Download page is read back through downloads(), a list shared by way of fakePages()
// that the tests clear between cases.
class URLSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fakes have to be registered before the controller is made and its window shown, so that
    // the pages it looks up are these.
    registerFakePages();
    ctrl = std::make_unique<MainWindowCtrl>();
    // The lambda reads now at the time of the call, so a test moves the clock just by assigning to
    // it. Its values are milliseconds.
    ctrl->setAbsoluteTimeSource([this] { return now; });
    ctrl->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl->window()));
  }
  void TearDown() override {
    // The controller goes first, while the registry its pages came from is still filled.
    ctrl.reset();
    ModulePageRegistry::share().removeAll();
  }
  QList<FakeDownloadRequest>& downloads() { return fakePages().download.downloads; }

  qint64 now = 1'000'000;
  std::unique_ptr<MainWindowCtrl> ctrl;
};

}  // namespace

// Pieces are separated by "-OV-GUES-" and cut at their first "=", so "v?x=1" keeps its own sign. A
// piece without "=" or an empty one is dropped, a repeated key takes the later value (y over x),
// the word "null" becomes empty text, and an empty key is allowed.
TEST(URLSchemeParts, PairListsSplitAtTheFirstEqualsSign) {
  const struct {
    const char* text;
    QVariantMap pairs;
  } cases[] = {
      {"pageUrl=http://a.example/v?x=1-OV-GUES-resolution=720",
       {{"pageUrl", "http://a.example/v?x=1"}, {"resolution", "720"}}},
      {"cookies=SID=abc; path=/-OV-GUES-pageUrl=http://b.example", {{"cookies", "SID=abc; path=/"}, {"pageUrl", "http://b.example"}}},
      {"title=null-OV-GUES-duration=", {{"title", ""}, {"duration", ""}}},
      {"junk-OV-GUES-pageUrl=x-OV-GUES--OV-GUES-pageUrl=y", {{"pageUrl", "y"}}},
      {"=v", {{"", "v"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QVariantMap got = MainWindowCtrl::parseURLToDictionary(QString::fromUtf8(c.text));
    EXPECT_EQ(got, c.pairs);
    // QString treats null and empty as equal, so the comparison above would not notice a null
    // value; this does.
    for (const QVariant& v : got) EXPECT_FALSE(v.toString().isNull());
  }
}

// The bytes are tried as UTF-8 first. In "Caf%8E%20%A5" the byte 8E cannot start a UTF-8
// character, so the whole text is read as Mac OS Roman, where 8E is é and A5 is a bullet. A plus
// sign stays a plus sign, and one bad escape leaves the whole text undecoded.
TEST(URLSchemeParts, PercentDecodingFallsBackFromUtf8ToMacRoman) {
  const struct {
    const char* text;
    QString decoded;
  } cases[] = {
      {"My%20Clip%21", "My Clip!"},
      {"%E4%BD%A0%E5%A5%BD", QString::fromUtf8("\u4f60\u597d")},
      {"Caf%C3%A9 + more", QString::fromUtf8("Caf\u00e9 + more")},
      // Not UTF-8: read as Mac OS Roman.
      {"Caf%8E%20%A5", QString::fromUtf8("Caf\u00e9 \u2022")},
      // Malformed escapes: the text as it is.
      {"100%", "100%"},
      {"50%zz", "50%zz"},
      {"%4", "%4"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MainWindowCtrl::parseURL(QString::fromUtf8(c.text)), c.decoded);
  }
}

TEST(URLSchemeParts, AddressesAreNormalisedOrRefused) {
  const struct {
    const char* text;
    const char* url;  // nullptr: refused
  } cases[] = {
      {"http://a.example/watch?v=1", "http://a.example/watch?v=1"},
      {"HTTPS://A.example/x", "HTTPS://A.example/x"},
      {"www.example.com/v", "http://www.example.com/v"},
      {"https://a.example/one\nhttps://b.example/two", "https://a.example/one"},
      {"http://", "http://"},
      {"https:/", nullptr},
      {"ftp://files.example/a.mp4", nullptr},
      {"file:///tmp/a.mp4", nullptr},
      {"www.a.b", nullptr},
      {"www.ab.c", "http://www.ab.c"},
      {"www.", nullptr},
      {"", nullptr},
      {"http://a.example/My%20Video", "http://a.example/My Video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString got = MainWindowCtrl::formatMutiURL(QString::fromUtf8(c.text));
    // A refusal is a null string and not merely an empty one, so the check is isNull.
    if (c.url)
      EXPECT_EQ(got, QString::fromUtf8(c.url));
    else
      EXPECT_TRUE(got.isNull()) << got.toStdString();
  }
}

// The resolution text turns into different parameters: "720" and "1080p" give their leading number
// as Quality, "hd" or no resolution gives Quality 0, and "MP3" gives Contents 4 with no Quality at
// all. Cookies are passed on with their later "=" signs intact.
TEST_F(URLSchemeTest, ASingleVideoRequestReachesTheQueueWithItsParameters) {
  const struct {
    const char* label;
    QString event;
    QString url;
    QVariantMap params;
  } cases[] = {
      {"quality", scheme("pageUrl=https://video.example/watch?v=42-OV-GUES-resolution=720"),
       "https://video.example/watch?v=42", {{"Quality", 720}}},
      {"audio only", scheme("resolution=MP3-OV-GUES-pageUrl=https://video.example/a"), "https://video.example/a",
       {{"Contents", 4}}},
      {"cookies holding '='", scheme("pageUrl=https://video.example/c-OV-GUES-resolution=1080p-OV-GUES-cookies=SID=x=y; a=b"),
       "https://video.example/c", {{"Quality", 1080}, {"Cookies", "SID=x=y; a=b"}}},
      {"no resolution", scheme("pageUrl=www.video.example/d"), "http://www.video.example/d", {{"Quality", 0}}},
      {"text before the marker", "open ravededa://" + scheme("pageUrl=https://video.example/e-OV-GUES-resolution=hd").mid(11),
       "https://video.example/e", {{"Quality", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    downloads().clear();
    ctrl->handleGetURLEvent(c.event);
    ASSERT_EQ(downloads().size(), 1);
    EXPECT_FALSE(downloads().at(0).playlist);
    EXPECT_EQ(downloads().at(0).url, c.url);
    EXPECT_EQ(downloads().at(0).params, c.params);
  }
  EXPECT_EQ(ctrl->contentView(), fakePages().download.view) << "the Download page is shown";
  // Five requests, five switches: the page is told to show its downloads for each of them, even
  // when it is already in front.
  EXPECT_EQ(fakePages().download.changeToDownloadingView, 5);
}

TEST_F(URLSchemeTest, RequestsWithoutAUsableAddressShowTheDownloadPageAndAddNothing) {
  const struct {
    const char* label;
    QString event;
  } cases[] = {
      {"no pageUrl", scheme("resolution=720")},
      {"shorter than 9 characters", scheme("pageUrl=http://a")},
      {"another scheme", scheme("pageUrl=ftp://files.example/movie.mp4-OV-GUES-resolution=720")},
      {"a mail address", scheme("pageUrl=mailto:someone@example.com")},
      {"not UTF-8", "ravededa://" + QString::fromLatin1(QByteArray("pageUrl=http://x.example/\xff\xfe").toBase64())},
      {"empty payload", "ravededa://"},
      {"plain text", "just some words"},
  };
  int switches = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Going back to the Convert page first makes the check below mean something: the Download page
    // can then be in front only because of this event.
    ctrl->gotoConvertView();
    ctrl->handleGetURLEvent(c.event);
    EXPECT_TRUE(downloads().isEmpty()) << downloads().value(0).url.toStdString();
    EXPECT_EQ(ctrl->contentView(), fakePages().download.view);
    EXPECT_EQ(fakePages().download.changeToDownloadingView, ++switches);
  }
}

// "-OV-ITEM-" separates the items and "-OV-GUES-" the pairs inside one. The piece before the first
// item separator describes the playlist itself, and its pageUrl becomes the request's from.
TEST_F(URLSchemeTest, APlaylistHandsItsItemsOver) {
  const QString body =
      "pageUrl=https://video.example/list?id=7-OV-ITEM-"
      "pageUrl=https://video.example/v1-OV-GUES-title= My%20First%20Clip%E2%9C%93 \n-OV-GUES-duration=1:02:03-OV-ITEM-"
      "title=no address-OV-ITEM-"
      "pageUrl=https://video.example/v2-OV-GUES-duration=45";
  // The second marker has the case of both the value and the separator swapped, and must be
  // understood just the same.
  for (const char* marker : {"resolution=playlist-OV-GUES-", "RESOLUTION=PLAYLIST-ov-gues-"}) {
    SCOPED_TRACE(marker);
    downloads().clear();
    ctrl->handleGetURLEvent(scheme(QString::fromLatin1(marker) + body));
    ASSERT_EQ(downloads().size(), 1);
    const FakeDownloadRequest& r = downloads().at(0);
    EXPECT_TRUE(r.playlist);
    EXPECT_EQ(r.from, "https://video.example/list?id=7");
    EXPECT_EQ(r.params, (QVariantMap{{"Contents", 16}}));
    ASSERT_EQ(r.items.size(), 2) << "the item without an address is left out";
    const QVariantMap first = r.items.at(0).toMap();
    // The title arrives with spaces and a line break around it and with escapes inside; it is
    // trimmed and decoded on the way.
    EXPECT_EQ(first.value("Title").toString(), QString::fromUtf8("My First Clip\u2713"));
    // 1:02:03 is 1 * 3600 + 2 * 60 + 3 = 3723 seconds; the second item's plain "45" stays 45.
    EXPECT_EQ(first.value("Duration").toLongLong(), 3723);
    EXPECT_EQ(first.value("PageUrl").toString(), "https://video.example/v1");
    EXPECT_EQ(first.value("pageUrl").toString(), "https://video.example/v1") << "the raw pairs stay";
    const QVariantMap second = r.items.at(1).toMap();
    EXPECT_FALSE(second.contains("Title"));
    EXPECT_EQ(second.value("Duration").toLongLong(), 45);
    EXPECT_EQ(second.value("PageUrl").toString(), "https://video.example/v2");
  }

  // A playlist with no items is added as one address.
  downloads().clear();
  // The request keeps Contents 16 from "playlist" although it goes in as a single address.
  ctrl->handleGetURLEvent(scheme("resolution=playlist-OV-GUES-pageUrl=https://video.example/list?id=8"));
  ASSERT_EQ(downloads().size(), 1);
  EXPECT_FALSE(downloads().at(0).playlist);
  EXPECT_EQ(downloads().at(0).url, "https://video.example/list?id=8");
  EXPECT_EQ(downloads().at(0).params, (QVariantMap{{"Contents", 16}}));

  // Nothing to download in it: nothing is added.
  downloads().clear();
  ctrl->handleGetURLEvent(scheme("resolution=playlist-OV-GUES-title=x"));
  // Here the list has an address but its one item has none. This does not fall back to adding the
  // list as a single address, unlike a playlist with no items.
  ctrl->handleGetURLEvent(scheme("resolution=playlist-OV-GUES-pageUrl=https://v.example/l-OV-ITEM-title=y"));
  EXPECT_TRUE(downloads().isEmpty());
}

// The second is counted from the last address that was taken. After the one at 0, 999 is too early
// and 1000 is enough. The refusal at 1500 does not push the limit on: 2000 is taken, being 1000
// after the last one accepted.
TEST_F(URLSchemeTest, PlainAddressesAreTakenAtMostOncePerSecond) {
  const struct {
    qint64 at;
    const char* address;
    bool added;
  } steps[] = {
      {0, "https://video.example/1", true},
      {999, "https://video.example/2", false},
      {999, "ftp://refused.example/x", false},
      {1000, "https://video.example/3", true},
      {1500, "www.video.example/4", false},
      {2000, "www.video.example/5", true},
      {2000, "short", false},
      {5000, "https://video.example/6", true},
  };
  const qint64 start = now;
  QStringList expected;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.address);
    now = start + s.at;
    ctrl->handleGetURLEvent(QString::fromUtf8(s.address));
    if (s.added) expected << MainWindowCtrl::formatMutiURL(QString::fromUtf8(s.address));
    QStringList got;
    for (const auto& d : downloads()) {
      got << d.url;
      EXPECT_TRUE(d.params.isEmpty());
    }
    EXPECT_EQ(got, expected);
  }
  // Scheme requests are not limited.
  now = start + 5001;
  ctrl->handleGetURLEvent(scheme("pageUrl=https://video.example/7"));
  ctrl->handleGetURLEvent(scheme("pageUrl=https://video.example/8"));
  EXPECT_EQ(downloads().size(), expected.size() + 2);
}

// A visible window-modal dialog on the main window blocks both kinds of request. They are not kept
// for later, and the Download page is not even created.
TEST_F(URLSchemeTest, RequestsWhileASheetIsUpAreDropped) {
  // The dialog lives on the stack but has the main window as its parent. It is destroyed when the
  // test body ends, before TearDown deletes that window and its children.
  QDialog sheet(ctrl->window());
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  ctrl->handleGetURLEvent(scheme("pageUrl=https://video.example/x"));
  ctrl->handleGetURLEvent("https://video.example/y");
  EXPECT_TRUE(downloads().isEmpty());
  EXPECT_EQ(fakePages().download.created, 0) << "the page was switched";
  sheet.hide();
  // The clock has not moved since the dropped attempt, so this also shows that a request refused
  // because of the sheet does not use up the one allowed per second.
  ctrl->handleGetURLEvent("https://video.example/y");
  EXPECT_EQ(downloads().size(), 1);
}

// Options, empty arguments and ftp addresses are passed over. The paths are gathered and handed to
// the Convert page in one call, in the order given, with the file URL turned into a local path
// ("b%20c.mkv" becomes "b c.mkv").
TEST_F(URLSchemeTest, ArgumentsGoToTheDownloadQueueOrTheConvertPage) {
  ctrl->openArguments({"--verbose", "/home/u/Videos/a.mp4", scheme("pageUrl=https://video.example/s-OV-GUES-resolution=480"),
                       "file:///home/u/Videos/b%20c.mkv", "ftp://files.example/x.mp4", "", "/home/u/Videos/d.avi"});
  ASSERT_EQ(downloads().size(), 1);
  EXPECT_EQ(downloads().at(0).url, "https://video.example/s");
  EXPECT_EQ(downloads().at(0).params, (QVariantMap{{"Quality", 480}}));
  ASSERT_EQ(fakePages().convert.addedFiles.size(), 1);
  EXPECT_EQ(fakePages().convert.addedFiles.at(0),
            (QStringList{"/home/u/Videos/a.mp4", "/home/u/Videos/b c.mkv", "/home/u/Videos/d.avi"}));
  // The Convert page is shown, which loads what it was handed.
  EXPECT_EQ(ctrl->contentView(), fakePages().convert.view);
  EXPECT_EQ(fakePages().convert.startShowView, 2);

  // Both addresses come in one call at the same moment of the test clock, so the one-per-second
  // limit lets just the first through.
  now += 2000;
  ctrl->openArguments({"https://video.example/p", "WWW.video.example/q"});
  ASSERT_EQ(downloads().size(), 2) << "the second plain address came within a second";
  EXPECT_EQ(downloads().at(1).url, "https://video.example/p");
}

// An empty registration leaves the controller with no page to look up. The arguments must then be
// dropped without a crash, and the fakes' lists show that nothing got through by another way.
TEST(URLSchemeWithoutPages, NothingIsKeptWhenNoPageTakesIt) {
  registerFakePages({});
  MainWindowCtrl ctrl;
  ctrl.openArguments({"/home/u/a.mp4", "https://video.example/x", scheme("pageUrl=https://video.example/y")});
  EXPECT_EQ(ctrl.page(ModulePageRegistry::kConvert), nullptr);
  EXPECT_EQ(ctrl.page(ModulePageRegistry::kDownload), nullptr);
  EXPECT_TRUE(fakePages().download.downloads.isEmpty());
  EXPECT_TRUE(fakePages().convert.addedFiles.isEmpty());
}

TEST(URLSchemeRunningProgram, ASecondStartHandsARequestToTheRunningCopysDownloadQueue) {
  const QString running = testsupport::binDir() + "/razodev-pagefakes";
  const QString second = testsupport::binDir() + "/razodev";
  ASSERT_TRUE(QFileInfo(running).isExecutable());
  ASSERT_TRUE(QFileInfo(second).isExecutable());
  const QString journal = testsupport::homeDir() + "/downloads.jsonl";
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";

  // The running copy: razodev with stand-in pages, in this test's HOME and
  // runtime folder (inherited from the test process).
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RAZODEV_FAKE_DOWNLOADS", journal);
  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(running, {});
  ASSERT_TRUE(first.waitForStarted());
  // The log line shows that launching is done. A second start made too early might find no running
  // copy to hand its request to.
  ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(log).contains("load format items cost"); }, 20000))
      << "the running copy did not finish launching";

  // The unescaped space in the address and the "=" inside the cookie must both survive base64, the
  // program argument and the hand-over between the processes.
  const QString request =
      scheme("pageUrl=https://video.example/watch?v=Two Processes-OV-GUES-resolution=720-OV-GUES-cookies=k=v");
  QByteArray out, err;
  // The second start must pass the request on and end by itself with exit code 0 instead of
  // opening a window of its own.
  EXPECT_EQ(testsupport::runProgram(second, {request}, &out, &err, 20000), 0) << err.toStdString();

  // The second process may be gone before the first has dealt with the request, so the journal is
  // polled, not read once.
  EXPECT_TRUE(testsupport::waitFor([&] { return !testsupport::readFile(journal).isEmpty(); }, 10000))
      << testsupport::readFile(log).toStdString();
  // Without trimmed() the line break at the end of the file would add an empty element and spoil
  // the count of one.
  const QList<QByteArray> lines = testsupport::readFile(journal).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1);
  const FakeDownloadRequest r = downloadRequestFromJson(lines.at(0));
  EXPECT_FALSE(r.playlist);
  EXPECT_EQ(r.url, "https://video.example/watch?v=Two Processes");
  EXPECT_EQ(r.params, (QVariantMap{{"Quality", 720}, {"Cookies", "k=v"}}));
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  EXPECT_TRUE(first.waitForFinished(20000));
}
