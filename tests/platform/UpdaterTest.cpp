/*
 * Drives an Updater through real HTTP requests to a loopback server whose handler returns
 * hand-built feeds, then compares the reported UpdateCheckResult with what the feed should yield.
 * The small builders make items, a channel and a reply, and the fixture turns the asynchronous
 * check into a call that returns a value. The updater keeps its settings and last check time in
 * the shared UserDefaults, so the fixture clears those keys before each test. A test sets the feed
 * URL before it starts or schedules a check. The scheduling tests use real time, with one-second
 * intervals and some tolerance.
 */
#include "Bundle.h"
#include "HostileXml.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "Updater.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <optional>

using platform::UpdateCheckResult;
using platform::Updater;
using platform::UserDefaults;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using Status = UpdateCheckResult::Status;

namespace {

QString currentVersion() {
  return platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

// Builds one feed item carrying the version either as an attribute of the enclosure or as an
// element of its own. The element form leaves shortVersion out of the version data, so it appears
// only in the title.
QByteArray item(const QString& version, const QString& shortVersion, const QString& link,
                bool versionAsElement = false) {
  QString x = QStringLiteral("<item><title>Razodev %1</title>").arg(shortVersion);
  // A null link leaves the element out, while an empty but non-null one would still write an empty
  // link element.
  if (!link.isNull()) x += QStringLiteral("<link>%1</link>").arg(link);
  x += QStringLiteral("<pubDate>Mon, 05 Jan 2026 10:00:00 +0000</pubDate>");
  if (versionAsElement)
    x += QStringLiteral("<sparkle:version>%1</sparkle:version>"
                        "<enclosure url=\"https://dl.example/r.tar.gz\" length=\"10\" type=\"application/x-gzip\"/>")
             .arg(version);
  else
    x += QStringLiteral("<enclosure url=\"https://dl.example/r.tar.gz\" sparkle:version=\"%1\" "
                        "sparkle:shortVersionString=\"%2\" length=\"10\" type=\"application/x-gzip\"/>")
             .arg(version, shortVersion);
  x += QStringLiteral("</item>");
  return x.toUtf8();
}

// The channel has a link of its own, which is the page expected when an item's link is not usable.
QByteArray feed(const QByteArray& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
         "<channel><title>Razodev</title><link>https://www.zadovizo.example/razodev/</link>" +
         items + "</channel></rss>";
}

HttpResponse ok(const QByteArray& body) {
  HttpResponse r;
  r.headers.insert("Content-Type", "application/rss+xml");
  r.body = body;
  return r;
}

// Starts every test from a user who never checked and has automatic checks off.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These values outlive an Updater, so one test's interval or check time would otherwise change
    // when the next test's checks run.
    for (const char* key : {"SULastCheckTime", "SUEnableAutomaticChecks", "SUScheduledCheckInterval"})
      UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
    // The tests derive a newer version by appending ".1" to this one, which needs a real version
    // to start from.
    ASSERT_FALSE(currentVersion().isEmpty());
  }

  // Runs one user-initiated check and returns its result.
  static std::optional<UpdateCheckResult> check(Updater& updater) {
    std::optional<UpdateCheckResult> result;
    // The handler writes to a local variable by reference, so it has to be disconnected before
    // this function returns. Otherwise a later check on the same updater would write to a dead
    // object.
    auto c = QObject::connect(&updater, &Updater::checkFinished,
                              [&](const UpdateCheckResult& r) { result = r; });
    updater.checkForUpdates();
    // The outcome of the wait is not looked at here: after ten seconds without a result the
    // optional is still empty, and callers assert has_value() before they read it.
    testsupport::waitFor([&] { return result.has_value(); }, 10000);
    QObject::disconnect(c);
    return result;
  }
};

// Keeps the results that arrive through the delegate, so that they can be counted against those
// that arrive through the signal.
struct RecordingDelegate : platform::UpdaterDelegate {
  QList<UpdateCheckResult> results;
  void updaterDidFinishUpdateCheck(Updater*, const UpdateCheckResult& r) override { results.append(r); }
};

}  // namespace

