// The helper client on the local event channel: the start and end of the
// product, the counts handed over one use at a time, the client record and
// the helper's events. The helper is an endpoint in this process.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <future>

#include "Bundle.h"
#include "OVHPEventConnection.h"
#include "OVHPEventEndpoint.h"
#include "OVHPHelper.h"
#include "OVHPHelperEventDelegate.h"
#include "OVHPHelperEventReceiver.h"
#include "OVHPHelperSocketLink.h"
#include "ProcessHandle.h"
#include "PropertyList.h"
#include "SingleInstance.h"
#include "TestSupport.h"
#include "UserDefaults.h"

using Kind = OVHPUsageCount::Kind;

namespace {

template <class F>
auto offMain(F fn) {
  auto future = std::async(std::launch::async, std::move(fn));
  testsupport::waitFor(
      [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
  return future.get();
}

QString info(const char* key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(QLatin1String(key)).toString();
}

struct Received {
  QString className;
  QString selector;
  QStringList args;
  QString sender;
};

// The helper's side: records what arrives and acknowledges it.
struct FakeHelper {
  OVHPEventEndpoint endpoint;
  QList<Received> received;
  int collectAcks = -1;  // -1: every one; n: the endpoint closes at the (n+1)th

  bool listen(const QString& id) {
    endpoint.setHandler([this](const OVHPEventFrame::Request& r) {
      received << Received{r.className, r.selector, r.args, r.sender};
      if (r.selector.startsWith("collectData:") && collectAcks >= 0 && collects() > collectAcks) {
        endpoint.close();  // the helper goes away before it answers
        return OVHPEventFrame::Reply::none();
      }
      return OVHPEventFrame::Reply::none();
    });
    return endpoint.listen(id);
  }
  int collects() const {
    int n = 0;
    for (const Received& r : received) n += r.selector.startsWith("collectData:") ? 1 : 0;
    return n;
  }
  QList<Received> bySelector(const QString& selector) const {
    QList<Received> out;
    for (const Received& r : received)
      if (r.selector == selector) out << r;
    return out;
  }
};

struct HelperChannel : ::testing::Test {
  OVHPHelper& helper = OVHPHelper::share();
  QString folder;    // the application folder of the fake helper
  QString helperId;  // its bundle id
  pid_t started = 0;
  // The started helper, held while it runs: once it ends and is reaped, its
  // number may go to any process.
  testsupport::ProcessHandle startedHandle;

  // Holds the helper just started. Taken while the client still reports it
  // running, which it does only until its watcher reaps it.
  void holdStarted() {
    started = pid_t(helper.helperProcessId());
    startedHandle = testsupport::ProcessHandle(
        started, [this](qint64 p) { return helper.helperProcessId() == p; });
  }

  void SetUp() override {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    folder = testsupport::homeDir() + "/apps-" + tag + "/zivezoz";
    helperId = "com.zadovizo.helpertest" + tag;
    const QString program = folder + "/zivezoz-helper";
    ASSERT_TRUE(testsupport::writeFile(program, "#!/bin/sh\nexec sleep 60\n"));
    QFile::setPermissions(program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QDir().mkpath(folder + "/resources"));
    ASSERT_TRUE(platform::PropertyList::writeFile(folder + "/resources/Info.plist",
                                                  QVariantMap{{"CFBundleIdentifier", helperId}},
                                                  platform::PropertyList::Format::Xml));
    helper.setHelperProgramPath(program);
    helper.setUsageStorePath(folder + "/UsageCounters.plist");
    waitForWorker();
  }

  void TearDown() override {
    offMain([this] { helper.stopHelper(); });
    helper.setHelperLink(nullptr);
    waitForWorker();
    helper.setHelperProgramPath(QString());
    if (started > 0) {
      startedHandle.signal(SIGKILL);
      startedHandle.hasEnded(10000);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // The worker talks to the endpoint this thread serves: wait while serving.
  void waitForWorker() {
    ASSERT_TRUE(testsupport::waitFor([&] { return helper.waitForUsageCounts(1); }, 60000));
  }

  qint64 stored(Kind kind, const QString& target, const QString& key) {
    return helper.usageCount(kind, target, key);
  }
};

class RecordingDelegate : public OVHPHelperEventDelegate {
 public:
  std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                     const QStringList& args, const QString& sender) override {
    events << Received{className, selector, args, sender};
    return selector == "helperAskInstallBindApp::" ? std::optional<QString>("YES") : std::nullopt;
  }
  QList<Received> events;
};

}  // namespace

TEST_F(HelperChannel, TheStartIsAnnouncedOnceTheHelperAnswersAndTheEndAtStop) {
  // This process runs as the application: the helper may trust its bundle id.
  const QString ownId = platform::Bundle::main().bundleIdentifier();
  platform::SingleInstance lock(platform::SingleInstance::keyForIdentifier(ownId));
  ASSERT_TRUE(lock.tryBecomePrimary());

  ASSERT_TRUE(helper.startHelper());
  holdStarted();
  ASSERT_GT(started, 0);
  ASSERT_TRUE(startedHandle.isValid());
  FakeHelper fake;  // answers only from now on
  ASSERT_TRUE(fake.listen(helperId));
  ASSERT_TRUE(testsupport::waitFor([&] { return helper.isAnnounced(); }, 40000));

  const QList<Received> starts = fake.bySelector("start:prodeuctVersion:processId:");
  ASSERT_EQ(starts.size(), 1);
  EXPECT_EQ(starts[0].className, "OVHPHelperControl");
  EXPECT_EQ(starts[0].args, (QStringList{info("PID"), info("CFBundleVersion"),
                                         QString::number(QCoreApplication::applicationPid())}));
  EXPECT_EQ(starts[0].sender, ownId);
  ASSERT_FALSE(fake.bySelector("isAlive:prodeuctVersion:").isEmpty());
  EXPECT_EQ(fake.received.first().selector, "isAlive:prodeuctVersion:")
      << "nothing before the helper answered";

  // Counts go to the announced helper; the last ones go before the end.
  helper.commIncreaseDataCollect("MainFeature", "Convert");
  offMain([this] { helper.stopHelper(); });
  const QList<Received> stops = fake.bySelector("stop:prodeuctVersion:");
  ASSERT_EQ(stops.size(), 1);
  EXPECT_EQ(stops[0].args, (QStringList{info("PID"), info("CFBundleVersion")}));
  EXPECT_EQ(fake.received.last().selector, "stop:prodeuctVersion:");
  EXPECT_EQ(fake.collects(), 1);
  EXPECT_FALSE(helper.isAnnounced());
  // The helper decides itself whether to quit: it was not signalled.
  EXPECT_FALSE(startedHandle.hasEnded(1000));
}

TEST_F(HelperChannel, AStopWithoutAnAnnouncedStartSendsNothing) {
  FakeHelper fake;
  ASSERT_TRUE(fake.listen(helperId + ".other"));  // not the started helper's endpoint
  ASSERT_TRUE(helper.startHelper());
  holdStarted();
  // The helper never answers; stopping gives the wait up at once.
  QDeadlineTimer deadline(OVHPHelper::kAnnounceTimeoutMs);
  offMain([this] { helper.stopHelper(); });
  EXPECT_FALSE(deadline.hasExpired());
  EXPECT_FALSE(helper.isAnnounced());
  EXPECT_TRUE(fake.received.isEmpty());
}

TEST_F(HelperChannel, OneEventPerUseAndOnlyAcknowledgedUsesLeaveTheStore) {
  helper.commIncreaseDataCollect("A", "x");
  helper.commIncreaseDataCollect("A", "x");
  helper.autoCreatedIncreaseDataCollect("T", "42");
  helper.customStringDataCollect("N", "a note");
  helper.customStringDataCollect("N", "a note");
  waitForWorker();

  FakeHelper fake;
  fake.collectAcks = 4;  // the fifth use finds the helper gone
  ASSERT_TRUE(fake.listen(helperId));
  helper.setHelperLink(std::make_shared<OVHPHelperSocketLink>(helperId, "3571", "9.9", QString()));
  waitForWorker();

  const QString sel = "collectData:version:collectionType:target:keyID:value:";
  const QList<Received> got = fake.bySelector(sel);
  ASSERT_GE(got.size(), 4);
  const QList<QStringList> want = {{"3571", "9.9", "3", "A", "x", ""},
                                   {"3571", "9.9", "3", "A", "x", ""},
                                   {"3571", "9.9", "4", "T", "42", ""},
                                   {"3571", "9.9", "5", "N", "", "a note"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].className, "OVHPUploadByHelper");
    EXPECT_EQ(got[i].args, want[i]) << i;
  }
  // The unanswered use stays, in memory and in the file.
  EXPECT_EQ(stored(Kind::Common, "A", "x"), 0);
  EXPECT_EQ(stored(Kind::AutoCreated, "T", "42"), 0);
  EXPECT_EQ(stored(Kind::CustomString, "N", "a note"), 1);
  const auto file = platform::PropertyList::readFile(helper.usageStorePath());
  ASSERT_TRUE(file.has_value());
  const QVariantList counts = file->toMap().value("Counts").toList();
  ASSERT_EQ(counts.size(), 1);
  EXPECT_EQ(counts[0].toMap().value("Count").toLongLong(), 1);

  // A helper that answers takes the rest.
  FakeHelper again;
  ASSERT_TRUE(again.listen(helperId));
  helper.handOverUsageCounts();
  waitForWorker();
  ASSERT_EQ(again.bySelector(sel).size(), 1);
  EXPECT_EQ(again.bySelector(sel)[0].args, want[3]);
  EXPECT_TRUE(helper.usageCounts().isEmpty());
}

TEST_F(HelperChannel, TheClientRecordAndTheHelpersPlace) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey("installTime");
  OVHPHelper::writeClientRecord();
  EXPECT_EQ(defaults.stringForKey("PID"), info("PID"));
  EXPECT_EQ(defaults.stringForKey("Version"), info("CFBundleVersion"));
  EXPECT_EQ(defaults.stringForKey("CFBundleShortVersionString"),
            info("CFBundleShortVersionString"));
  EXPECT_EQ(defaults.stringForKey("ExecutableFile"), QCoreApplication::applicationDirPath());
  const QString installed = defaults.stringForKey("installTime");
  EXPECT_EQ(installed.size(), 14);
  defaults.setString("19990101000000", "installTime");
  OVHPHelper::writeClientRecord();
  EXPECT_EQ(defaults.stringForKey("installTime"), "19990101000000") << "written only once";
  // In the application's own defaults file.
  const auto file =
      platform::PropertyList::readFile(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/" +
                                       platform::Bundle::main().bundleIdentifier() + ".plist");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->toMap().value("PID").toString(), info("PID"));

