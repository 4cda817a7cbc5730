#include "MediaPlayerWinCtrl.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

TEST(SnapshotNameTest, AddSlashReturnGivesOneTrailingSlash) {
  const struct {
    QString in, out;
  } cases[] = {
      {QString(), QStringLiteral("/")},
      {QStringLiteral("/pics"), QStringLiteral("/pics/")},
      {QStringLiteral("/pics/"), QStringLiteral("/pics/")},
      {QStringLiteral("rel"), QStringLiteral("rel/")},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaPlayerWinCtrl::AddSlashReturn(c.in), c.out) << qPrintable(c.in);
}

TEST(SnapshotNameTest, NamesCountUpAndSkipTakenOnes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  EXPECT_EQ(MediaPlayerWinCtrl::GetSnapshotName(folder, QStringLiteral("movie"), QStringLiteral(".jpg")),
            folder + QStringLiteral("/movie_00000.jpg"));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/movie_00000.jpg"), "x"));
  EXPECT_EQ(MediaPlayerWinCtrl::GetSnapshotName(folder + QStringLiteral("/"), QStringLiteral("movie"),
                                                QStringLiteral(".jpg")),
            folder + QStringLiteral("/movie_00001.jpg"));
  // A hole is filled; a folder or a dangling link under the name counts as taken.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/movie_00001.jpg")));
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/movie_00002.jpg")));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/movie_00004.jpg"), "x"));
  EXPECT_EQ(MediaPlayerWinCtrl::GetSnapshotName(folder, QStringLiteral("movie"), QStringLiteral(".jpg")),
            folder + QStringLiteral("/movie_00003.jpg"));
  // No video name: "snapshot".
  EXPECT_EQ(MediaPlayerWinCtrl::GetSnapshotName(folder, QString(), QStringLiteral(".png")),
            folder + QStringLiteral("/snapshot_00000.png"));
}

TEST(SnapshotNameTest, EveryNameTakenGivesNoNameInsteadOfTheLastOne) {
  // All 100000 names reported taken: nothing is handed out for overwriting.
  QSet<QString> asked;
  const QString name = MediaPlayerWinCtrl::GetSnapshotName(
      QStringLiteral("/pics"), QStringLiteral("clip"), QStringLiteral(".jpg"),
      MediaPlayerWinCtrl::kLastSnapshotCounter, [&asked](const QString& path) {
        asked.insert(path);
        return true;
      });
  EXPECT_TRUE(name.isEmpty());
  EXPECT_EQ(asked.size(), 100000);
  EXPECT_TRUE(asked.contains(QStringLiteral("/pics/clip_99999.jpg")));
  EXPECT_FALSE(asked.contains(QStringLiteral("/pics/clip_100000.jpg")));

  // Only the last one free: it is the one given.
  EXPECT_EQ(MediaPlayerWinCtrl::GetSnapshotName(QStringLiteral("/pics"), QStringLiteral("clip"), QStringLiteral(".jpg"),
                                                MediaPlayerWinCtrl::kLastSnapshotCounter,
                                                [](const QString& path) { return !path.endsWith(QStringLiteral("_99999.jpg")); }),
            QStringLiteral("/pics/clip_99999.jpg"));

  // The same on disk with a small limit.
  QTemporaryDir dir;
  for (int i = 0; i <= 2; ++i)
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/clip_0000%1.jpg").arg(i), "keep"));
  EXPECT_TRUE(MediaPlayerWinCtrl::GetSnapshotName(dir.path(), QStringLiteral("clip"), QStringLiteral(".jpg"), 2).isEmpty());
}
