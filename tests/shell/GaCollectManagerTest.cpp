/*
 * Drives the analytics client against a loopback HTTP server and checks what is posted, what stays
 * in the waiting list and what goes into ga.data. Records given to sendAnalyticsWithEvent(s) wait
 * until ten new ones are there, while sendDataToGoogleAnalytics posts its list directly; a single
 * record goes to /collect, a longer list to /batch, and a failed post returns its records to the
 * waiting list. The client is a process-wide singleton, so the default address must be set before
 * it is first asked for. Posts run on other threads, hence the waits before results are read.
 */
#include "DAZGaCollectManager.h"
#include "GaCollectManager.h"

#include "LoopbackHttpServer.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <QTcpServer>
#include <QThread>

#include <ctime>

using testsupport::HttpRequest;
using testsupport::LoopbackHttpServer;

namespace {

// Every test runs in its own process, so the shared client is made here
// once, pointed at a loopback server before its start-up post.
struct AnalyticsFixture : ::testing::Test {
  LoopbackHttpServer server;
  // Not owned: points at the shared instance, which lives on after the fixture and its server are
  // gone.
  GaCollectManager* client = nullptr;

  // After this, request 0 is the start-up post, so the first request a test causes has index 1 and
  // the counts in the tests are one higher than the posts they make.
  void SetUp() override {
    GaCollectManager::setDefaultServiceURL(server.url("/"));
    client = &GaCollectManager::shareGaCollectManager();
    // The start-up post of ("Version", "test").
    ASSERT_TRUE(server.waitForRequests(1));
  }

  QList<QByteArray> bodyLines(const HttpRequest& r) { return r.body.split('\n'); }

  // Takes a zero-based index, so it waits for index + 1 requests. If they do not come, value()
  // yields a default HttpRequest: the failure is recorded and the test goes on without reading
  // past the end of the list. ASSERT cannot be used here because the function returns a value.
  HttpRequest waitForRequest(int index) {
    EXPECT_TRUE(server.waitForRequests(index + 1));
    return server.requests().value(index);
  }
};

// Decodes an application/x-www-form-urlencoded line into its pairs, in order.
QList<std::pair<QString, QString>> formPairs(const QByteArray& line) {
  // The plus signs must become spaces before the percent decoding. In the other order "a%2Bb"
  // would first turn into "a+b" and then wrongly into "a b".
  auto decode = [](QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
  };
  QList<std::pair<QString, QString>> pairs;
  for (const QByteArray& field : line.split('&')) {
    // Splits at the first '=' only, so a further one would stay in the value. A field without '='
    // becomes a key with a null value.
    const qsizetype eq = field.indexOf('=');
    if (eq < 0)
      pairs.append({decode(field), QString()});
    else
      pairs.append({decode(field.left(eq)), decode(field.mid(eq + 1))});
  }
  return pairs;
}

// Gives failed comparisons a readable text, since EXPECT_TRUE on two lists prints just "false".
std::string describe(const GaEventList& list) {
  QStringList out;
  for (const GaEvent& e : list) {
    QStringList fields;
    for (auto it = e.cbegin(); it != e.cend(); ++it) fields << it.key() + '=' + it.value().toString();
    out << '{' + fields.join(',') + '}';
  }
  return out.join(' ').toStdString();
}

// An address on which nothing listens.
QUrl refusingURL() {
  // Port 0 lets the system pick a free port. Closing the socket then leaves a port that refuses
  // connections, as long as no other process takes it meanwhile. The number has to be read before
  // close(). An empty address means that no port could be had, which callers check.
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return {};
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

// The label "el" carries the running number from "0" to n - 1, so a test can tell which records
// survived and in what order.
GaEventList events(int n, const QString& action = "Act") {
  GaEventList list;
  for (int i = 0; i < n; ++i)
    list << GaCollectManager::getDicWith("Cat", action, QString::number(i), QString());
  return list;
}

}  // namespace

TEST_F(AnalyticsFixture, StartUpPostsVersionRecordAlone) {
  const HttpRequest first = server.requests().first();
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.path, "/collect");
  const QString line = QString::fromUtf8(first.body);
  // The fixed parameters lead in this order and the event's own keys follow them, which is why the
  // rest of the line is checked by content and not by position.
  EXPECT_TRUE(line.startsWith("v=1&tid=&cid=" + client->userIdentifier() +
                              "&cd1=Buy&cd2=3.0.0.1&cd3=3571&t=event"))
      << line.toStdString();
  EXPECT_TRUE(line.contains("&ec=Version")) << line.toStdString();
  EXPECT_TRUE(line.contains("&ea=test"));
  EXPECT_TRUE(line.contains("&el=nil"));
  EXPECT_TRUE(line.contains("&ev=1"));
  EXPECT_FALSE(client->userIdentifier().isEmpty());
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("UserClientIdentifier"),
            client->userIdentifier());
  // Still true although the new identifier is already in the defaults: the flag describes the
  // start of this process and must not be worked out again from the stored value.
  EXPECT_TRUE(client->isFirstTimeRunApp());
}

