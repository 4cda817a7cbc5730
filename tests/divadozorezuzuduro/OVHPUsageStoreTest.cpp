#include "OVHPUsageStore.h"

#include "FileReplacementCounter.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using Kind = OVHPUsageCount::Kind;

namespace {

// A store file of its own in the test's home.
QString freshPath() {
  const QString dir = testsupport::homeDir() + QStringLiteral("/usage-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces);
  QDir().mkpath(dir);
  return dir + QStringLiteral("/UsageCounters.plist");
}

QVariantMap entry(const QString& kind, const QString& target, const QString& key, const QVariant& count) {
  return {{"Kind", kind}, {"Target", target}, {"Key", key}, {"Count", count}};
}

bool writeStore(const QString& path, const QVariantList& counts) {
  return platform::PropertyList::writeFile(path, QVariantMap{{"Version", 1}, {"Counts", counts}},
                                           platform::PropertyList::Format::Xml);
}

std::string describe(const QList<OVHPUsageCount>& counts) {
  QStringList out;
  for (const OVHPUsageCount& c : counts)
    out << QStringLiteral("%1:%2/%3=%4").arg(OVHPUsageCount::kindName(c.kind), c.target, c.key).arg(c.amount);
  return out.join(' ').toStdString();
}

}  // namespace

TEST(OVHPUsageStore, CountsOutliveTheProcessInAPropertyList) {
  const QString path = freshPath();
  {
    OVHPUsageStore store(path);
    ASSERT_TRUE(store.load());
    EXPECT_TRUE(store.add(Kind::Common, "Record_Complete", "Yes"));
    EXPECT_TRUE(store.add(Kind::Common, "Record_Complete", "Yes"));
    EXPECT_TRUE(store.add(Kind::AutoCreated, "RecordTime", "42"));
    EXPECT_TRUE(store.add(Kind::CustomString, "Notes", "free text, with = & signs"));
    EXPECT_TRUE(store.add(Kind::AutoCreated, "Record_Complete", "Yes", 5));  // another kind, its own count
    ASSERT_TRUE(store.save());
  }
  // Standard plist readers see the layout.
  const auto root = platform::PropertyList::readFile(path);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->toMap().value("Version").toInt(), 1);
  const QVariantList entries = root->toMap().value("Counts").toList();
  ASSERT_EQ(entries.size(), 4);
  EXPECT_TRUE(entries.contains(entry("Common", "Record_Complete", "Yes", 2)));
  EXPECT_TRUE(entries.contains(entry("AutoCreated", "RecordTime", "42", 1)));

  OVHPUsageStore next(path);
  ASSERT_TRUE(next.load());
  const QList<OVHPUsageCount> want = {
      {Kind::Common, "Record_Complete", "Yes", 2},
      {Kind::AutoCreated, "RecordTime", "42", 1},
      {Kind::AutoCreated, "Record_Complete", "Yes", 5},
      {Kind::CustomString, "Notes", "free text, with = & signs", 1},
  };
  EXPECT_TRUE(next.counts() == want) << describe(next.counts());
}

TEST(OVHPUsageStore, CountsMadeBeforeTheLoadAddToTheFile) {
  const QString path = freshPath();
  ASSERT_TRUE(writeStore(path, {entry("Common", "ImportFrom", "DragImport", 3)}));
  OVHPUsageStore store(path);
  EXPECT_TRUE(store.add(Kind::Common, "ImportFrom", "DragImport"));
  EXPECT_TRUE(store.add(Kind::Common, "ImportFrom", "MenuImport"));
  ASSERT_TRUE(store.load());
  EXPECT_EQ(store.amount(Kind::Common, "ImportFrom", "DragImport"), 4);
  ASSERT_TRUE(store.save());
  OVHPUsageStore next(path);
  ASSERT_TRUE(next.load());
  EXPECT_EQ(next.amount(Kind::Common, "ImportFrom", "DragImport"), 4);
  EXPECT_EQ(next.amount(Kind::Common, "ImportFrom", "MenuImport"), 1);

  // Nothing changed since the load: nothing to write.
  testsupport::FileReplacementCounter replaced(path);
  ASSERT_TRUE(replaced.isValid());
  EXPECT_TRUE(next.save());
  EXPECT_EQ(replaced.count(), 0);
  next.add(Kind::Common, "ImportFrom", "MenuImport");
  EXPECT_TRUE(next.save());
  EXPECT_EQ(replaced.count(), 1) << "a write replaces the file in one step";
}

TEST(OVHPUsageStore, ADamagedFileIsKeptAsideAndTheStoreStartsAfresh) {
  const struct {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"not a property list", "\x01\x02 garbage"},
      {"cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Counts</key><array>"},
      {"an array", platform::PropertyList::toData(QVariantList{1, 2}, platform::PropertyList::Format::Xml)},
      {"no count list", platform::PropertyList::toData(QVariantMap{{"Counts", "x"}},
                                                       platform::PropertyList::Format::Binary)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = freshPath();
    ASSERT_TRUE(testsupport::writeFile(path, c.content));
    ASSERT_TRUE(testsupport::writeFile(path + ".corrupt", "an older damaged copy"));
    OVHPUsageStore store(path);
    store.add(Kind::Common, "Early", "Count");
    EXPECT_FALSE(store.load());
    EXPECT_EQ(testsupport::readFile(path + ".corrupt.1"), c.content);
    EXPECT_EQ(testsupport::readFile(path + ".corrupt"), "an older damaged copy");
    EXPECT_TRUE(store.counts() == (QList<OVHPUsageCount>{{Kind::Common, "Early", "Count", 1}}));
    ASSERT_TRUE(store.save());
    OVHPUsageStore next(path);
    EXPECT_TRUE(next.load());
    EXPECT_EQ(next.amount(Kind::Common, "Early", "Count"), 1);
  }
}