TEST_F(UpdaterTest, FeedsGiveTheRightResult) {
  const QString current = currentVersion();
  // Appending a component makes a version just above the running one whatever that is: 3.0 becomes
  // 3.0.1.
  const QString newer = current + QStringLiteral(".1");
  LoopbackHttpServer server([&](const HttpRequest& req) -> HttpResponse {
    const QByteArray path = req.path;
    if (path == "/newer")  // the newest item is not the first one
      return ok(feed(item("1.0", "1.0", "https://www.zadovizo.example/old/") +
                     item(newer, "9.9", "https://www.zadovizo.example/razodev/new/") +
                     item("2.0", "2.0", "https://www.zadovizo.example/two/")));
    if (path == "/newer-element")
      return ok(feed(item(newer, "9.9", "https://www.zadovizo.example/el/", true)));
    if (path == "/same") return ok(feed(item(current, "same", "https://www.zadovizo.example/same/")));
    if (path == "/older") return ok(feed(item("0.9", "0.9", "https://www.zadovizo.example/older/")));
    if (path == "/unsafe-link") return ok(feed(item(newer, "9.9", "javascript:alert(1)")));
    if (path == "/malformed") return ok("<rss><channel><item><title>broken</item></channel>");
    if (path == "/no-versions") return ok(feed("<item><title>News</title><link>https://x.example/</link></item>"));
    if (path == "/html") return ok("<html><body><p>Maintenance</p></body></html>");
    if (path == "/empty") return ok("");
    // A path not matched above, such as /server-error, gets this reply.
    HttpResponse r;
    r.status = 500;
    r.reason = "Internal Server Error";
    r.body = "oops";
    return r;
  });

  // Expected outcome for each path. An up-to-date result still reports the version and page found
  // in the feed, while a failed one leaves all three texts empty. /newer-element has no short
  // version string, so its display version is the full version.
  const struct {
    const char* path;
    Status status;
    QString latest;
    QString display;
    QString page;
  } cases[] = {
      {"/newer", Status::UpdateAvailable, newer, "9.9", "https://www.zadovizo.example/razodev/new/"},
      {"/newer-element", Status::UpdateAvailable, newer, newer, "https://www.zadovizo.example/el/"},
      {"/same", Status::UpToDate, current, "same", "https://www.zadovizo.example/same/"},
      {"/older", Status::UpToDate, "0.9", "0.9", "https://www.zadovizo.example/older/"},
      // A link that is not a web page is replaced by the channel's.
      {"/unsafe-link", Status::UpdateAvailable, newer, "9.9", "https://www.zadovizo.example/razodev/"},
      {"/malformed", Status::Failed, "", "", ""},
      {"/no-versions", Status::Failed, "", "", ""},
      {"/html", Status::Failed, "", "", ""},
      {"/empty", Status::Failed, "", "", ""},
      {"/server-error", Status::Failed, "", "", ""},
  };

  // One updater serves all the cases, so a value left over from the previous check would show up
  // as a mismatch in the next one.
  Updater updater;
  RecordingDelegate delegate;
  updater.setDelegate(&delegate);
  int expectedResults = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    updater.setFeedURL(server.url(QString::fromLatin1(c.path)));
    const auto r = check(updater);
    ASSERT_TRUE(r.has_value());
    ++expectedResults;
    EXPECT_EQ(r->status, c.status) << r->error.toStdString();
    EXPECT_TRUE(r->userInitiated);
    EXPECT_EQ(r->currentVersion, current);
    // QString compares null and empty as equal, so the failed cases hold whichever of the two the
    // result contains.
    EXPECT_EQ(r->latestVersion, c.latest);
    EXPECT_EQ(r->displayVersion, c.display);
    EXPECT_EQ(r->pageUrl.toString(), c.page);
    // Ties the two fields together: there is an error text exactly when the status is Failed.
    EXPECT_EQ(r->error.isEmpty(), c.status != Status::Failed) << r->error.toStdString();
  }
  // The delegate was told once per check, the failed ones included.
  EXPECT_EQ(delegate.results.size(), expectedResults);
  EXPECT_EQ(server.requestCount(), int(std::size(cases)));
  EXPECT_TRUE(server.requests().value(0).headers.value("user-agent").contains("Razodev/"));
  // The delegate is declared after the updater and so is destroyed before it. Clearing the pointer
  // keeps the updater from holding a dead delegate during its own destruction.
  updater.setDelegate(nullptr);
}

