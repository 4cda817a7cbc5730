#include "MediaFixtures.h"
#include "OVUltraPlayer.h"
#include "PlayerRecorder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace testsupport;

namespace {

// Opens `path` and plays it from the open handler, as the player window does.
bool openAndPlay(OVUltraPlayer& player, PlayerRecorder& rec, const QString& path, int sourceType = 1,
                 int programID = -1) {
  player.setDelegate(&rec);
  return player.open(path, programID, OVUltraPlayer::kPlayTypeLocal, sourceType, [&] {
    rec.events.append({QStringLiteral("handler"), 0, QString()});
    player.setVolume(50);
    player.play();
  });
}

}  // namespace

TEST(OVUltraPlayer, PlaysAFileToTheEndWithReportsInOrder) {
  const QString mp4 = fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  OVUltraPlayer player;
  PlayerRecorder rec;
  QWidget* view = player.playView();
  view->resize(320, 240);
  view->show();
  ASSERT_TRUE(openAndPlay(player, rec, mp4));
  // Known at once, from the probe.
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusOpening);
  EXPECT_NEAR(player.duration(), 2.0, 0.1);
  EXPECT_TRUE(player.videoEnabled());
  EXPECT_TRUE(player.seekabled());
  ASSERT_TRUE(waitFor([&] { return rec.has("end") || rec.has("error"); }, 20000)) << rec.names().join(' ').toStdString();
  EXPECT_FALSE(rec.has("error"));
  const QStringList names = rec.names();
  ASSERT_GE(names.size(), 4);
  EXPECT_EQ(names[0], "handler");
  EXPECT_EQ(names[1], "info");
  EXPECT_EQ(names[2], "started");
  EXPECT_EQ(names.last(), "end");
  EXPECT_GE(rec.count("progress"), 2);
  EXPECT_LE(rec.count("progress"), 16);  // a few a second, not one a frame
  EXPECT_EQ(player.playStatus(), OVUltraPlayer::kStatusEnded);
  EXPECT_EQ(rec.offMainThread, 0);
}
