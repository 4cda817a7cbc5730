// Power requests are checked against a recording back end and against a
// stand-in logind on a private bus: no test talks to the real system bus,
// so nothing here can power off or suspend the machine.

#include "LoopStallWatch.h"
#include "SystemPower.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using platform::LogindPowerBackend;
using platform::PowerBackend;
using platform::RecordingPowerBackend;
using platform::SystemPower;

// ---------------------------------------------------------------------------
// SystemPower over the recording back end

namespace {
struct SystemPowerFixture : ::testing::Test {
  std::shared_ptr<RecordingPowerBackend> recorder = std::make_shared<RecordingPowerBackend>();
  SystemPower power;
  void SetUp() override { power.setBackend(recorder); }
};
}  // namespace

TEST_F(SystemPowerFixture, SystemEventsMapOntoPowerRequests) {
  struct Case {
    quint32 event;
    bool ok;
    QStringList calls;
  };
  const std::vector<Case> cases = {
      {SystemPower::ShutDownEvent, true, {"powerOff"}},
      {SystemPower::SleepEvent, true, {"suspend"}},
      {0x72727374 /* 'rrst' */, false, {}},
      {0, false, {}},
  };
  for (const Case& c : cases) {
    recorder->clearCalls();
    QString error;
    EXPECT_EQ(power.sendSystemEvent(c.event, &error), c.ok) << c.event;
    EXPECT_EQ(recorder->calls(), c.calls) << c.event;
    EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
  }
  QString error;
  power.sendSystemEvent(0x72727374, &error);
  EXPECT_TRUE(error.contains("rrst")) << error.toStdString();

  recorder->clearCalls();
  recorder->setFailure("Access denied");
  EXPECT_FALSE(power.sendSystemEvent(SystemPower::ShutDownEvent, &error));
  EXPECT_EQ(error, "Access denied");
  EXPECT_FALSE(power.suspend(&error));
  EXPECT_EQ(recorder->calls(), QStringList({"powerOff", "suspend"}));
}

TEST_F(SystemPowerFixture, DisplaySleepLockIsHeldOnceAndReleased) {
  EXPECT_FALSE(power.isPreventingDisplaySleep());
  power.allowDisplaySleep();  // nothing held: nothing to do
  EXPECT_TRUE(recorder->calls().isEmpty());

  EXPECT_TRUE(power.preventDisplaySleep("Player is in playback."));
  EXPECT_TRUE(power.preventDisplaySleep("Player is in playback."));
  EXPECT_TRUE(power.isPreventingDisplaySleep());
  EXPECT_EQ(recorder->heldCount(), 1);
  EXPECT_EQ(recorder->calls(), QStringList({"inhibit(idle|Razodev|Player is in playback.)"}));

  power.allowDisplaySleep();
  power.allowDisplaySleep();
  EXPECT_FALSE(power.isPreventingDisplaySleep());
  EXPECT_EQ(recorder->heldCount(), 0);
  EXPECT_EQ(recorder->calls().size(), 2);
  EXPECT_EQ(recorder->calls().last(), "release(1)");

  // A failing back end leaves nothing held; a later attempt can succeed.
  recorder->setFailure("No logind");
  QString error;
  EXPECT_FALSE(power.preventDisplaySleep("x", &error));
  EXPECT_EQ(error, "No logind");
  EXPECT_FALSE(power.isPreventingDisplaySleep());
  recorder->setFailure(QString());
  EXPECT_TRUE(power.preventDisplaySleep("x"));
  EXPECT_EQ(recorder->heldCount(), 1);

  // Switching back ends releases the lock through the one that holds it.
  auto other = std::make_shared<RecordingPowerBackend>();
  power.setBackend(other);
  EXPECT_EQ(recorder->heldCount(), 0);
  EXPECT_FALSE(power.isPreventingDisplaySleep());
  EXPECT_TRUE(other->calls().isEmpty());
}

TEST(SystemPower, TearDownReleasesTheDisplayLock) {
  auto recorder = std::make_shared<RecordingPowerBackend>();
  {
    SystemPower power;
    power.setBackend(recorder);
    ASSERT_TRUE(power.preventDisplaySleep("Player is in playback."));
  }
  EXPECT_EQ(recorder->heldCount(), 0);
}