TEST_F(AnalyticsFixture, TenWaitingRecordsGoOutAsOneBatch) {
  client->sendAnalyticsWithEvents(events(9));
  client->waitForPosts();
  // waitForPosts has let any running post end, so a count of 1, the start-up post alone, shows
  // that nothing was sent.
  EXPECT_EQ(server.requestCount(), 1) << "nine records must wait";
  client->sendAnalyticsWithEvent(events(1).first());
  const HttpRequest batch = waitForRequest(1);
  EXPECT_EQ(batch.path, "/batch");
  EXPECT_EQ(batch.body.split('\n').size(), 10);
  // CRLF stands between hits and not after the last one: ten lines have nine separators. A
  // trailing one would make the split above give eleven parts.
  EXPECT_EQ(batch.body.count("\r\n"), 9);
  EXPECT_FALSE(batch.body.endsWith("\r\n"));
  // Checked without waiting for the answer: records leave the list when they are handed to a post,
  // and come back only if it fails.
  EXPECT_TRUE(client->waitingEvents().isEmpty());
}

TEST_F(AnalyticsFixture, AListCompletingTheBatchGoesOutWhole) {
  client->sendAnalyticsWithEvents(events(9));
  client->sendAnalyticsWithEvents(events(4));
  const HttpRequest batch = waitForRequest(1);
  // Ten is a threshold and not a batch size: 9 + 4 records give one post of 13 lines, with no
  // remainder left waiting.
  EXPECT_EQ(batch.body.split('\n').size(), 13);
}

TEST_F(AnalyticsFixture, EmptyRecordsMakeNoLinesButCountForTheAddress) {
  // Without category and action the result is an empty record, not one with placeholder values.
  const GaEvent empty = GaCollectManager::getDicWith(QString(), QString());
  EXPECT_TRUE(empty.isEmpty());
  client->sendDataToGoogleAnalytics({empty, GaCollectManager::getDicWith("C", "A")});
  const HttpRequest r = waitForRequest(1);
  // The address follows from the two records passed in, although just one of them produces a line.
  EXPECT_EQ(r.path, "/batch");
  EXPECT_EQ(r.body.split('\n').size(), 1);

  client->sendDataToGoogleAnalytics({empty, empty});
  client->waitForPosts();
  // The two requests are the start-up post and the batch above.
  EXPECT_EQ(server.requestCount(), 2) << "a batch of empty records sends nothing";
}

TEST_F(AnalyticsFixture, WaitingRecordsSurviveAQuitThroughGaData) {
  client->sendAnalyticsWithEvents(events(3));
  // Writes a copy and leaves the waiting list as it is, which the sum further down relies on.
  client->cacheData();
  const auto saved = platform::PropertyList::readFile(GaCollectManager::cacheFilePath());
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->toList().size(), 3);
  EXPECT_EQ(saved->toList().at(2).toMap().value("el"), "2");

  // The next start: loaded into the waiting list and the file removed.
  client->sendAnalyticsWithEvents(events(1, "Other"));
  client->loadData();
  EXPECT_FALSE(QFile::exists(GaCollectManager::cacheFilePath()));
  // Three records that never left the list, one "Other" and the three read back from the file make
  // seven: loadData appends and does not look for duplicates.
  EXPECT_EQ(client->waitingEvents().size(), 3 + 1 + 3);

  // A damaged file is removed without loading anything.
  testsupport::writeFile(GaCollectManager::cacheFilePath(), "not a property list");
  client->loadData();
  EXPECT_FALSE(QFile::exists(GaCollectManager::cacheFilePath()));
  // Still the seven from before, so a failed load leaves the waiting list untouched.
  EXPECT_EQ(client->waitingEvents().size(), 7);
}