TEST(OVHPUsageStore, EntriesThatMakeNoSenseAreSkipped) {
  const QString path = freshPath();
  ASSERT_TRUE(writeStore(path, {entry("Common", "Good", "One", 2), entry("Unknown", "Bad", "Kind", 1),
                                entry("Common", "Bad", "Count", "many"), entry("Common", "Bad", "Zero", 0),
                                entry("Common", "Bad", "Negative", -5), entry("Common", "", "NoTarget", 1),
                                entry("AutoCreated", "Bad", "", 1), QVariant("not a dictionary"),
                                entry("CustomString", "Good", "Two", 7)}));
  OVHPUsageStore store(path);
  ASSERT_TRUE(store.load());
  const QList<OVHPUsageCount> want = {{Kind::Common, "Good", "One", 2}, {Kind::CustomString, "Good", "Two", 7}};
  EXPECT_TRUE(store.counts() == want) << describe(store.counts());
}

TEST(OVHPUsageStore, APathThatCannotBeReadIsLeftAlone) {
  const QString path = freshPath();
  // A folder where the file should be: it exists and cannot be read as a file.
  ASSERT_TRUE(QDir().mkpath(path));
  ASSERT_TRUE(testsupport::writeFile(path + "/inside", "keep me"));
  OVHPUsageStore store(path);
  store.add(Kind::Common, "G", "K");
  EXPECT_FALSE(store.load());
  EXPECT_FALSE(store.save());
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(testsupport::readFile(path + "/inside"), "keep me");
  EXPECT_FALSE(QFileInfo::exists(path + ".corrupt"));
  EXPECT_EQ(store.amount(Kind::Common, "G", "K"), 1) << "the count stays in memory";
}

TEST(OVHPUsageStore, BoundedInEntriesAndTextLength) {
  OVHPUsageStore store(freshPath());
  ASSERT_TRUE(store.load());
  for (int i = 0; i < OVHPUsageStore::kMaxEntries; ++i)
    ASSERT_TRUE(store.add(Kind::AutoCreated, "RecordTime", QString::number(i)));
  EXPECT_FALSE(store.add(Kind::AutoCreated, "RecordTime", "one too many"));
  EXPECT_EQ(store.amount(Kind::AutoCreated, "RecordTime", "one too many"), 0);
  EXPECT_TRUE(store.add(Kind::AutoCreated, "RecordTime", "7")) << "held counts go on counting";
  EXPECT_EQ(store.amount(Kind::AutoCreated, "RecordTime", "7"), 2);
  EXPECT_EQ(store.counts().size(), OVHPUsageStore::kMaxEntries);

  OVHPUsageStore texts(freshPath());
  const QString longKey(5000, QLatin1Char('k'));
  EXPECT_TRUE(texts.add(Kind::CustomString, QString(400, QLatin1Char('t')), longKey));
  ASSERT_EQ(texts.counts().size(), 1);
  EXPECT_EQ(texts.counts().first().key.size(), OVHPUsageStore::kMaxTextLength);
  EXPECT_EQ(texts.counts().first().target.size(), OVHPUsageStore::kMaxTextLength);
  EXPECT_FALSE(texts.add(Kind::Common, "", "key"));
  EXPECT_FALSE(texts.add(Kind::Common, "target", ""));
  EXPECT_FALSE(texts.add(Kind::Common, "target", "key", 0));
}

TEST(OVHPUsageStore, TakingAwayNeverGoesBelowZero) {
  OVHPUsageStore store(freshPath());
  store.add(Kind::Common, "G", "A", 5);
  store.add(Kind::Common, "G", "B", 2);
  store.add(Kind::Common, "G", "A");  // counted while a hand-over was under way
  store.subtract({{Kind::Common, "G", "A", 5}, {Kind::Common, "G", "B", 9}, {Kind::AutoCreated, "G", "A", 1}});
  EXPECT_TRUE(store.counts() == (QList<OVHPUsageCount>{{Kind::Common, "G", "A", 1}})) << describe(store.counts());
}

TEST(OVHPUsageCount, CollectionTypesOfTheHelper) {
  EXPECT_EQ((OVHPUsageCount{Kind::Common, {}, {}, 0}).collectionType(), "3");
  EXPECT_EQ((OVHPUsageCount{Kind::AutoCreated, {}, {}, 0}).collectionType(), "4");
  EXPECT_EQ((OVHPUsageCount{Kind::CustomString, {}, {}, 0}).collectionType(), "5");
  for (Kind k : {Kind::Common, Kind::AutoCreated, Kind::CustomString})
    EXPECT_EQ(OVHPUsageCount::kindFromName(OVHPUsageCount::kindName(k)), k);
  EXPECT_FALSE(OVHPUsageCount::kindFromName("common").has_value());
}