TEST_F(UpdaterTest, FailureMessagesNameTheCause) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r;
    r.status = 500;
    r.reason = "Internal Server Error";
    return r;
  });
  Updater updater;
  updater.setFeedURL(server.url(QStringLiteral("/appcast.xml")));
  auto r = check(updater);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->error.contains("500")) << r->error.toStdString();

  // Not a web address: refused without any request.
  updater.setFeedURL(QUrl(QStringLiteral("file:///etc/passwd")));
  r = check(updater);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, Status::Failed);
  EXPECT_TRUE(r->error.contains("not a web address")) << r->error.toStdString();
  // Still the one request from the first check, so the file URL caused none.
  EXPECT_EQ(server.requestCount(), 1);

  // Nobody listening any more.
  QUrl closed;
  {
    // The URL is taken while this server is alive and used after the block has destroyed it, which
    // gives a loopback address that was valid a moment ago.
    LoopbackHttpServer gone;
    closed = gone.url(QStringLiteral("/x"));
  }
  updater.setFeedURL(closed);
  r = check(updater);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, Status::Failed);
  EXPECT_TRUE(r->error.startsWith("The update feed could not be loaded")) << r->error.toStdString();
}

// The feed comes from the network: a feed shaped to make the reader slow
// (nesting, attributes or namespace declarations by the thousand, entities)
// is refused in time with a message that says why, and a good feed is read
// as before.
TEST_F(UpdaterTest, HostileFeedsAreRefusedInTime) {
  const QString current = currentVersion();
  const QByteArray good =
      feed(item(current + QStringLiteral(".1"), "9.9", "https://www.zadovizo.example/new/"));
  QByteArray body;
  // The handler captures body by reference, so assigning to it between checks changes the next
  // reply while the feed URL stays the same.
  LoopbackHttpServer server([&](const HttpRequest&) { return ok(body); });
  Updater updater;
  updater.setFeedURL(server.url(QStringLiteral("/appcast.xml")));

  // The good feed first (which also sets the network up before anything is timed).
  body = good;
  auto r = check(updater);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, Status::UpdateAvailable) << r->error.toStdString();
  EXPECT_EQ(r->displayVersion, QStringLiteral("9.9"));
  EXPECT_EQ(r->pageUrl.toString(), QStringLiteral("https://www.zadovizo.example/new/"));

  for (const auto& doc : testsupport::hostileXmlDocuments("rss", "<channel>")) {
    SCOPED_TRACE(doc.label.toStdString());
    body = doc.data;
    std::optional<UpdateCheckResult> result;
    // The whole check runs inside the measured call, so the time covers fetching the document as
    // well as refusing it.
    const qint64 ms = testsupport::processorMs([&] { result = check(updater); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, Status::Failed);
    // The prefix sets this refusal apart from other failures: a load error would also give Failed
    // but starts with different words.
    EXPECT_TRUE(result->error.startsWith(QLatin1String("The update feed is refused (line ")))
        << result->error.toStdString();
    EXPECT_LE(ms, testsupport::hostileXmlBudgetMs());
  }
}

