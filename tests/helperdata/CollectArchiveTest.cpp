// Archives of a product folder: what goes in and how, and how an archive over
// the size cap is brought under it by giving up data, always ending.

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include "CollectTestEnv.h"
#include "OVHPZipFileManager.h"
#include "DateTimeZones.h"

using namespace collecttest;

namespace {

QStringList days(int count) {
  QStringList out;
  QDate day(2017, 1, 1);
  for (int i = 0; i < count; ++i) out << day.addDays(i).toString(QStringLiteral("yy.MM.dd"));
  return out;
}

class CollectArchive : public CollectTestEnv {
 protected:
  QString productFolder() const {
    return OVHPConfig::currentDataRoom() + QStringLiteral("/1001/2.0");
  }
  QString archivePath() const {
    return OVHPZipFileManager::zipFilePath(QStringLiteral("1001"), QStringLiteral("2.0"));
  }
  bool zip() const {
    return OVHPZipFileManager().zipSingleProductFiles(productFolder(), QStringLiteral("1001"),
                                                      QStringLiteral("2.0"));
  }
};

TEST_F(CollectArchive, EntriesAreRelativeDeflatedAndDatedByTheirLocalTime) {
  makeProduct(productFolder(), {QStringLiteral("17.03.07"), QStringLiteral("17.03.08")}, 5000, 300);
  const QDateTime stamp(QDate(2017, 3, 7), QTime(21, 14, 36), kLocalZone);
  {
    QFile f(productFolder() + QStringLiteral("/data/17.03.07.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(zip());
  // Only the archive itself is left in the folder (no temporary file).
  EXPECT_EQ(QDir(OVHPConfig::roomLanuchPath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(archivePath()).fileName()});
  const QStringList listing = zipListing(archivePath());
  ASSERT_EQ(listing.size(), 4) << listing.join(u'\n').toStdString();
  QStringList names;
  for (const QString& line : listing) {
    const QStringList f = line.split(u'|');
    names << f[0];
    EXPECT_EQ(f[2], QStringLiteral("8")) << line.toStdString();     // deflated
    EXPECT_EQ(f[3], QStringLiteral("True")) << line.toStdString();  // CRC right
    if (f[0] == QLatin1String("data/17.03.07.xml")) {
      EXPECT_EQ(f[1], QStringLiteral("2017-03-07 21:14:36"));
    }
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{"custom/t1/17.03.08.txt", "data/17.03.07.xml", "data/17.03.08.xml",
                                "head.xml"}));
}

TEST_F(CollectArchive, AFolderWithoutDataGivesNoArchive) {
  struct Case {
    const char* what;
    bool emptyDataFolder;
  };
  for (const Case& c : {Case{"head.xml only", false}, Case{"empty data folder", true}}) {
    SCOPED_TRACE(c.what);
    QDir(productFolder()).removeRecursively();
    makeProduct(productFolder(), {}, 0);
    if (c.emptyDataFolder) QDir().mkpath(productFolder() + QStringLiteral("/data"));
    EXPECT_FALSE(zip());
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    EXPECT_TRUE(QDir(OVHPConfig::roomLanuchPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(productFolder() + QStringLiteral("/head.xml")));
  }
}

// Day files are incompressible, so sizes are foreseeable. "deleted" counts the
// oldest day files that must go; -1 means "at least one, the rest kept".
TEST_F(CollectArchive, AnArchiveOverTheCapShrinksAndTheLoopEnds) {
  struct Case {
    const char* what;
    qint64 cap;  // 0: the default
    int days;
    int daySize;
    int customSize;
    bool zipped;
    int keptDays;  // -1: some, checked against the cap
  };
  const Case cases[] = {
      // round((S - 1) * n / S) is far below 1 here: each round still drops one.
      {"a cap far under one MiB", 20000, 10, 3000, 0, true, -1},
      {"just over the cap", 31000, 10, 3000, 0, true, 9},
      {"nothing fits at all", 1000, 5, 3000, 0, false, 0},
      {"custom strings go first", 20000, 4, 3000, 30000, true, 4},
      {"the default cap, 30 days of 3 MiB", 0, 30, 100 * 1024, 0, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QVariantMap info;
    if (c.cap > 0) info.insert(QStringLiteral("DataMaxFileSize"), c.cap);
    setInfo(info);
    QDir(productFolder()).removeRecursively();
    makeProduct(productFolder(), days(c.days), c.daySize, c.customSize);
    EXPECT_EQ(zip(), c.zipped);
    const QStringList kept = dayFiles(productFolder());
    EXPECT_FALSE(QFileInfo::exists(productFolder() + QStringLiteral("/custom/t1/17.03.08.txt")) &&
                 c.customSize > 0);
    if (!c.zipped) {
      EXPECT_FALSE(QFileInfo::exists(archivePath()));
      EXPECT_TRUE(kept.isEmpty());
      continue;
    }
    const qint64 cap = c.cap > 0 ? c.cap : 1048576;
    EXPECT_LE(QFileInfo(archivePath()).size(), cap);
    if (c.keptDays >= 0) {
      EXPECT_EQ(kept.size(), c.keptDays);
    }
    EXPECT_GE(kept.size(), 1);
    EXPECT_LT(kept.size(), c.days + (c.customSize > 0 ? 1 : 0));
    // What is kept is always the newest days.
    QStringList newest;
    for (const QString& d : days(c.days).mid(c.days - kept.size()))
      newest << d + QStringLiteral(".xml");
    EXPECT_EQ(kept, newest);
    // And the archive holds just those.
    QStringList inZip;
    for (const QString& line : zipListing(archivePath())) inZip << line.section(u'|', 0, 0);
    inZip.sort();
    QStringList expected{QStringLiteral("head.xml")};
    for (const QString& d : newest) expected << QStringLiteral("data/") + d;
    expected.sort();
    EXPECT_EQ(inZip, expected);
  }
}

TEST_F(CollectArchive, TheDeleteCountFollowsTheSizeAboveOneMiB) {
  struct Case {
    int count;
    double sizeMiB;
    int expected;
  };
  const Case cases[] = {{30, 3.0, 20}, {10, 2.0, 5}, {10, 1.05, 0}, {10, 0.03, -323}};
  for (const Case& c : cases)
    EXPECT_EQ(OVHPZipFileManager::calculateToDeleteFiles(c.count, c.sizeMiB, 1.0), c.expected)
        << c.count << " " << c.sizeMiB;
  // Oldest day first, whatever order the names come in.
  QStringList names{"/d/17.03.08.xml", "/d/16.12.31.xml", "/d/17.01.02.xml", "/d/notes.xml"};
  std::sort(names.begin(), names.end(), &OVHPZipFileManager::fileSort);
  EXPECT_EQ(names,
            (QStringList{"/d/16.12.31.xml", "/d/17.01.02.xml", "/d/17.03.08.xml", "/d/notes.xml"}));
}

}  // namespace