TEST_F(AnalyticsFixture, KeysAndValuesArriveExactlyAsGiven) {
  // Each value holds characters with a meaning in a form body: & and = separate fields, + stands
  // for a space, % starts an escape, and CRLF would separate hits.
  const GaEvent awkward{{"ec", "Rock & Roll"},
                        {"ea", "a=b+c"},
                        {"el", "100% sure?#frag"},
                        {"ev", QString::fromUtf8("Ünïcödé € 日本 \r\nline")}};
  client->sendDataToGoogleAnalytics({awkward});
  const HttpRequest r = waitForRequest(1);
  EXPECT_EQ(r.path, "/collect");
  EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
  // One line: nothing in a value may start a new hit.
  EXPECT_FALSE(r.body.contains('\n'));
  // A space has to arrive as + or %20; formPairs accepts both.
  EXPECT_FALSE(r.body.contains(' '));

  QMap<QString, QString> seen;
  QStringList keys;
  for (const auto& [key, value] : formPairs(r.body)) {
    keys << key;
    seen.insert(key, value);
  }
  // After the fixed parameters the event's keys come in the sorted order of the map (ea, ec, el,
  // ev), not in the order in which they were written above.
  EXPECT_EQ(keys.join(' ').toStdString(), "v tid cid cd1 cd2 cd3 t ea ec el ev");
  EXPECT_EQ(seen.value("cid"), client->userIdentifier());
  EXPECT_EQ(seen.value("t"), "event");
  for (auto it = awkward.cbegin(); it != awkward.cend(); ++it)
    EXPECT_EQ(seen.value(it.key()).toStdString(), it.value().toString().toStdString());
}

TEST_F(AnalyticsFixture, HitsTheServiceDidNotTakeAreKeptForALaterTry) {
  const struct {
    const char* name;
    int status;        // the server's answer; 0: no server at the address
    bool delivered;
  } cases[] = {
      {"server error", 500, false},
      {"unavailable", 503, false},
      {"not found", 404, false},
      {"redirect without target", 302, false},
      {"connection refused", 0, false},
      {"ok", 200, true},
      {"no content", 204, true},
  };
  // Kept because the refused case points the client elsewhere, and each pass must begin at the
  // working server again.
  const QUrl served = client->serviceURL();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Start from an empty waiting list: ten new records take all along.
    client->setServiceURL(served);
    server.setHandler(nullptr);
    client->sendAnalyticsWithEvents(events(10, "Flush"));
    client->waitForPosts();
    // Without this, records kept by the previous failing case would be mixed with those of this
    // one and break the exact comparison below.
    ASSERT_TRUE(client->waitingEvents().isEmpty());

    if (c.status == 0) {
      const QUrl refused = refusingURL();
      ASSERT_FALSE(refused.isEmpty());
      client->setServiceURL(refused);
    } else {
      // The status is copied into the handler, which stays installed after this block has ended.
      server.setHandler([status = c.status](const HttpRequest&) {
        testsupport::HttpResponse response;
        response.status = status;
        response.reason = "Answer";
        return response;
      });
    }
    // Taken after the flush, so the flush's own post is not counted.
    const int before = server.requestCount();
    const GaEventList sent = events(3, QString::fromLatin1(c.name));
    client->sendDataToGoogleAnalytics(sent);
    client->waitForPosts();
    // With a refused connection nothing reaches this server, so there is no request to count.
    if (c.status != 0) {
      EXPECT_EQ(server.requestCount(), before + 1);
    }

    if (c.delivered) {
      EXPECT_TRUE(client->waitingEvents().isEmpty());
      // Delivered records leave nothing to save, so the check of ga.data applies to the failing
      // cases only.
      continue;
    }
    // Compares content and order: a failed post gives its records back complete and in sequence.
    EXPECT_TRUE(client->waitingEvents() == sent) << describe(client->waitingEvents());
    // A quit now writes them to ga.data, for the next start.
    client->cacheData();
    const auto saved = platform::PropertyList::readFile(GaCollectManager::cacheFilePath());
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->toList().size(), 3);
    EXPECT_EQ(saved->toList().at(0).toMap(), sent.at(0));
    // Removed so that the next case cannot pass by reading the file this one left.
    QFile::remove(GaCollectManager::cacheFilePath());
  }
}