TEST(SystemPower, TestsNeverReachTheMachinesLogind) {
  // A test that forgets the recording back end must not power off or
  // suspend the machine it runs on: the system bus is out of reach.
  const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_TRUE(address.startsWith("unix:path=" + testsupport::homeDir() + "/")) << address.toStdString();
  EXPECT_FALSE(QDBusConnection::systemBus().isConnected());
  // Only a harmless request is tried here: an idle lock.
  LogindPowerBackend backend;
  QString error;
  EXPECT_EQ(backend.inhibit("idle", "Razodev", "test", &error), 0u);
  EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------------------
// logind back end against a stand-in logind on a private bus

namespace {

// One entry of logind's ListInhibitors answer, a(ssssuu).
struct ListedInhibitor {
  QString what, who, why, mode;
  quint32 uid = 0, pid = 0;
};

}  // namespace

Q_DECLARE_METATYPE(ListedInhibitor)

QDBusArgument& operator<<(QDBusArgument& arg, const ListedInhibitor& e) {
  arg.beginStructure();
  arg << e.what << e.who << e.why << e.mode << e.uid << e.pid;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ListedInhibitor& e) {
  arg.beginStructure();
  arg >> e.what >> e.who >> e.why >> e.mode >> e.uid >> e.pid;
  arg.endStructure();
  return arg;
}

namespace {

class FakeLogind : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  ~FakeLogind() override {
    for (int fd : peers_) ::close(fd);
  }
  QStringList calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
  void setDenied(bool denied) {
    QMutexLocker lock(&mutex_);
    denied_ = denied;
  }
  // What ListInhibitors answers.
  void setListed(const QList<ListedInhibitor>& listed) {
    QMutexLocker lock(&mutex_);
    listed_ = listed;
  }
  // Whether the last power call's message allowed interactive authorisation.
  bool lastAllowedInteraction() const {
    QMutexLocker lock(&mutex_);
    return lastInteractive_;
  }
  // PowerOff and Suspend answer only after this long, as logind does while
  // it waits for the user to authorise the action.
  void setAnswerDelayMs(int ms) {
    QMutexLocker lock(&mutex_);
    answerDelayMs_ = ms;
  }
  // Our end of the last lock handed out.
  int lastPeer() const {
    QMutexLocker lock(&mutex_);
    return peers_.empty() ? -1 : peers_.back();
  }

 public slots:
  void PowerOff(bool interactive) { power(QString("PowerOff(%1)").arg(interactive ? "true" : "false")); }
  void Suspend(bool interactive) { power(QString("Suspend(%1)").arg(interactive ? "true" : "false")); }
  QList<ListedInhibitor> ListInhibitors() {
    QMutexLocker lock(&mutex_);
    calls_ << "ListInhibitors";
    return listed_;
  }
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode) {
    if (!record(QString("Inhibit(%1|%2|%3|%4)").arg(what, who, why, mode))) return {};
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sv) != 0) return {};
    {
      QMutexLocker lock(&mutex_);
      peers_.push_back(sv[0]);
    }
    QDBusUnixFileDescriptor handed(sv[1]);  // keeps its own copy
    ::close(sv[1]);
    return handed;
  }

 private:
  void power(const QString& call) {
    int delay = 0;
    {
      QMutexLocker lock(&mutex_);
      lastInteractive_ = message().isInteractiveAuthorizationAllowed();
      delay = answerDelayMs_;
    }
    if (delay > 0) {
      // Answered later, from this service's own thread; not before the
      // delay (a coarse timer may fire 5 % early).
      setDelayedReply(true);
      const QDBusMessage asked = message();
      QDBusConnection bus = connection();
      QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, asked, bus, call]() mutable {
        QMutexLocker lock(&mutex_);
        calls_ << call;
        bus.send(denied_ ? asked.createErrorReply(QDBusError::AccessDenied,
                                                  "Interactive authentication required.")
                         : asked.createReply());
      });
      return;
    }
    record(call);
  }
  bool record(const QString& call) {
    QMutexLocker lock(&mutex_);
    calls_ << call;
    if (denied_) sendErrorReply(QDBusError::AccessDenied, "Interactive authentication required.");
    return !denied_;
  }
  mutable QMutex mutex_;
  QStringList calls_;
  std::vector<int> peers_;
  bool denied_ = false;
  QList<ListedInhibitor> listed_;
  bool lastInteractive_ = false;
  int answerDelayMs_ = 0;
};

// True once every copy of the other end of the socket is closed.
bool peerClosed(int fd) {
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK) == 0;
}

struct PrivateBus : ::testing::Test {
  QProcess daemon;
  QString address;
  QThread serviceThread;
  FakeLogind* logind = nullptr;
  const QString serviceConnection = "razodev-test-fake-logind";

