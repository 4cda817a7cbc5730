#include "DAZGaCollectManager.h"
#include "GaCollectManager.h"

#include "LoopbackHttpServer.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::HttpRequest;
using testsupport::LoopbackHttpServer;

namespace {

// Every test runs in its own process, so the shared client is made here
// once, pointed at a loopback server before its start-up post.
struct AnalyticsFixture : ::testing::Test {
  LoopbackHttpServer server;
  GaCollectManager* client = nullptr;

  void SetUp() override {
    GaCollectManager::setDefaultServiceURL(server.url("/"));
    client = &GaCollectManager::shareGaCollectManager();
    // The start-up post of ("Version", "test").
    ASSERT_TRUE(server.waitForRequests(1));
  }

  QList<QByteArray> bodyLines(const HttpRequest& r) { return r.body.split('\n'); }

  HttpRequest waitForRequest(int index) {
    EXPECT_TRUE(server.waitForRequests(index + 1));
    return server.requests().value(index);
  }
};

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
  EXPECT_TRUE(client->isFirstTimeRunApp());
}

TEST_F(AnalyticsFixture, TenWaitingRecordsGoOutAsOneBatch) {
  client->sendAnalyticsWithEvents(events(9));
  client->waitForPosts();
  EXPECT_EQ(server.requestCount(), 1) << "nine records must wait";
  client->sendAnalyticsWithEvent(events(1).first());
  const HttpRequest batch = waitForRequest(1);
  EXPECT_EQ(batch.path, "/batch");
  EXPECT_EQ(batch.body.split('\n').size(), 10);
  EXPECT_EQ(batch.body.count("\r\n"), 9);
  EXPECT_FALSE(batch.body.endsWith("\r\n"));
  EXPECT_TRUE(client->waitingEvents().isEmpty());
}

TEST_F(AnalyticsFixture, AListCompletingTheBatchGoesOutWhole) {
  client->sendAnalyticsWithEvents(events(9));
  client->sendAnalyticsWithEvents(events(4));
  const HttpRequest batch = waitForRequest(1);
  EXPECT_EQ(batch.body.split('\n').size(), 13);
}

TEST_F(AnalyticsFixture, EmptyRecordsMakeNoLinesButCountForTheAddress) {
  const GaEvent empty = GaCollectManager::getDicWith(QString(), QString());
  EXPECT_TRUE(empty.isEmpty());
  client->sendDataToGoogleAnalytics({empty, GaCollectManager::getDicWith("C", "A")});
  const HttpRequest r = waitForRequest(1);
  EXPECT_EQ(r.path, "/batch");
  EXPECT_EQ(r.body.split('\n').size(), 1);

  client->sendDataToGoogleAnalytics({empty, empty});
  client->waitForPosts();
  EXPECT_EQ(server.requestCount(), 2) << "a batch of empty records sends nothing";
}

TEST_F(AnalyticsFixture, WaitingRecordsSurviveAQuitThroughGaData) {
  client->sendAnalyticsWithEvents(events(3));
  client->cacheData();
  const auto saved = platform::PropertyList::readFile(GaCollectManager::cacheFilePath());
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->toList().size(), 3);
  EXPECT_EQ(saved->toList().at(2).toMap().value("el"), "2");

  // The next start: loaded into the waiting list and the file removed.
  client->sendAnalyticsWithEvents(events(1, "Other"));
  client->loadData();
  EXPECT_FALSE(QFile::exists(GaCollectManager::cacheFilePath()));
  EXPECT_EQ(client->waitingEvents().size(), 3 + 1 + 3);

  // A damaged file is removed without loading anything.
  testsupport::writeFile(GaCollectManager::cacheFilePath(), "not a property list");
  client->loadData();
  EXPECT_FALSE(QFile::exists(GaCollectManager::cacheFilePath()));
  EXPECT_EQ(client->waitingEvents().size(), 7);
}

TEST_F(AnalyticsFixture, AppStartSendsMachineRecordsOnFirstRunOnly) {
  DAZGaCollectManager::collectAppStart();
  const HttpRequest r = waitForRequest(1);
  EXPECT_EQ(r.path, "/batch");
  const QString body = QString::fromUtf8(r.body);
  EXPECT_EQ(r.body.split('\n').size(), 5);
  EXPECT_TRUE(body.contains("&ea=Open"));
  EXPECT_TRUE(body.contains("&ea=SysScreenSize"));
  EXPECT_TRUE(body.contains("&ea=SysLanguage"));
}

TEST(DAZGaCollectManager, EventCatalogue) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  auto& client = GaCollectManager::shareGaCollectManager();
  auto last = [&client] { return client.waitingEvents().last(); };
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
  DAZGaCollectManager::collectConvertAll(0, false);
  EXPECT_EQ(last().value("ev"), "1");

  DAZGaCollectManager::collectConvertState(1, "mp4", false);
  EXPECT_EQ(last2(), (GaEvent{{"ec", "Convert"}, {"ea", "Convert_State"}, {"el", "Success"}, {"ev", "1"}}));
  EXPECT_EQ(last(), (GaEvent{{"ec", "Convert"}, {"ea", "Convert_MP4_State"}, {"el", "Success"}, {"ev", "1"}}));
  const int n = client.waitingEvents().size();
  DAZGaCollectManager::collectConvertState(2, "mov", true);
  EXPECT_EQ(client.waitingEvents().size(), n + 1);
  EXPECT_EQ(last().value("ec"), "Edit");

  EXPECT_EQ(DAZGaCollectManager::audioBitrateBand(128000), "audioInter_less128_192K");
  EXPECT_EQ(DAZGaCollectManager::audioBitrateBand(63999), "audiobitrate_less64K");
  EXPECT_EQ(DAZGaCollectManager::videoBitrateBand(20000000), "videobitrate_greater20KK");
  EXPECT_EQ(DAZGaCollectManager::videoBitrateBand(2999999), "videobitrate_less3KK");
  EXPECT_EQ(DAZGaCollectManager::recordTimeBand(4999), "TimeSecondLess5");
  EXPECT_EQ(DAZGaCollectManager::recordTimeBand(5000), "TimeSecondLess5_10");
  EXPECT_EQ(DAZGaCollectManager::recordTimeBand(240000), "TimeSecondGreater240");
}