TEST_F(AnalyticsFixture, KeptHitsGoOutWithTheNextBatchAndLeaveOnceTaken) {
  server.setHandler([](const HttpRequest&) {
    testsupport::HttpResponse response;
    response.status = 500;
    return response;
  });
  const GaEventList failed = events(2, "Failed");
  client->sendDataToGoogleAnalytics(failed);
  client->waitForPosts();
  // From here the two records count as kept, not as new, and that difference decides when the next
  // batch goes out.
  ASSERT_TRUE(client->waitingEvents() == failed) << describe(client->waitingEvents());

  // Kept hits do not make a batch by themselves: ten new records do.
  server.setHandler(nullptr);
  client->sendAnalyticsWithEvents(events(9, "New"));
  client->waitForPosts();
  // Eleven records wait by now. The two requests are the start-up post and the failed one.
  EXPECT_EQ(server.requestCount(), 2) << "nine new records wait, even with two kept ones";
  client->sendAnalyticsWithEvent(events(1, "New").first());
  const HttpRequest batch = waitForRequest(2);
  // The request has arrived but its answer may still be on the way; a failure would put the
  // records back, so the list is read only after the post has ended.
  client->waitForPosts();
  const QList<QByteArray> lines = batch.body.split('\n');
  // Two kept records and ten new ones: the kept ones ride along once the new ones reach the
  // threshold.
  ASSERT_EQ(lines.size(), 12);
  EXPECT_TRUE(lines.first().contains("ea=Failed"));  // the oldest first
  EXPECT_TRUE(lines.last().contains("ea=New"));
  EXPECT_TRUE(client->waitingEvents().isEmpty());
}

TEST_F(AnalyticsFixture, AtTheEndNoPostOutlivesItsWait) {
  // A service that takes the connection and never answers: the kernel
  // accepts it for the listening socket, nobody reads the request.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  client->setServiceURL(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
  const GaEventList sent = events(2, "Stuck");
  client->sendDataToGoogleAnalytics(sent);
  // Makes sure that the post has really connected. Otherwise finishPosts could meet one that had
  // not started, which is a different case.
  ASSERT_TRUE(silent.waitForNewConnection(10000));
  QThread::msleep(100);  // the request is written and waits for its answer

  QElapsedTimer clock;
  clock.start();
  // Gives running posts 200 ms and then ends them. The bound checked afterwards is far wider than
  // that, to allow for a slow machine, yet still tells an ended post from one that ran into its
  // own time-out.
  client->finishPosts(200);
  // Well below the request's own time-out of thirty seconds.
  EXPECT_LT(clock.elapsed(), 10000);
  // The post has ended: its records are back for ga.data.
  EXPECT_TRUE(client->waitingEvents() == sent) << describe(client->waitingEvents());

  // Posts made afterwards run as before.
  client->setServiceURL(server.url("/"));
  const int before = server.requestCount();
  client->sendDataToGoogleAnalytics(events(1, "After"));
  client->waitForPosts();
  EXPECT_EQ(server.requestCount(), before + 1);
}

TEST_F(AnalyticsFixture, KeptHitsAreBoundedDroppingTheOldest) {
  const int limit = GaCollectManager::kMaxKeptEvents;
  // The limit sets the size of the lists built below, so its range is checked before they are
  // made.
  ASSERT_GT(limit, 10);
  ASSERT_LT(limit, 100000);
  const QUrl refused = refusingURL();
  ASSERT_FALSE(refused.isEmpty());
  client->setServiceURL(refused);
  client->sendDataToGoogleAnalytics(events(limit + 7));
  client->waitForPosts();
  const GaEventList kept = client->waitingEvents();
  ASSERT_EQ(kept.size(), limit);
  // The labels run from 0 to limit + 6. Dropping the seven oldest, 0 to 6, leaves 7 as the first
  // and limit + 6 as the last.
  EXPECT_EQ(kept.first().value("el"), "7");
  EXPECT_EQ(kept.last().value("el"), QString::number(limit + 6));

  // Records loaded from ga.data count against the same bound.
  client->cacheData();
  // Three new records stay below the threshold of ten, so no post takes the list away before
  // loadData runs.
  client->sendAnalyticsWithEvents(events(3, "Queued"));
  client->loadData();
  const GaEventList afterLoad = client->waitingEvents();
  EXPECT_EQ(afterLoad.size(), limit);
  // The last queued record has the label "2". Finding limit + 6 here shows that loaded records go
  // behind the queued ones and that the cut is made at the front.
  EXPECT_EQ(afterLoad.last().value("el"), QString::number(limit + 6));
}