  void SetUp() override {
    const QString socket = testsupport::homeDir() + "/test-bus-socket";
    daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                 "--address=unix:path=" + socket});
    ASSERT_TRUE(daemon.waitForStarted(5000)) << "dbus-daemon is needed for these tests";
    ASSERT_TRUE(testsupport::waitFor([&] { return daemon.canReadLine(); }, 10000));
    address = QString::fromUtf8(daemon.readLine().trimmed());
    ASSERT_FALSE(address.isEmpty());

    qDBusRegisterMetaType<ListedInhibitor>();
    qDBusRegisterMetaType<QList<ListedInhibitor>>();
    serviceThread.start();
    logind = new FakeLogind;
    logind->moveToThread(&serviceThread);
    QDBusConnection bus = QDBusConnection::connectToBus(address, serviceConnection);
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/login1", logind, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.login1"));
  }

  void TearDown() override {
    // The connection is torn down later on Qt's D-Bus thread: take the fake
    // out of it first, so that teardown never reaches the deleted object.
    QDBusConnection(serviceConnection).unregisterObject("/org/freedesktop/login1");
    QDBusConnection::disconnectFromBus(serviceConnection);
    serviceThread.quit();
    serviceThread.wait();
    delete logind;
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) {
      daemon.kill();
      daemon.waitForFinished();
    }
  }
};

}  // namespace

