// DVDs authored end to end through the controller's entry points, from
// clips generated with ffmpeg, with the real engine, renderer, builder,
// ISO tool and burner, read back with lsdvd, ffprobe, dvdunauthor and
// spuunmux.

#include <gtest/gtest.h>

#include "AuthoringJobSupport.h"
#include "AuthoringTestSupport.h"
#include "MediaDVDController.h"

using namespace authoringjob;

TEST(AuthoringRoad, Smoke) {
  const QString a = authoringtest::clip(QStringLiteral("road-hd-3s.mp4"), 3, QStringLiteral("1280x720"));
  ASSERT_FALSE(a.isEmpty());
  const IM_MediaItemList items = authoringtest::loadItems({a});
  ASSERT_EQ(items.size(), 1);
  MediaDVDController ctrl;
  AuthoringRecorder rec(&ctrl);
  QString why;
  ASSERT_TRUE(ctrl.prepareDVDCreateParam(
      items, {}, {{"tvType", 0}, {"ratioType", 0}, {"qualityType", 1}}, 100, 0, &why))
      << why.toStdString();
  const QString out = dvdtest::freshFolder(QStringLiteral("road")) + QStringLiteral("/My DVD");
  ctrl.createDVDFolder(out);
  ASSERT_TRUE(rec.waitForEnd(600000));
  ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
  expectProgressInShares(rec, 1);
  for (const TitleFacts& t : lsdvdTitles(out))
    qDebug() << t.length << t.format << t.aspect << t.width << t.height << t.fps << t.audioStreams;
  qDebug() << entries(out) << entries(out + "/VIDEO_TS");
}