TEST_F(AnalyticsFixture, AppStartSendsMachineRecordsOnFirstRunOnly) {
  DAZGaCollectManager::collectAppStart();
  const HttpRequest r = waitForRequest(1);
  EXPECT_EQ(r.path, "/batch");
  const QString body = QString::fromUtf8(r.body);
  // Five records are fewer than a batch needs, yet they go out at once, so the start records do
  // not pass through the waiting list.
  EXPECT_EQ(r.body.split('\n').size(), 5);
  EXPECT_TRUE(body.contains("&ea=Open"));
  EXPECT_TRUE(body.contains("&ea=SysScreenSize"));
  EXPECT_TRUE(body.contains("&ea=SysLanguage"));
}

// A later run: the client identifier stored by an earlier run is used, the
// start-up still posts ("Version", "test"), and the start event goes alone.
TEST(GaCollectManagerLaterRun, StoredIdentifierNoMachineRecords) {
  // The value comes first and the key second. It must be stored before the client is made, because
  // the client settles at its creation whether this is a first run.
  platform::UserDefaults::standard().setString("earlier-run-client", "UserClientIdentifier");
  LoopbackHttpServer server;
  GaCollectManager::setDefaultServiceURL(server.url("/"));
  GaCollectManager& client = GaCollectManager::shareGaCollectManager();
  EXPECT_FALSE(client.isFirstTimeRunApp());
  EXPECT_EQ(client.userIdentifier(), "earlier-run-client");
  // With no machine records to add, the start event is a list of one and therefore goes to
  // /collect below.
  EXPECT_TRUE(GaCollectManager::getSystemParam().isEmpty());

  ASSERT_TRUE(server.waitForRequests(1));
  const HttpRequest version = server.requests().first();
  EXPECT_EQ(version.path, "/collect");
  EXPECT_TRUE(version.body.contains("&cid=earlier-run-client&"));
  EXPECT_TRUE(version.body.contains("&ec=Version"));

  DAZGaCollectManager::collectAppStart();
  ASSERT_TRUE(server.waitForRequests(2));
  const HttpRequest open = server.requests().at(1);
  EXPECT_EQ(open.path, "/collect");
  EXPECT_FALSE(open.body.contains('\n'));
  EXPECT_TRUE(open.body.contains("&ea=Open"));
  EXPECT_FALSE(open.body.contains("SysScreenSize"));
  // The server is local to this test while the client lives on, so the posts have to end before
  // the server is destroyed.
  client.waitForPosts();
}

// The records a previous run left in ga.data wait for the next batch; the
// file is gone once they are loaded.
TEST(GaCollectManagerNextStart, LoadsWhatThePreviousRunLeft) {
  const GaEventList left = events(3, "Left");
  QVariantList stored;
  for (const GaEvent& e : left) stored << e;
  const QString path = GaCollectManager::cacheFilePath();
  // The client has not been made yet, so the folder may not exist; mkpath also succeeds when it
  // does.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  ASSERT_TRUE(platform::PropertyList::writeFile(path, stored, platform::PropertyList::Format::Xml));

  LoopbackHttpServer server;
  GaCollectManager::setDefaultServiceURL(server.url("/"));
  GaCollectManager& client = GaCollectManager::shareGaCollectManager();
  // Making the client is enough to load the file and remove it; no separate loadData call is
  // needed.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(client.waitingEvents() == left) << describe(client.waitingEvents());
  ASSERT_TRUE(server.waitForRequests(1));
  client.waitForPosts();
  EXPECT_EQ(server.requestCount(), 1) << "loaded records are not posted at once";

  // Three loaded records and seven new ones reach ten. Loaded records thus count as new, unlike
  // those kept after a failed post.
  client.sendAnalyticsWithEvents(events(7, "New"));
  ASSERT_TRUE(server.waitForRequests(2));
  const QList<QByteArray> lines = server.requests().at(1).body.split('\n');
  ASSERT_EQ(lines.size(), 10);
  EXPECT_TRUE(lines.first().contains("ea=Left"));
  EXPECT_TRUE(lines.last().contains("ea=New"));
  client.waitForPosts();
}

