// The helper's local event channel beside D-Bus, both in one run,
// interleaved, medians as "name: value" lines:
//
//   ipc_roundtrip_us     one request with 1 KiB of arguments through the
//                        channel to the helper's receiver (a handler that
//                        answers them back), on a kept connection
//   dbus_roundtrip_us    the same 1 KiB echoed by a D-Bus object on a private
//                        message bus, through the bus daemon
//   call_us / gdbus_call_us / call_vs_gdbus_ratio
//                        a whole command-line call of the same size:
//                        "zivezoz-helper --call" against "gdbus call"
//
// The receiver and the D-Bus object are served on the main thread; the
// clients call from a thread of their own.

#include "BenchSupport.h"
#include "OVHPAppEventBase.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPEventConnection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const QString kHelperId = QStringLiteral("com.zadovizo.helper_compact");
const QString kService = QStringLiteral("com.zadovizo.BenchEcho");
const QString kPath = QStringLiteral("/echo");
const QString kInterface = QStringLiteral("com.zadovizo.BenchEcho");

// Four texts of 256 characters: 1 KiB of arguments.
QStringList kibOfArguments() {
  QStringList args;
  for (int i = 0; i < 4; ++i) args << QString(256, QLatin1Char('a' + i));
  return args;
}

// Answers its arguments back, joined.
class EchoHandler : public OVHPAppEventBase {
 public:
  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override {
    static const Selector table[] = {
        {"echo::::",
         [](OVHPAppEventBase&, const QStringList& a) -> std::optional<QString> {
           return a.join(QString());
         }},
    };
    return performFromTable(table, selector, args, known);
  }
};

// The D-Bus object: Echo(as) -> as.
class EchoObject : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"com.zadovizo.BenchEcho\"><method name=\"Echo\">"
        "<arg name=\"texts\" type=\"as\" direction=\"in\"/><arg name=\"texts\" type=\"as\" "
        "direction=\"out\"/>"
        "</method></interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kInterface || message.member() != QLatin1String("Echo"))
      return false;
    connection.send(message.createReply(message.arguments()));
    return true;
  }
};

double elapsedUs(const QElapsedTimer& t) { return t.nsecsElapsed() / 1000.0; }

