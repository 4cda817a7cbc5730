// Events the helper sends to its clients, and the "--call" client.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTextStream>
#include <csignal>

#include "EventChannelTestSupport.h"
#include "EventTestHandler.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPAppleEventSender.h"
#include "OVHPEventCall.h"
#include "OVHPEventEndpoint.h"
#include "SingleInstance.h"
#include "TestSupport.h"

namespace {

const QString kClient = QStringLiteral("com.zadovizo.sendertest");

struct EventSender : ::testing::Test {
  OVHPAppleEventProcesser client;  // the client application's endpoint
  OVHPAppleEventSender sender;

  void SetUp() override {
    EventTestHandler::install(client);
    EventTestHandler::recorded.clear();
    ASSERT_TRUE(client.regist(kClient));
  }
  void TearDown() override { EXPECT_TRUE(sender.waitForDone(30000)); }

  qint16 waitingSend(const QString& id, const QString& sel, const QStringList& args,
                     QString* result) {
    return eventtest::offMain(
        [&] { return sender.sendEvnet(id, EventTestHandler::kClassName, sel, args, result); });
  }
};

// A child process that holds the single-instance lock of bundleId the way
// a running application does (its number in the file, the file locked).
pid_t holdLockElsewhere(const QString& bundleId) {
  platform::SingleInstance probe(platform::SingleInstance::keyForIdentifier(bundleId));
  const QByteArray path = QFile::encodeName(probe.lockFilePath());
  const QByteArray host = QSysInfo::machineHostName().toUtf8();
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    char text[256];
    const int n =
        std::snprintf(text, sizeof text, "%d\nholder\n%s\n", int(::getpid()), host.constData());
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0 || ::write(fd, text, size_t(n)) != n || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  const bool ok = child > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!ok && child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

}  // namespace

TEST_F(EventSender, TheWaitingSendReturnsTheReply) {
  struct Case {
    const char* name;
    QString selector;
    QStringList args;
    qint16 status;
    QString result;
    bool resultNull;
  } const cases[] = {
      {"text", "echo:", {"1"}, OVHPAppleEventSender::kNoErr, "1", false},
      {"empty text", "echo:", {""}, OVHPAppleEventSender::kNoErr, "", false},
      {"no reply text", "nothing", {}, OVHPAppleEventSender::kNoErr, {}, true},
      {"refused", "noSuchSelector:", {"x"}, OVHPAppleEventSender::kNotHandled, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QString result = QStringLiteral("unchanged");
    EXPECT_EQ(waitingSend(kClient, k.selector, k.args, &result), k.status);
    EXPECT_EQ(result.isNull(), k.resultNull);
    if (!k.resultNull) {
      EXPECT_EQ(result, k.result);
    }
  }
}

TEST_F(EventSender, ANoReplySendNeverBlocksTheMainThread) {
  // The target is served by this very thread: a send that waited here would
  // never be answered.
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(sender.sendEvnet(kClient, EventTestHandler::kClassName, "record:", {"first"}),
            OVHPAppleEventSender::kNoErr);
  EXPECT_EQ(sender.sendEvnet(kClient, EventTestHandler::kClassName, "record:", {"second"}),
            OVHPAppleEventSender::kNoErr);
  EXPECT_LT(timer.elapsed(), OVHPAppleEventSender::kNoReplyTimeoutMs);
  ASSERT_TRUE(testsupport::waitFor([] { return EventTestHandler::recorded.size() == 2; }, 30000));
  EXPECT_TRUE(EventTestHandler::recorded.contains("first"));
  EXPECT_TRUE(EventTestHandler::recorded.contains("second"));
}

TEST_F(EventSender, NoReplySendsToOneTargetArriveInTheirOrder) {
  // Progress reports and the question that follows them must not overtake
  // each other on their way to the client.
  QStringList sent;
  for (int i = 0; i < 60; ++i) {
    sent << QString::number(i);
    ASSERT_EQ(sender.sendEvnet(kClient, EventTestHandler::kClassName, "record:", {sent.last()}),
              OVHPAppleEventSender::kNoErr);
  }
  ASSERT_TRUE(testsupport::waitFor([] { return EventTestHandler::recorded.size() == 60; }, 60000));
  EXPECT_EQ(EventTestHandler::recorded, sent);
}

TEST_F(EventSender, ATargetThatDoesNotRunIsReported) {
  const QString absent = QStringLiteral("com.zadovizo.notrunning");
  EXPECT_EQ(sender.sendEvnet(absent, EventTestHandler::kClassName, "record:", {"x"}),
            OVHPAppleEventSender::kProcNotFound);
  QString result;
  EXPECT_EQ(waitingSend(absent, "echo:", {"x"}, &result), OVHPAppleEventSender::kProcNotFound);
  EXPECT_TRUE(result.isNull());
  EXPECT_EQ(sender.sendEvnet(QString(), EventTestHandler::kClassName, "record:", {"x"}),
            OVHPAppleEventSender::kProcNotFound);
}

TEST_F(EventSender, OnlyTheRunningTargetsOwnEndpointGetsTheEvent) {
  // Our endpoint carries the client's name, but another process runs as it.
  const pid_t holder = holdLockElsewhere(kClient);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(OVHPAppleEventSender::targetProcessId(kClient), holder);
  QString result;
  const qint16 status = waitingSend(kClient, "echo:", {"x"}, &result);
  const qint16 noReply = eventtest::offMain(
      [&] { return sender.sendEvnet(kClient, EventTestHandler::kClassName, "record:", {"x"}); });
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(status, OVHPAppleEventSender::kProcNotFound);
  EXPECT_EQ(noReply, OVHPAppleEventSender::kProcNotFound);
  EXPECT_TRUE(EventTestHandler::recorded.isEmpty());

  // With the lock held by the serving process itself the event goes through.
  platform::SingleInstance lock(platform::SingleInstance::keyForIdentifier(kClient));
  ASSERT_TRUE(lock.tryBecomePrimary());
  EXPECT_EQ(waitingSend(kClient, "echo:", {"ok"}, &result), OVHPAppleEventSender::kNoErr);
  EXPECT_EQ(result, "ok");
}

TEST_F(EventSender, ANoReplySendGivesUpAfterTenSeconds) {
  // An endpoint that takes the request and never answers.
  const QString mute = QStringLiteral("com.zadovizo.mute");
  QLocalServer server;
  const QString path = OVHPEventEndpoint::pathForBundleIdentifier(mute);
  QLocalServer::removeServer(path);
  ASSERT_TRUE(server.listen(path));
  QList<QLocalSocket*> held;
  QObject::connect(&server, &QLocalServer::newConnection, [&] {
    while (QLocalSocket* s = server.nextPendingConnection()) held << s;
  });
  QElapsedTimer timer;
  timer.start();
  const qint16 status = eventtest::offMain(
      [&] { return sender.sendEvnet(mute, EventTestHandler::kClassName, "record:", {"x"}); });
  const qint64 elapsed = timer.elapsed();
  EXPECT_EQ(status, OVHPAppleEventSender::kTimeout);
  EXPECT_GE(elapsed, OVHPAppleEventSender::kNoReplyTimeoutMs - 500);
  EXPECT_LT(elapsed, OVHPAppleEventSender::kReplyTimeoutMs);
  EXPECT_FALSE(held.isEmpty());
}

TEST_F(EventSender, TheCommandLineCallPrintsTheReply) {
  struct Case {
    const char* name;
    QStringList args;
    QString bundleId;
    int rc;
    QString out;
    QString err;  // a part of the error output ("" for none)
  } const cases[] = {
      {"reply",
       {EventTestHandler::kClassName, "echo:", "hello world"},
       kClient,
       0,
       "hello world\n",
       ""},
      {"no reply text", {EventTestHandler::kClassName, "nothing"}, kClient, 0, "", ""},
      {"missing argument",
       {EventTestHandler::kClassName, "pair::", "a"},
       kClient,
       0,
       "a|<null>\n",
       ""},
      {"refused",
       {EventTestHandler::kClassName, "nothing", "extra"},
       kClient,
       1,
       "",
       "wrong arity"},
      {"unknown class", {"NSTask", "launch"}, kClient, 1, "", "unknown class"},
      {"too few words", {EventTestHandler::kClassName}, kClient, 1, "", "usage"},
      {"helper not running",
       {EventTestHandler::kClassName, "nothing"},
       "com.zadovizo.gone",
       1,
       "",
       "not running"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QString out, err;
    const int rc = eventtest::offMain([&] {
      QTextStream o(&out), e(&err);
      return OVHPEventCall::run(k.args, k.bundleId, o, e);
    });
    EXPECT_EQ(rc, k.rc);
    EXPECT_EQ(out, k.out);
    if (k.err.isEmpty())
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    else
      EXPECT_TRUE(err.contains(k.err)) << err.toStdString();
  }
}