// Quitting with nothing waiting leaves an empty array, which the next start
// loads (nothing) and removes.
TEST(GaCollectManagerNextStart, AnEmptyArrayRoundTrips) {
  // With no address set, the start-up record must not end up in the waiting list, or the saved
  // array would not be empty.
  GaCollectManager::setDefaultServiceURL(QUrl());
  GaCollectManager& client = GaCollectManager::shareGaCollectManager();
  ASSERT_TRUE(client.waitingEvents().isEmpty());
  client.cacheData();
  const auto saved = platform::PropertyList::readFile(GaCollectManager::cacheFilePath());
  ASSERT_TRUE(saved.has_value());
  // The type is checked as well because toList() also gives an empty list for a value that is no
  // list at all.
  EXPECT_EQ(saved->typeId(), QMetaType::QVariantList);
  EXPECT_TRUE(saved->toList().isEmpty());
  client.loadData();
  EXPECT_FALSE(QFile::exists(GaCollectManager::cacheFilePath()));
  EXPECT_TRUE(client.waitingEvents().isEmpty());
}

// Posts run on the operation queue: at most five at once, none on the main
// thread, which is never held up by a slow service.
TEST_F(AnalyticsFixture, AtMostFivePostsRunAtOnceOffTheMainThread) {
  // The limits below are derived from this delay. The first five posts must stay unanswered
  // through the wait for them (at most 2000 ms) and the extra 300 ms, which together lie well
  // under 4000.
  constexpr int kDelayMs = 4000;
  server.setHandler([](const HttpRequest&) {
    testsupport::HttpResponse response;
    response.delayMs = kDelayMs;
    return response;
  });
  QElapsedTimer timer;
  timer.start();
  // Each call makes a post of its own, so eight posts compete for the five places.
  for (int i = 0; i < 8; ++i) client->sendDataToGoogleAnalytics(events(1, QString::number(i)));
  EXPECT_LT(timer.elapsed(), kDelayMs / 2) << "queueing a post waited for the service";

  // The main thread does not run its event loop here: the posts need none of it.
  const QDeadlineTimer deadline(kDelayMs / 2);
  while (server.requestCount() < 1 + 5 && !deadline.hasExpired()) QThread::msleep(10);
  ASSERT_EQ(server.requestCount(), 1 + 5);
  // Leaves a sixth post time to show itself; without the pause the next check would merely repeat
  // the one above.
  QThread::msleep(300);
  EXPECT_EQ(server.requestCount(), 1 + 5) << "a sixth post ran beside five unanswered ones";
  // Three posts start only after the first answers, about 4000 ms in, so the wait has to be longer
  // than one delay.
  ASSERT_TRUE(server.waitForRequests(1 + 8, 3 * kDelayMs));
  client->waitForPosts();
}

TEST(GaCollectManagerMachine, LanguageTable) {
  // A name not in the table is reported as "en_us", the empty one included. Region suffixes are
  // not stripped in general: "pt" is known, yet "pt_BR" falls back to English.
  const struct {
    const char* localization;
    const char* reported;
  } cases[] = {{"en", "en_us"}, {"it", "it"},    {"fr", "fr"},    {"de", "de"},
               {"es", "es"},    {"es-419", "es"}, {"zh_HK", "hk"}, {"zh_TW", "hk"},
               {"ja", "jp"},    {"pt", "pt"},     {"ar", "ar"},    {"nl", "en_us"},
               {"", "en_us"},   {"pt_BR", "en_us"}};
  for (const auto& c : cases)
    EXPECT_EQ(GaCollectManager::languageNameForLocalization(c.localization), c.reported)
        << c.localization;
  // The bundle has English only.
  EXPECT_EQ(GaCollectManager::getCurrentLanguageName(), "en_us");
}

