#include "OVHPHelper.h"

#include "PropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

using Kind = OVHPUsageCount::Kind;

namespace {

QString freshPath() {
  const QString dir = testsupport::homeDir() + QStringLiteral("/usage-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces);
  QDir().mkpath(dir);
  return dir + QStringLiteral("/UsageCounters.plist");
}

// What the store file holds, as (kind, target, key) -> count.
QMap<QString, qint64> fileCounts(const QString& path) {
  QMap<QString, qint64> out;
  const auto root = platform::PropertyList::readFile(path);
  if (!root) return out;
  for (const QVariant& v : root->toMap().value("Counts").toList()) {
    const QVariantMap e = v.toMap();
    out.insert(e.value("Kind").toString() + ':' + e.value("Target").toString() + '/' + e.value("Key").toString(),
               e.value("Count").toLongLong());
  }
  return out;
}

std::string describe(const QList<OVHPUsageCount>& counts) {
  QStringList out;
  for (const OVHPUsageCount& c : counts)
    out << QStringLiteral("%1:%2/%3=%4").arg(OVHPUsageCount::kindName(c.kind), c.target, c.key).arg(c.amount);
  return out.join(' ').toStdString();
}

// A helper stand-in at the other end of the link.
class FakeLink : public OVHPHelperLink {
 public:
  bool isAlive() override {
    std::unique_lock<std::mutex> l(mutex_);
    ++aliveAsked_;
    threads_ << QThread::currentThread();
    released_.wait_until(l, holdEnd_, [this] { return !holdAlive_; });
    return alive_;
  }

  qint64 collectData(const OVHPUsageCount& count) override {
    std::lock_guard<std::mutex> l(mutex_);
    threads_ << QThread::currentThread();
    if (throwOnCollect_) throw std::runtime_error("link broke");
    if (takeAtMost_ >= 0 && int(received_.size()) >= takeAtMost_) return 0;
    received_ << count;
    return count.amount;
  }

  void setAlive(bool alive) {
    std::lock_guard<std::mutex> l(mutex_);
    alive_ = alive;
  }
  void setTakeAtMost(int n) {
    std::lock_guard<std::mutex> l(mutex_);
    takeAtMost_ = n;
  }
  void setThrow(bool t) {
    std::lock_guard<std::mutex> l(mutex_);
    throwOnCollect_ = t;
  }
  // Holds the answer to isAlive() until released, or for at most forMs.
  void hold(bool h, int forMs = 60000) {
    {
      std::lock_guard<std::mutex> l(mutex_);
      holdAlive_ = h;
      holdEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
    }
    released_.notify_all();
  }
  // The answer is held now: not released, and its time not up.
  bool holding() {
    std::lock_guard<std::mutex> l(mutex_);
    return holdAlive_ && std::chrono::steady_clock::now() < holdEnd_;
  }
  QList<OVHPUsageCount> received() {
    std::lock_guard<std::mutex> l(mutex_);
    return received_;
  }
  int aliveAsked() {
    std::lock_guard<std::mutex> l(mutex_);
    return aliveAsked_;
  }
  QList<QThread*> threads() {
    std::lock_guard<std::mutex> l(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool alive_ = true;
  bool holdAlive_ = false;
  std::chrono::steady_clock::time_point holdEnd_;
  bool throwOnCollect_ = false;
  int takeAtMost_ = -1;
  int aliveAsked_ = 0;
  QList<OVHPUsageCount> received_;
  QList<QThread*> threads_;
};

// Each test keeps its counts in a file of its own and ends without a link.
struct HelperUsage : ::testing::Test {
  OVHPHelper& helper = OVHPHelper::share();
  QString path;

  void SetUp() override {
    path = freshPath();
    helper.setUsageStorePath(path);
    ASSERT_TRUE(helper.waitForUsageCounts());
  }
  void TearDown() override {
    helper.setHelperLink(nullptr);
    helper.waitForUsageCounts();
  }
};

}  // namespace

TEST_F(HelperUsage, TheDefaultStoreLiesInTheApplicationsDataFolder) {
  const QString expected = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Razodev/UsageCounters.plist";
  EXPECT_EQ(OVHPHelper::defaultUsageStorePath(), expected);
  helper.setUsageStorePath(QString());
  EXPECT_EQ(helper.usageStorePath(), expected);
  helper.commIncreaseDataCollect("Default", "Place");
  ASSERT_TRUE(helper.waitForUsageCounts());
  EXPECT_EQ(fileCounts(expected).value("Common:Default/Place"), 1);
}

TEST_F(HelperUsage, CountsWaitInTheStoreWhileNoHelperIsReachable) {
  helper.commIncreaseDataCollect("Record_Complete", "Yes");
  helper.commIncreaseDataCollect("Record_Complete", "Yes");
  helper.autoCreatedIncreaseDataCollect("RecordTime", "42");
  helper.customStringDataCollect("Notes", "a note");
  helper.commIncreaseDataCollect("", "NoGroup");
  helper.autoCreatedIncreaseDataCollect("NoKey", "");
  EXPECT_EQ(helper.counter("Record_Complete", "Yes"), 2);
  EXPECT_EQ(helper.counter("RecordTime", "42"), 1);
  EXPECT_EQ(helper.usageCount(Kind::CustomString, "Notes", "a note"), 1);
  ASSERT_TRUE(helper.waitForUsageCounts());
  const QMap<QString, qint64> want{{"Common:Record_Complete/Yes", 2},
                                   {"AutoCreated:RecordTime/42", 1},
                                   {"CustomString:Notes/a note", 1}};
  EXPECT_EQ(fileCounts(path), want);

  // A link that reaches no helper takes nothing.
  auto link = std::make_shared<FakeLink>();
  link->setAlive(false);
  helper.setHelperLink(link);
  ASSERT_TRUE(helper.synchronizeUsageCounts());
  EXPECT_GE(link->aliveAsked(), 1);
  EXPECT_TRUE(link->received().isEmpty());
  EXPECT_EQ(fileCounts(path), want);
  EXPECT_EQ(helper.usageCounts().size(), 3);
}

TEST_F(HelperUsage, AReachableHelperTakesEveryCountOffTheCallersThread) {
  helper.commIncreaseDataCollect("ImportFrom", "DragImport");
  helper.commIncreaseDataCollect("ImportFrom", "DragImport");
  helper.autoCreatedIncreaseDataCollect("RecordSize", "1080p");
  helper.customStringDataCollect("Reason", "no device");
  ASSERT_TRUE(helper.waitForUsageCounts());

  auto link = std::make_shared<FakeLink>();
  helper.setHelperLink(link);
  ASSERT_TRUE(helper.waitForUsageCounts());
  const QList<OVHPUsageCount> want = {{Kind::Common, "ImportFrom", "DragImport", 2},
                                      {Kind::AutoCreated, "RecordSize", "1080p", 1},
                                      {Kind::CustomString, "Reason", "no device", 1}};
  EXPECT_TRUE(link->received() == want) << describe(link->received());
  EXPECT_TRUE(helper.usageCounts().isEmpty()) << describe(helper.usageCounts());
  EXPECT_TRUE(fileCounts(path).isEmpty());
  EXPECT_TRUE(QFile::exists(path));
  for (QThread* t : link->threads()) EXPECT_NE(t, QCoreApplication::instance()->thread());

  // While the helper is up, new counts go to it as they come.
  helper.commIncreaseDataCollect("Converttype", "PauseCount");
  ASSERT_TRUE(helper.waitForUsageCounts());
  ASSERT_EQ(link->received().size(), 4);
  EXPECT_TRUE(link->received().last() == (OVHPUsageCount{Kind::Common, "Converttype", "PauseCount", 1}));
  EXPECT_EQ(helper.counter("Converttype", "PauseCount"), 0);
}

TEST_F(HelperUsage, WhatTheHelperDidNotTakeStays) {
  helper.commIncreaseDataCollect("A", "1");
  helper.commIncreaseDataCollect("B", "2");
  helper.commIncreaseDataCollect("C", "3");
  auto link = std::make_shared<FakeLink>();
  link->setTakeAtMost(1);
  helper.setHelperLink(link);
  ASSERT_TRUE(helper.waitForUsageCounts());
  ASSERT_EQ(link->received().size(), 1);
  EXPECT_EQ(link->received().first().target, "A");
  EXPECT_EQ(fileCounts(path), (QMap<QString, qint64>{{"Common:B/2", 1}, {"Common:C/3", 1}}));

  // A link that breaks loses nothing either.
  link->setThrow(true);
  helper.handOverUsageCounts();
  ASSERT_TRUE(helper.waitForUsageCounts());
  EXPECT_EQ(fileCounts(path), (QMap<QString, qint64>{{"Common:B/2", 1}, {"Common:C/3", 1}}));

  // Once the helper takes everything, the rest goes too.
  link->setThrow(false);
  link->setTakeAtMost(-1);
  ASSERT_TRUE(helper.synchronizeUsageCounts());
  EXPECT_EQ(link->received().size(), 3);
  EXPECT_TRUE(fileCounts(path).isEmpty());
}

TEST_F(HelperUsage, CountingNeverWaitsForTheHelper) {
  auto link = std::make_shared<FakeLink>();
  link->hold(true, 30000);  // the helper does not answer
  helper.commIncreaseDataCollect("Slow", "First");
  helper.setHelperLink(link);
  ASSERT_TRUE(testsupport::waitFor([&] { return link->aliveAsked() >= 1; }));

  for (int i = 0; i < 200; ++i) helper.commIncreaseDataCollect("Slow", "Burst");
  // The burst came back while the helper still held its answer.
  EXPECT_TRUE(link->holding()) << "counting waited for the helper";
  EXPECT_EQ(helper.counter("Slow", "Burst"), 200);
  EXPECT_FALSE(helper.waitForUsageCounts(100)) << "the worker is still waiting for the helper";

  link->hold(false);
  ASSERT_TRUE(helper.waitForUsageCounts());
  ASSERT_TRUE(helper.synchronizeUsageCounts());
  qint64 burst = 0;
  for (const OVHPUsageCount& c : link->received())
    if (c.key == "Burst") burst += c.amount;
  EXPECT_EQ(burst, 200);
  EXPECT_TRUE(helper.usageCounts().isEmpty());
}

TEST_F(HelperUsage, CountsOfAnEarlierRunAreLoadedAndKept) {
  const QString earlier = freshPath();
  ASSERT_TRUE(platform::PropertyList::writeFile(
      earlier,
      QVariantMap{{"Version", 1},
                  {"Counts", QVariantList{QVariantMap{
                                 {"Kind", "Common"}, {"Target", "MainFeature"}, {"Key", "Convert"}, {"Count", 4}}}}},
      platform::PropertyList::Format::Xml));
  helper.commIncreaseDataCollect("MainFeature", "Convert");  // counted in the file used so far
  helper.setUsageStorePath(earlier);
  helper.commIncreaseDataCollect("MainFeature", "Convert");
  ASSERT_TRUE(helper.waitForUsageCounts());
  EXPECT_EQ(helper.counter("MainFeature", "Convert"), 5);
  EXPECT_EQ(fileCounts(earlier).value("Common:MainFeature/Convert"), 5);
  EXPECT_EQ(fileCounts(path).value("Common:MainFeature/Convert"), 1) << "the previous file keeps its count";
}