TEST_F(PrivateBus, LogindReceivesInteractivePowerOffAndSuspend) {
  LogindPowerBackend backend(address);
  QString error = "stale";
  EXPECT_TRUE(backend.powerOff(&error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(logind->lastAllowedInteraction());
  EXPECT_TRUE(backend.suspend(&error));
  EXPECT_TRUE(logind->lastAllowedInteraction());
  // The inhibitors are looked at before each request.
  EXPECT_EQ(logind->calls(),
            QStringList({"ListInhibitors", "PowerOff(true)", "ListInhibitors", "Suspend(true)"}));

  SystemPower power;
  power.setBackend(std::make_shared<LogindPowerBackend>(address));
  EXPECT_TRUE(power.sendSystemEvent(SystemPower::SleepEvent));
  EXPECT_EQ(logind->calls().last(), "Suspend(true)");
  EXPECT_TRUE(power.sendSystemEvent(SystemPower::ShutDownEvent));
  EXPECT_EQ(logind->calls().last(), "PowerOff(true)");
}

TEST_F(PrivateBus, BlockInhibitorsOfOtherProgramsHoldOffTheAction) {
  const quint32 self = quint32(::getpid());
  const quint32 other = self + 1;
  // Locks that do not concern the action, or are our own, change nothing.
  logind->setListed({
      {"idle", "Screen saver", "Playing", "block", 1000, other},
      {"shutdown:sleep", "Updater", "Installing", "delay", 0, other},
      {"sleep", "Razodev", "Converting media", "block", 1000, self},
  });
  LogindPowerBackend backend(address);
  QString error;
  EXPECT_TRUE(backend.powerOff(&error)) << error.toStdString();
  EXPECT_TRUE(backend.suspend(&error)) << error.toStdString();

  struct Case {
    QString what;
    bool powerOffHeld, suspendHeld;
  };
  const std::vector<Case> cases = {
      {"shutdown", true, false},
      {"sleep", false, true},
      {"idle:shutdown:sleep", true, true},
      {"handle-power-key", false, false},
  };
  for (const Case& c : cases) {
    logind->setListed({{c.what, "Disc Burner", "Burning a disc", "block", 1000, other}});
    const int before = logind->calls().size();
    error.clear();
    EXPECT_EQ(backend.powerOff(&error), !c.powerOffHeld) << c.what.toStdString();
    if (c.powerOffHeld) {
      EXPECT_TRUE(error.contains("Disc Burner") && error.contains("Burning a disc")) << error.toStdString();
      EXPECT_FALSE(logind->calls().mid(before).contains("PowerOff(true)"));  // never asked, never forced
    }
    error.clear();
    EXPECT_EQ(backend.suspend(&error), !c.suspendHeld) << c.what.toStdString();
    if (c.suspendHeld) {
      EXPECT_TRUE(error.contains("Disc Burner")) << error.toStdString();
      EXPECT_FALSE(logind->calls().mid(before).contains("Suspend(true)"));
    }
  }
  EXPECT_FALSE(logind->calls().join(",").contains("false"));
}

TEST_F(PrivateBus, InhibitorLockIsHeldUntilReleased) {
  auto backend = std::make_shared<LogindPowerBackend>(address);
  QString error;
  const quint64 handle = backend->inhibit("idle", "Razodev", "Player is in playback.", &error);
  ASSERT_NE(handle, 0u) << error.toStdString();
  EXPECT_EQ(logind->calls(), QStringList({"Inhibit(idle|Razodev|Player is in playback.|block)"}));
  const int peer = logind->lastPeer();
  ASSERT_GE(peer, 0);
  QThread::msleep(50);
  EXPECT_FALSE(peerClosed(peer));  // the lock is still held
  backend->release(handle);
  EXPECT_TRUE(testsupport::waitFor([&] { return peerClosed(peer); }, 5000));

  // Through SystemPower, and dropped when the back end goes away.
  {
    SystemPower power;
    power.setBackend(backend);
    ASSERT_TRUE(power.preventDisplaySleep("Converting"));
    const int second = logind->lastPeer();
    EXPECT_NE(second, peer);
    EXPECT_FALSE(peerClosed(second));
    power.setBackend(std::make_shared<RecordingPowerBackend>());
    EXPECT_TRUE(testsupport::waitFor([&] { return peerClosed(second); }, 5000));
  }
  ASSERT_NE(backend->inhibit("idle", "Razodev", "x", nullptr), 0u);
  const int third = logind->lastPeer();
  backend.reset();
  EXPECT_TRUE(testsupport::waitFor([&] { return peerClosed(third); }, 5000));
}

TEST_F(PrivateBus, RefusalsAndMissingServiceAreReportedAsFailures) {
  LogindPowerBackend backend(address);
  logind->setDenied(true);
  QString error;
  EXPECT_FALSE(backend.powerOff(&error));
  EXPECT_TRUE(error.contains("Interactive authentication required.")) << error.toStdString();
  EXPECT_EQ(backend.inhibit("idle", "Razodev", "x", &error), 0u);
  EXPECT_FALSE(error.isEmpty());

  QDBusConnection(serviceConnection).unregisterService("org.freedesktop.login1");
  error.clear();
  EXPECT_FALSE(backend.suspend(&error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(PrivateBus, AskingWithoutWaitingKeepsTheEventLoopRunning) {
  // logind takes its time (the user is authorising): the caller goes on, and
  // the answer, or the refusal with its reason, comes through the event loop.
  // A request or a loop that waited for logind would stand still this long.
  constexpr int kDelayMs = 3000;
  logind->setAnswerDelayMs(kDelayMs);
  SystemPower power;
  power.setBackend(std::make_shared<LogindPowerBackend>(address));
  struct Case {
    quint32 event;
    bool denied;
    QList<ListedInhibitor> listed;
    bool ok;
    QString reason;
    QString asked;
  };
  const quint32 other = quint32(::getpid()) + 1;
  const std::vector<Case> cases = {
      {SystemPower::ShutDownEvent, false, {}, true, "", "PowerOff(true)"},
      {SystemPower::SleepEvent,
       true,
       {},
       false,
       "Interactive authentication required.",
       "Suspend(true)"},
      {SystemPower::ShutDownEvent,
       false,
       {{"shutdown", "Disc Burner", "Burning a disc", "block", 1000, other}},
       false,
       "Burning a disc",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked.toStdString() + " " + c.reason.toStdString());
    logind->setDenied(c.denied);
    logind->setListed(c.listed);
    const int callsBefore = int(logind->calls().size());
    testsupport::LoopStallWatch watch;
    bool answered = false, ok = !c.ok;
    QString reason;
    QElapsedTimer clock;
    clock.start();
    power.sendSystemEventAsync(c.event, [&](bool accepted, const QString& why) {
      answered = true;
      ok = accepted;
      reason = why;
    });
    // logind notes a power call when it answers it: it still holds this one.
    if (!c.asked.isEmpty()) {
      EXPECT_FALSE(logind->calls().mid(callsBefore).contains(c.asked))
          << "the request waited for logind";
    }
    EXPECT_FALSE(answered) << "answered from inside the call";
    ASSERT_TRUE(testsupport::waitFor([&] { return answered; }, 20000));
    EXPECT_EQ(ok, c.ok);
    EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    if (!c.asked.isEmpty()) {
      EXPECT_GE(clock.elapsed(), kDelayMs - 100);
      // The loop kept turning while logind thought it over.
      EXPECT_LT(watch.longest(), testsupport::stallBound(kDelayMs));
      EXPECT_EQ(logind->calls().mid(callsBefore), QStringList({"ListInhibitors", c.asked}));
    } else {
      EXPECT_EQ(logind->calls().mid(callsBefore), QStringList({"ListInhibitors"}))
          << "never forced past a block";
    }
  }
}

TEST(LogindPowerBackend, UnreachableBusFailsWithAnError) {
  LogindPowerBackend backend("unix:path=" + testsupport::homeDir() + "/no-bus-here");
  QString error;
  EXPECT_FALSE(backend.powerOff(&error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  EXPECT_FALSE(backend.suspend(&error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  EXPECT_EQ(backend.inhibit("idle", "Razodev", "x", &error), 0u);
  EXPECT_FALSE(error.isEmpty());
  backend.release(42);  // unknown handle: nothing happens

  SystemPower power;
  power.setBackend(std::make_shared<LogindPowerBackend>("unix:path=/razodev/none"));
  EXPECT_FALSE(power.preventDisplaySleep("x", &error));
  EXPECT_FALSE(power.isPreventingDisplaySleep());
}

#include "SystemPowerTest.moc"