TEST_F(UpdaterTest, ComparesVersionsNumerically) {
  // Trailing zero components do not count, letters after a number sort before the plain release,
  // and numbers compare by value: "010" is above "9" although it sorts lower as text. The
  // twenty-digit pair does not fit in 64 bits and still has to differ in its last digit.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"3.0.0.1", "3.0.0.1", 0}, {"3.0.1", "3.0.0.1", 1},   {"3.10", "3.9", 1},
      {"3.0", "3.0.0", 0},       {"3.0.0.0", "3", 0},        {"3.0.0.1", "3.0", 1},
      {"3.1b2", "3.1", -1},      {"3.1b2", "3.1b10", -1},    {"3.1rc1", "3.1b9", 1},
      {"3.1.1", "3.1b1", 1},     {"010", "9", 1},            {"2", "12", -1},
      {"99999999999999999999", "99999999999999999998", 1},  {"1.0", "", 1},
      {"", "", 0},               {"v2.0", "V2.0", 0},        {"2.0 (1234)", "2.0 (1235)", -1},
  };
  for (const auto& c : cases) {
    const int ab = Updater::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
    // The swapped call has to give the opposite sign, or the order would depend on which version
    // is passed first.
    const int ba = Updater::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a));
    // Reduces the result to -1, 0 or 1, since only its sign matters: 5 gives 1 - 0 = 1 and -3
    // gives 0 - 1 = -1.
    EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST_F(UpdaterTest, AutomaticChecksFollowTheIntervalFromTheLastCheck) {
  LoopbackHttpServer server([](const HttpRequest&) { return ok(feed(item("0.1", "0.1", "https://x.example/"))); });
  // With a check recorded just now, the first automatic one is due a full interval later and not
  // at once.
  UserDefaults::standard().setObject(QDateTime::currentDateTimeUtc(), QStringLiteral("SULastCheckTime"));

  Updater updater;
  updater.setFeedURL(server.url(QStringLiteral("/appcast.xml")));
  QList<UpdateCheckResult> results;
  QObject::connect(&updater, &Updater::checkFinished, [&](const UpdateCheckResult& r) { results.append(r); });
  const QDateTime before = updater.lastUpdateCheckDate();
  ASSERT_TRUE(before.isValid());
  QElapsedTimer clock;
  clock.start();
  updater.setUpdateCheckInterval(1);
  updater.setAutomaticallyChecksForUpdates(true);
  EXPECT_TRUE(updater.automaticallyChecksForUpdates());
  EXPECT_EQ(updater.updateCheckInterval(), 1.0);

  ASSERT_TRUE(testsupport::waitFor([&] { return results.size() == 1; }, 5000));
  // The interval runs from the stored time, which is slightly earlier than the start of this
  // clock, so 200 ms of slack are allowed below the full second.
  EXPECT_GE(clock.elapsed(), 800) << "checked before the interval had passed";
  EXPECT_FALSE(results[0].userInitiated);
  EXPECT_EQ(results[0].status, Status::UpToDate);
  // Noted by this check as it started, an interval after the one before.
  const QDateTime last = updater.lastUpdateCheckDate();
  EXPECT_GE(last, before.addSecs(1));
  EXPECT_LE(last, QDateTime::currentDateTimeUtc());

  // The next one follows one interval later.
  ASSERT_TRUE(testsupport::waitFor([&] { return results.size() == 2; }, 5000));
  // Two intervals less the same 200 ms, counted from the same clock start.
  EXPECT_GE(clock.elapsed(), 1800);
  EXPECT_EQ(server.requestCount(), 2);

  // Switched off: nothing more.
  updater.setAutomaticallyChecksForUpdates(false);
  EXPECT_FALSE(updater.nextScheduledCheck().isValid());
  // The condition never holds, so this waits the full 1.5 seconds. That is longer than the
  // one-second interval, so a check still scheduled would reach the server.
  testsupport::waitFor([] { return false; }, 1500);
  EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(UpdaterTest, NoAutomaticCheckWhileSwitchedOffEvenWhenOverdue) {
  LoopbackHttpServer server([](const HttpRequest&) { return ok(feed(item("0.1", "0.1", "https://x.example/"))); });
  // Thirty days against a one-second interval: only the switch can be holding the check back.
  UserDefaults::standard().setObject(QDateTime::currentDateTimeUtc().addDays(-30), QStringLiteral("SULastCheckTime"));
  Updater updater;
  updater.setFeedURL(server.url(QStringLiteral("/appcast.xml")));
  updater.setUpdateCheckInterval(1);
  EXPECT_FALSE(updater.automaticallyChecksForUpdates());
  testsupport::waitFor([] { return false; }, 1500);
  EXPECT_EQ(server.requestCount(), 0);

  // Switching on with an overdue check checks at once.
  updater.setAutomaticallyChecksForUpdates(true);
  EXPECT_TRUE(server.waitForRequests(1, 3000));
}

TEST_F(UpdaterTest, SettingsPersistAndLongIntervalsDoNotFireEarly) {
  LoopbackHttpServer server([](const HttpRequest&) { return ok(feed(item("0.1", "0.1", "https://x.example/"))); });
  const QDateTime last = QDateTime::currentDateTimeUtc().addSecs(-60);
  UserDefaults::standard().setObject(last, QStringLiteral("SULastCheckTime"));
  {
    Updater updater;
    updater.setFeedURL(server.url(QStringLiteral("/appcast.xml")));
    EXPECT_EQ(updater.updateCheckInterval(), 86400.0);  // default
    updater.setUpdateCheckInterval(0);                   // ignored
    updater.setUpdateCheckInterval(-5);                  // ignored
    EXPECT_EQ(updater.updateCheckInterval(), 86400.0);
    updater.setUpdateCheckInterval(0.2);                 // raised to the minimum
    EXPECT_EQ(updater.updateCheckInterval(), 1.0);
    // A month: more milliseconds than a timer holds.
    updater.setUpdateCheckInterval(2592000);
    updater.setAutomaticallyChecksForUpdates(true);
    // The next check is due 2,592,000 seconds after the stored check, not after now. In
    // milliseconds that is 2,592,000,000, above the 2,147,483,647 a signed 32-bit int can hold.
    EXPECT_LE(qAbs(updater.nextScheduledCheck().msecsTo(last.addSecs(2592000))), 1000);
    // An interval that overflowed or was cut short could fire almost at once, and this wait gives
    // it the time to show.
    testsupport::waitFor([] { return false; }, 500);
    EXPECT_EQ(server.requestCount(), 0);
  }
  // Created after the first updater is gone and given no settings, so the values below can only
  // come from the stored defaults.
  Updater again;
  EXPECT_TRUE(again.automaticallyChecksForUpdates());
  EXPECT_EQ(again.updateCheckInterval(), 2592000.0);
  EXPECT_EQ(UserDefaults::standard().doubleForKey(QStringLiteral("SUScheduledCheckInterval")), 2592000.0);
  EXPECT_LE(qAbs(again.lastUpdateCheckDate().msecsTo(last)), 1000);
  // The switch is stored, as shown above, so it is turned off again here.
  again.setAutomaticallyChecksForUpdates(false);
}

TEST_F(UpdaterTest, ARequestDuringACheckJoinsIt) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r = ok(feed(item("0.1", "0.1", "https://x.example/")));
    // Holds the reply back so that the first check is still running when the second request is
    // made.
    r.delayMs = 300;
    return r;
  });
  Updater updater;
  updater.setFeedURL(server.url(QStringLiteral("/appcast.xml")));
  QList<UpdateCheckResult> results;
  QObject::connect(&updater, &Updater::checkFinished, [&](const UpdateCheckResult& r) { results.append(r); });
  updater.checkForUpdates();
  EXPECT_TRUE(updater.isChecking());
  updater.checkForUpdates();
  ASSERT_TRUE(testsupport::waitFor([&] { return !results.isEmpty(); }, 5000));
  // Leaves time for a second result to arrive before the count is taken, since the wait above ends
  // at the first one.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(results.size(), 1);
  EXPECT_EQ(server.requestCount(), 1);
  EXPECT_FALSE(updater.isChecking());
}
