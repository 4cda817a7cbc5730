// The analytics an import sends for its items: built off the main thread,
// they must still be the records of each item, in the order of the items,
// between the load's start and success records.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "GaCollectManager.h"
#include "ImportTestSupport.h"
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

using namespace importtest;
using testsupport::waitFor;

namespace {

// Every record the service received, in order, as (action, label, value).
QList<QStringList> received(const testsupport::LoopbackHttpServer& server) {
  QList<QStringList> out;
  for (const testsupport::HttpRequest& r : server.requests()) {
    for (const QByteArray& line : r.body.split('\n')) {
      const QUrlQuery q(QString::fromUtf8(line.trimmed()));
      if (q.queryItemValue(QStringLiteral("ec"), QUrl::FullyDecoded) == QLatin1String("Filler"))
        continue;
      out << QStringList{q.queryItemValue(QStringLiteral("ea"), QUrl::FullyDecoded),
                         q.queryItemValue(QStringLiteral("el"), QUrl::FullyDecoded),
                         q.queryItemValue(QStringLiteral("ev"), QUrl::FullyDecoded)};
    }
  }
  return out;
}

// Sends what still waits in the client (with fillers to make a batch).
void flush(GaCollectManager& client) {
  GaEventList filler;
  for (int i = 0; i < 10; ++i) filler << GaCollectManager::getDicWith("Filler", "Filler");
  client.sendAnalyticsWithEvents(filler);
  client.waitForPosts();
}

}  // namespace

TEST(ImportAnalytics, ItemRecordsArriveInOrderBetweenStartAndSuccess) {
  GaCollectManager& client = GaCollectManager::shareGaCollectManager();
  client.setServiceURL(QUrl());
  flush(client);
  testsupport::LoopbackHttpServer server;
  client.setServiceURL(server.url(QStringLiteral("/ga")));

  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, KUDKeyShowLoadDVDPreferencesWindow);
  defaults.setInteger(1, KUDKeyConvertExportContent);
  QWidget window;
  window.resize(640, 480);
  window.show();
  RecordingDelegate delegate;
  MediaLoaderCtr ctr;
  ctr.setDelegate(&delegate);
  const QString dir = freshDir(QStringLiteral("analytics"));
  const QString video = dir + QStringLiteral("/clip.mp4");
  const QString song = dir + QStringLiteral("/song.wav");
  ASSERT_TRUE(copyFile(testsupport::fixtureMp4(), video));
  ASSERT_TRUE(copyFile(testsupport::fixtureWav(), song));

  ctr.runSheetForWindow(&window, 0, {video, song});
  ASSERT_TRUE(waitFor([&] { return delegate.endCount == 1; }, 30000));
  ctr.setDelegate(nullptr);
  ASSERT_TRUE(delegate.result.has_value());
  ASSERT_EQ(delegate.result->size(), 2);
  ASSERT_TRUE(MediaLoaderCtr::waitForLoadAnalytics(20000));
  // The client posts batches on several threads: let the batch under way
  // arrive before the rest is sent, so that arrival order is sending order.
  client.waitForPosts();
  flush(client);
  client.setServiceURL(QUrl());

  // What the items' records must be, built here from the items themselves.
  QList<QStringList> expected;
  expected << QStringList{"Load_State", "Start", "2"};
  for (const IM_MediaItemPtr& item : *delegate.result)
    for (const QVariant& e : MediaLoaderCtr::DataCollect(*item, &delegate)) {
      const QVariantMap m = e.toMap();
      expected << QStringList{m.value("ea").toString(), m.value("el").toString(),
                              m.value("ev").toString()};
    }
  expected << QStringList{"Load_State", "Success", "2"};
  EXPECT_EQ(received(server), expected);

  // The bands of the two short, small files, for a page that is not the
  // Convert list; the song has no frame rate.
  const QList<QStringList> got = received(server);
  ASSERT_GE(got.size(), 4);
  EXPECT_EQ(got[1], (QStringList{"burn_InputFileLen_other", "burn_less6", "1"}));
  EXPECT_EQ(got[2], (QStringList{"burn_IputFilet_size_other", "burn_In_Less50mb", "1"}));
  int lengths = 0, frames = 0;
  for (const QStringList& r : got) {
    lengths += r[0] == QLatin1String("burn_InputFileLen_other");
    frames += r[0] == QLatin1String("burn_InputFrame_other");
  }
  EXPECT_EQ(lengths, 2);
  EXPECT_EQ(frames, 1);
}