TEST(GaCollectManagerMachine, SystemLanguageTimeZoneAndScreen) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject(QVariantList{"fr-CA", "en-US"}, "AppleLanguages");
  EXPECT_EQ(GaCollectManager::getCurLanguageForMacOS(), "fr-CA");
  defaults.setObject(QVariantList{}, "AppleLanguages");
  // An empty language list gives the text "ERROR", so callers cannot detect the failure by testing
  // for an empty string.
  EXPECT_EQ(GaCollectManager::getCurLanguageForMacOS(), "ERROR");

  {
    // The inner block ends the guard's life before the tzset call that follows it, so the C
    // library reads the variable as the guard leaves it.
    testsupport::EnvGuard tz("TZ");
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    EXPECT_EQ(GaCollectManager::getCountryFromTimeZone(), "Asia/Tokyo");
  }
  ::tzset();

  const QSize screen = QGuiApplication::primaryScreen()->size();
  ASSERT_FALSE(screen.isEmpty());
  EXPECT_EQ(GaCollectManager::getSystemPix(),
            QString::number(screen.width()) + '*' + QString::number(screen.height()));
  EXPECT_FALSE(GaCollectManager::getCurMacType().isEmpty());
  const QString version = GaCollectManager::getCurMacSystemVersion();
  EXPECT_TRUE(version == "ERROR" || version.front().isDigit()) << version.toStdString();
}

TEST(DAZGaCollectManager, EventCatalogue) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  auto& client = GaCollectManager::shareGaCollectManager();
  // Returns a copy of the record, so the result stays valid after the temporary list is gone. It
  // is useful only while fewer than ten new records wait, since the tenth hands the list to a
  // post.
  auto last = [&client] { return client.waitingEvents().last(); };
  // Holds one copy of the list, so that size and index refer to the same state.
  auto last2 = [&client] { auto w = client.waitingEvents(); return w.at(w.size() - 2); };

  const int before = client.waitingEvents().size();
  DAZGaCollectManager::collectToolBoxAction(3);
  EXPECT_EQ(client.waitingEvents().size(), before) << "code 3 is no tool";
  DAZGaCollectManager::collectToolBoxAction(16);
  EXPECT_EQ(last(), (GaEvent{{"ec", "Toolbox"}, {"ea", "Toolbox_DVD Copy"}, {"el", "nil"}, {"ev", "1"}}));

  DAZGaCollectManager::collectLoadStart(1);
  EXPECT_EQ(last().value("ev"), "1");
  DAZGaCollectManager::collectLoadStart(5);
  EXPECT_EQ(last().value("ev"), "5");
  // An argument of 0 is reported as "1", not as "0".
  DAZGaCollectManager::collectConvertAll(0, false);
  EXPECT_EQ(last().value("ev"), "1");

  DAZGaCollectManager::collectConvertState(1, "mp4", false);
  // One call adds two records, first the general one and then one named after the format in upper
  // case.
  EXPECT_EQ(last2(), (GaEvent{{"ec", "Convert"}, {"ea", "Convert_State"}, {"el", "Success"}, {"ev", "1"}}));
  EXPECT_EQ(last(), (GaEvent{{"ec", "Convert"}, {"ea", "Convert_MP4_State"}, {"el", "Success"}, {"ev", "1"}}));
  const int n = client.waitingEvents().size();
  DAZGaCollectManager::collectConvertState(2, "mov", true);
  // With the last argument true a single record is added, under "Edit" and without a partner for
  // the format.
  EXPECT_EQ(client.waitingEvents().size(), n + 1);
  EXPECT_EQ(last().value("ec"), "Edit");

  // A limit belongs to the band above it: 128000 is already in the band from 128K, while 63999 is
  // still below 64K. The record times follow the same rule in milliseconds, with 4999 below five
  // seconds and 5000 in the next band.
  EXPECT_EQ(DAZGaCollectManager::audioBitrateBand(128000), "audioInter_less128_192K");
  EXPECT_EQ(DAZGaCollectManager::audioBitrateBand(63999), "audiobitrate_less64K");
  EXPECT_EQ(DAZGaCollectManager::videoBitrateBand(20000000), "videobitrate_greater20KK");
  EXPECT_EQ(DAZGaCollectManager::videoBitrateBand(2999999), "videobitrate_less3KK");
  EXPECT_EQ(DAZGaCollectManager::recordTimeBand(4999), "TimeSecondLess5");
  EXPECT_EQ(DAZGaCollectManager::recordTimeBand(5000), "TimeSecondLess5_10");
  EXPECT_EQ(DAZGaCollectManager::recordTimeBand(240000), "TimeSecondGreater240");
}
