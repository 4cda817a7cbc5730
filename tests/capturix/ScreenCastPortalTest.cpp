/*
 * Tests ScreenCastPortal against a fake desktop portal on a private D-Bus, with both sides living
 * in this process on connections of their own. The fake returns a request path from each handshake
 * call and sends the outcome later as a Response signal, so a test has to keep the event loop
 * turning while it waits. What the client did is then read from the fake objects: the options it
 * selected, the pipe it was handed and whether it closed its session.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTimer>

#include "PrivateBus.h"
#include "ScreenCastPortal.h"
#include "TestSupport.h"

namespace {

// One entry of the "streams" result, on the bus a structure of type (ua{sv}).
struct PortalStream {
  uint node = 0;
  QVariantMap props;
};

}  // namespace

// The declarations have to stand outside the unnamed namespace and before QVariant::fromValue()
// uses the list type below.
Q_DECLARE_METATYPE(PortalStream)
Q_DECLARE_METATYPE(QList<PortalStream>)

QDBusArgument& operator<<(QDBusArgument& a, const PortalStream& s) {
  // The structure calls make node and props one (ua{sv}) value instead of two loose ones;
  // operator>> must read the fields in the same order.
  a.beginStructure();
  a << s.node << s.props;
  a.endStructure();
  return a;
}
// The fake only writes streams, but qDBusRegisterMetaType() needs both operators.
const QDBusArgument& operator>>(const QDBusArgument& a, PortalStream& s) {
  a.beginStructure();
  a >> s.node >> s.props;
  a.endStructure();
  return a;
}

namespace {

// The desktop's portal as far as the recorder uses it: each request answers
// with a Response signal on its request object.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")

 public:
  explicit FakePortal(const QDBusConnection& bus) : bus_(bus) {}
  uint startAnswer = 0;  // 1: the user cancelled the screen choice
  // The options of the latest SelectSources call, kept for the tests to check.
  QVariantMap selected;
  bool sessionClosed = false;
  // The read end, [0], is given out as the remote; the write end, [1], stays here for the test. -1
  // means not opened yet.
  int pipe_[2] = {-1, -1};
  ~FakePortal() override {
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }

 public slots:
  // QtDBus fills in the trailing QDBusMessage itself: it is not part of the D-Bus signature, and
  // gives answer() the caller's name.
  QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& msg) {
    // The handle must be the path under which SetUp() registers session_, or the client's Close
    // never reaches it.
    return answer(msg, options, 0,
                  {{QStringLiteral("session_handle"),
                    QStringLiteral("/org/freedesktop/portal/desktop/session/t/s1")}});
  }
  QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options,
                                const QDBusMessage& msg) {
    selected = options;
    return answer(msg, options, 0, {});
  }
  QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options,
                        const QDBusMessage& msg) {
    QVariantMap results;
    // The stream goes along even when startAnswer reports a cancel, so the response code alone
    // tells the two cases apart.
    results[QStringLiteral("streams")] = QVariant::fromValue(QList<PortalStream>{{42, {}}});
    return answer(msg, options, startAnswer, results);
  }
  QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&) {
    if (pipe_[0] < 0 && ::pipe(pipe_) != 0) return {};
    // QDBusUnixFileDescriptor duplicates the descriptor, so pipe_[0] stays the fake's own to
    // close.
    return QDBusUnixFileDescriptor(pipe_[0]);
  }

 private:
  // Builds the request path from the caller's bus name and token: ":1.7" with the token "abc" ends
  // in "request/1_7/abc". A caller can work this out beforehand and listen there before it calls.
  QDBusObjectPath answer(const QDBusMessage& msg, const QVariantMap& options, uint code,
                         const QVariantMap& results) {
    QString sender = msg.service().mid(1);
    sender.replace('.', '_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value("handle_token").toString());
    // Sent from the event loop, after the slot has returned, so that the signal does not go out
    // from within the call it answers. With `this` as context, the timer is dropped if the fake is
    // destroyed first.
    QTimer::singleShot(0, this, [this, path, code, results] {
      QDBusMessage sig =
          QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
      sig << code << results;
      bus_.send(sig);
    });
    return QDBusObjectPath(path);
  }
  QDBusConnection bus_;
};

// The session object the recorder closes at the end.
class FakeSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
 public:
  bool closed = false;
 public slots:
  void Close() { closed = true; }
};

// Gives each test a bus of its own with the fake portal on it. ScreenCastPortal gets client_, so
// its calls really cross the bus to service_.
class ScreenCastPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both types must be registered before the first Start answer, or QtDBus cannot marshal the
    // stream list.
    qDBusRegisterMetaType<PortalStream>();
    qDBusRegisterMetaType<QList<PortalStream>>();
    QString why;
    ASSERT_TRUE(bus_.start(&why)) << why.toStdString();
    service_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus_.address(), "portal-side"));
    client_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus_.address(), "recorder-side"));
    ASSERT_TRUE(service_->isConnected() && client_->isConnected());
    portal_ = std::make_unique<FakePortal>(*service_);
    ASSERT_TRUE(service_->registerObject("/org/freedesktop/portal/desktop", portal_.get(),
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service_->registerObject("/org/freedesktop/portal/desktop/session/t/s1", &session_,
                                         QDBusConnection::ExportAllSlots));
    // The name is claimed last: whoever sees the service finds its objects already in place.
    ASSERT_TRUE(service_->registerService("org.freedesktop.portal.Desktop"));
  }
  void TearDown() override {
    portal_.reset();
    // connectToBus() returns the existing connection for a name it knows, so without this the next
    // test would get the old bus again.
    QDBusConnection::disconnectFromBus("portal-side");
    QDBusConnection::disconnectFromBus("recorder-side");
  }

  // Declared first and so destroyed last, after the connections to it.
  testsupport::PrivateBus bus_;
  std::unique_ptr<QDBusConnection> service_, client_;
  std::unique_ptr<FakePortal> portal_;
  FakeSession session_;
};

TEST_F(ScreenCastPortalTest, TheHandshakeGivesThePipeWireRemoteAndTheStreamNode) {
  ScreenCastPortal portal(*client_);
  ASSERT_TRUE(portal.isAvailable());
  int fd = -1;
  quint32 node = 0;
  QString failure;
  portal.start([&](int f, quint32 n) { fd = f, node = n; },
               [&](const QString& why) { failure = why; });
  // Either callback ends the wait, so a failure shows its own text rather than a timeout.
  ASSERT_TRUE(testsupport::waitFor([&] { return fd >= 0 || !failure.isEmpty(); }, 10000));
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  EXPECT_EQ(node, 42u);
  // A whole monitor, with the pointer drawn into the picture.
  EXPECT_EQ(portal_->selected.value("types").toUInt(), 1u);
  EXPECT_EQ(portal_->selected.value("cursor_mode").toUInt(), 2u);
  // The remote is ours to hand to the capture: the other end of the pipe.
  ASSERT_EQ(::write(portal_->pipe_[1], "x", 1), 1);
  char c = 0;
  // The byte written into the fake's end arrives here only if fd is a working descriptor of that
  // same pipe.
  EXPECT_EQ(::read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // no other child inherits it
  ::close(fd);
  portal.close();
  // Close travels over the bus to FakeSession, so its effect has to be waited for.
  EXPECT_TRUE(testsupport::waitFor([&] { return session_.closed; }, 5000));
}

TEST_F(ScreenCastPortalTest, ACancelledScreenChoiceFailsOnce) {
  portal_->startAnswer = 1;
  ScreenCastPortal portal(*client_);
  int ready = 0, failed = 0;
  QString why;
  portal.start([&](int f, quint32) { ++ready, ::close(f); },
               [&](const QString& w) { ++failed, why = w; });
  ASSERT_TRUE(testsupport::waitFor([&] { return failed > 0; }, 10000));
  // Leaves another 200 ms for a second failure or a late ready call to show up in the counters.
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ready, 0);
  EXPECT_TRUE(why.contains("cancelled"));
  // The test never calls close() here: a cancelled start has to end its session by itself.
  EXPECT_TRUE(testsupport::waitFor([&] { return session_.closed; }, 5000));

  // No portal on the bus at all.
  service_->unregisterService("org.freedesktop.portal.Desktop");
  // The objects are still exported and service_ is still connected; only the well-known name is
  // gone, and that alone must make the portal unavailable.
  EXPECT_FALSE(ScreenCastPortal(*client_).isAvailable());
}

}  // namespace

#include "ScreenCastPortalTest.moc"