  EXPECT_EQ(helper.helperBundleIdentifier(), helperId);
  helper.setHelperProgramPath(QString());
  EXPECT_EQ(helper.helperProgramPath(),
            QCoreApplication::applicationDirPath() + "/zivezoz/zivezoz-helper");
  helper.setHelperProgramPath(testsupport::homeDir() + "/nowhere/zivezoz-helper");
  EXPECT_EQ(helper.helperBundleIdentifier(), "com.zadovizo.helper_compact");
}

TEST(HelperEvents, TheHelpersEventsReachTheDelegate) {
  OVHPHelperEventReceiver receiver;
  ASSERT_TRUE(receiver.listen("com.zadovizo.eventclient"));
  RecordingDelegate delegate;
  receiver.setDelegate(&delegate);
  struct Case {
    const char* name;
    QString cls;
    QString sel;
    QStringList args;
    OVHPEventFrame::Reply::Kind kind;
    QString text;
  } const cases[] = {
      {"exit notice",
       "OVHPHelperControl",
       "helperExitNotify:",
       {"com.zadovizo.razodev"},
       OVHPEventFrame::Reply::Kind::None,
       {}},
      {"missing arguments",
       "OVHPHelperControl",
       "checkServerOpenCallBack::::",
       {"id", "1"},
       OVHPEventFrame::Reply::Kind::None,
       {}},
      {"a question",
       "OVHPHelperControl",
       "helperAskInstallBindApp::",
       {"id", "App"},
       OVHPEventFrame::Reply::Kind::Text,
       "YES"},
      {"upgrade",
       "OVHPUpgradeByHelper",
       "productUpgradeCallBack::::",
       {"id", "1", "0", ""},
       OVHPEventFrame::Reply::Kind::None,
       {}},
      {"extra argument",
       "OVHPHelperControl",
       "helperExitNotify:",
       {"id", "more"},
       OVHPEventFrame::Reply::Kind::Error,
       "wrong arity"},
      {"unknown selector",
       "OVHPHelperControl",
       "start:prodeuctVersion:processId:",
       {"1", "2", "3"},
       OVHPEventFrame::Reply::Kind::Error,
       "unknown selector"},
      {"unknown class",
       "OVHPUploadByHelper",
       "collectData:version:collectionType:target:keyID:value:",
       {},
       OVHPEventFrame::Reply::Kind::Error,
       "unknown class"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    OVHPEventFrame::Reply reply;
    const OVHPEventConnection::Status status = offMain([&] {
      OVHPEventConnection c;
      OVHPEventConnection::Status s = c.openPath(receiver.path(), 0, 10000);
      if (s == OVHPEventConnection::Status::Ok)
        s = c.call({k.cls, k.sel, k.args, {}}, &reply, 10000);
      return s;
    });
    ASSERT_EQ(status, OVHPEventConnection::Status::Ok);
    EXPECT_EQ(reply.kind, k.kind);
    EXPECT_TRUE(reply.text.contains(k.text)) << reply.text.toStdString();
  }
  ASSERT_EQ(delegate.events.size(), 4);
  EXPECT_EQ(delegate.events[0].args, QStringList{"com.zadovizo.razodev"});
  EXPECT_EQ(delegate.events[1].args, (QStringList{"id", "1", QString(), QString()}));
  EXPECT_TRUE(delegate.events[1].args[2].isNull());
  EXPECT_EQ(delegate.events[3].className, "OVHPUpgradeByHelper");

  // Without a delegate the event is only logged.
  receiver.setDelegate(nullptr);
  OVHPEventFrame::Reply reply;
  offMain([&] {
    OVHPEventConnection c;
    if (c.openPath(receiver.path(), 0, 10000) == OVHPEventConnection::Status::Ok)
      c.call({"OVHPHelperControl", "helperExitNotify:", {"id"}, {}}, &reply, 10000);
    return 0;
  });
  EXPECT_EQ(reply.kind, OVHPEventFrame::Reply::Kind::None);
  EXPECT_EQ(delegate.events.size(), 4);
}
