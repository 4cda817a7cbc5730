/*
 * Runs a dbus-daemon as a child process and takes the bus address from the first line it prints.
 * start() has to succeed before the address is of use, and the destructor ends the child.
 */
#include "PrivateBus.h"

#include "TestSupport.h"

#include <QAtomicInteger>
#include <QCoreApplication>

namespace testsupport {

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  // A daemon still running 5 seconds after SIGTERM is killed; the second wait lets QProcess reap
  // it before daemon_ is destroyed.
  if (!daemon_.waitForFinished(5000)) {
    daemon_.kill();
    daemon_.waitForFinished();
  }
}

bool PrivateBus::start(QString* error) {
  static QAtomicInteger<int> counter;
  // Process id and counter keep sockets apart: the second bus of process 4711 gets
  // private-bus-4711-1.
  const QString socket = homeDir() + QStringLiteral("/private-bus-%1-%2")
                                         .arg(QCoreApplication::applicationPid())
                                         .arg(counter.fetchAndAddRelaxed(1));
  // --nofork keeps the daemon our direct child, so terminate() reaches it.
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket});
  if (!daemon_.waitForStarted(5000)) {
    if (error) *error = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
    return false;
  }
  if (!waitFor([&] { return daemon_.canReadLine(); }, 10000)) {
    if (error) *error = QStringLiteral("dbus-daemon printed no address");
    return false;
  }
  address_ = QString::fromUtf8(daemon_.readLine().trimmed());
  if (address_.isEmpty() && error) *error = QStringLiteral("dbus-daemon printed an empty address");
  return !address_.isEmpty();
}

}  // namespace testsupport