// Runs a program to its end; its time in microseconds, -1 when it failed.
double timedRun(const QString& program, const QStringList& args, const QByteArray& expectedOut) {
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!p.waitForStarted(10000) || !p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  const double us = elapsedUs(t);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
  if (!expectedOut.isEmpty() && !p.readAllStandardOutput().contains(expectedOut)) return -1;
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  auto home = bench::useTemporaryHome(QStringLiteral("helper-bench"));
  if (!home) {
    std::fprintf(stderr, "no temporary home\n");
    return 1;
  }
  QCoreApplication app(argc, argv);
  // --runs N: round trips of each kind (2000); --calls N: command-line calls (30).
  int rounds = 2000, callRounds = 30;
  const QStringList options = app.arguments();
  for (int i = 1; i + 1 < options.size(); ++i) {
    if (options[i] == QLatin1String("--runs")) rounds = qMax(1, options[i + 1].toInt());
    if (options[i] == QLatin1String("--calls")) callRounds = qMax(1, options[i + 1].toInt());
  }

  // A message bus of our own.
  QProcess daemon;
  daemon.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:path=") + home->path() + "/bus"});
  if (!daemon.waitForStarted(5000) ||
      !bench::waitFor([&] { return daemon.canReadLine(); }, 10000)) {
    std::fprintf(stderr, "dbus-daemon did not start\n");
    return 1;
  }
  const QString address = QString::fromUtf8(daemon.readLine().trimmed());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

  int rc = 0;
  {
    QDBusConnection service =
        QDBusConnection::connectToBus(address, QStringLiteral("bench-service"));
    EchoObject echo;
    if (!service.isConnected() || !service.registerVirtualObject(kPath, &echo) ||
        !service.registerService(kService)) {
      std::fprintf(stderr, "the D-Bus echo could not be registered\n");
      return 1;
    }

    // The helper's receiver under the helper's own bundle id, so that the
    // program's "--call" reaches it.
    OVHPAppleEventProcesser& receiver = OVHPAppleEventProcesser::share();
    receiver.registerHandlerFactory(QStringLiteral("OVHPGetDataByHelper"),
                                    [] { return new EchoHandler; });
    if (!receiver.regist(kHelperId)) {
      std::fprintf(stderr, "the receiver could not listen\n");
      return 1;
    }

    const QStringList args = kibOfArguments();
    const QString joined = args.join(QString());

    // In-process round trips from a client thread, interleaved.
    std::vector<double> ipc, dbus;
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::thread client([&] {
      {
        OVHPEventConnection channel;
        QDBusConnection bus =
            QDBusConnection::connectToBus(address, QStringLiteral("bench-client"));
        if (channel.open(kHelperId, 0, 10000) != OVHPEventConnection::Status::Ok ||
            !bus.isConnected()) {
          failed = true;
        } else {
          QDBusMessage call =
              QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Echo"));
          call << args;
          const OVHPEventFrame::Request request{QStringLiteral("OVHPGetDataByHelper"),
                                                QStringLiteral("echo::::"), args, QString()};
          const int warmup = qMin(50, rounds / 10 + 1);
          for (int i = 0; i < warmup + rounds && !failed; ++i) {
            QElapsedTimer t;
            t.start();
            OVHPEventFrame::Reply reply;
            if (channel.call(request, &reply, 10000) != OVHPEventConnection::Status::Ok ||
                reply.text != joined)
              failed = true;
            const double a = elapsedUs(t);
            t.start();
            const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
            if (answer.type() != QDBusMessage::ReplyMessage ||
                answer.arguments().value(0).toStringList() != args)
              failed = true;
            const double b = elapsedUs(t);
            if (i >= warmup) {
              ipc.push_back(a);
              dbus.push_back(b);
            }
          }
        }
      }
      QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
      done = true;
    });
    bench::waitFor([&] { return done.load(); }, 600000);
    client.join();
    if (failed) {
      std::fprintf(stderr, "a round trip failed\n");
      rc = 1;
    } else {
      std::printf("ipc_roundtrip_us: %.1f\n", bench::median(ipc));
      std::printf("dbus_roundtrip_us: %.1f\n", bench::median(dbus));
      std::fflush(stdout);
    }

    // Whole command-line calls, interleaved; served by this thread meanwhile.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/zivezoz/zivezoz-helper");
    QString variant = QStringLiteral("[");
    for (int i = 0; i < args.size(); ++i)
      variant += (i ? QStringLiteral(", '") : QStringLiteral("'")) + args[i] + "'";
    variant += QStringLiteral("]");
    const QStringList callArgs =
        QStringList{QStringLiteral("--call"), QStringLiteral("OVHPGetDataByHelper"),
                    QStringLiteral("echo::::")} +
        args;
    const QStringList gdbusArgs = {QStringLiteral("call"),
                                   QStringLiteral("--session"),
                                   QStringLiteral("--dest"),
                                   kService,
                                   QStringLiteral("--object-path"),
                                   kPath,
                                   QStringLiteral("--method"),
                                   kInterface + QStringLiteral(".Echo"),
                                   variant};
    std::vector<double> calls, gdbusCalls;
    bool callFailed = false;
    for (int i = 0; i < callRounds + 1 && !callFailed; ++i) {
      std::atomic<double> a{-1}, b{-1};
      std::atomic<bool> finished{false};
      // The receiver and the D-Bus object need this thread; the runs wait on another.
      std::thread runner([&] {
        a = timedRun(program, callArgs, joined.left(64).toUtf8());
        b = timedRun(QStringLiteral("gdbus"), gdbusArgs, args[0].left(64).toUtf8());
        finished = true;
      });
      bench::waitFor([&] { return finished.load(); }, 120000);
      runner.join();
      if (a < 0 || b < 0) {
        std::fprintf(stderr, "%s failed\n", a < 0 ? "zivezoz-helper --call" : "gdbus call");
        callFailed = true;
      } else if (i > 0) {  // the first pair warms the caches
        calls.push_back(a);
        gdbusCalls.push_back(b);
      }
    }
    if (callFailed) {
      rc = 1;
    } else {
      const double c = bench::median(calls), g = bench::median(gdbusCalls);
      std::printf("call_us: %.0f\n", c);
      std::printf("gdbus_call_us: %.0f\n", g);
      std::printf("call_vs_gdbus_ratio: %.2f\n", g > 0 ? c / g : 0.0);
    }
    receiver.unRegist();
    service.unregisterObject(kPath);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("bench-service"));
  daemon.terminate();
  daemon.waitForFinished(5000);
  return rc;
}
