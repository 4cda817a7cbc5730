/*
 * Asks logind over D-Bus to power off, suspend or hand out inhibitor locks, and keeps at most one
 * lock against idling per SystemPower object. SystemPower passes requests to a replaceable back
 * end, by default a LogindPowerBackend made on first use; RecordingPowerBackend only notes the
 * calls. Both ways of asking logind for an action list the blocking inhibitors first and ask only
 * if there are none: one waits for the replies, the other gets them through the event loop. Locks
 * are known to callers as numeric handles, valid only in the back end that issued them, with 0
 * meaning failure.
 */
#include "SystemPower.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QMetaObject>
#include <QMutexLocker>
#include <QtDebug>

#include <unistd.h>

#include <utility>

namespace platform {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
// Applies to each blocking call. powerOff() and suspend() make two in a row, so they can hold up
// their thread for about 50 seconds.
constexpr int kCallTimeoutMs = 25000;
// The user may be asked to authorise a power request: give them time. Only
// asked without waiting, so nothing is held up meanwhile.
constexpr int kInteractiveCallTimeoutMs = 120000;

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// Takes the highest byte first and shows unprintable ones as a question mark: 0x41420043 gives
// "AB?C".
QString fourCharText(quint32 code) {
  QString s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? QLatin1Char(c) : QLatin1Char('?');
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// LogindPowerBackend

struct LogindPowerBackend::Impl {
  QString connectionName;  // empty: the system bus
  // Guards held and nextHandle, which inhibit() and release() may touch from different threads.
  QMutex mutex;
  // An inhibitor lasts as long as its descriptor stays open, so an entry in this map is what keeps
  // the lock alive.
  std::map<quint64, QDBusUnixFileDescriptor> held;
  // Starts at 1 because inhibit() returns 0 for failure.
  quint64 nextHandle = 1;

  QDBusConnection bus() const {
    return connectionName.isEmpty() ? QDBusConnection::systemBus()
                                    : QDBusConnection(connectionName);
  }

  // Calls a logind manager method; on failure answers false with the reason.
  // An interactive call lets logind ask the user for authorisation.
  bool call(const QString& method, const QVariantList& args, QDBusMessage* reply, QString* error,
            bool interactive = false) {
    QDBusConnection connection = bus();
    // A connection that failed in the constructor is reported here, by the first call that needs
    // it.
    if (!connection.isConnected()) {
      const QString why = connection.lastError().message();
      setError(error, QStringLiteral("Cannot reach %1 for %2%3")
                          .arg(connectionName.isEmpty() ? QStringLiteral("the system bus")
                                                        : QStringLiteral("the bus"),
                               method, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
      return false;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, method);
    message.setArguments(args);
    // This flag travels in the message header. The boolean argument that act() passes is logind's
    // own interactive parameter; the two are set together.
    message.setInteractiveAuthorizationAllowed(interactive);
    QDBusMessage answer = connection.call(message, QDBus::Block, kCallTimeoutMs);
    // Timeouts and a vanished service also arrive as error messages, so this one test covers them.
    if (answer.type() != QDBusMessage::ReplyMessage) {
      const QString why = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
      setError(error, QStringLiteral("logind %1 failed: %2").arg(method, why));
      return false;
    }
    if (reply) *reply = answer;
    return true;
  }

  // The block inhibitors of other processes that hold off `what` ("shutdown"
  // or "sleep"), each as a line naming who holds it and why. Our own locks
  // are left out: they keep others from powering off while we work, not the
  // action the user chose for when our work is done. Empty when logind lists
  // none or cannot list them (it then checks them itself).
  QStringList blockingInhibitors(const QString& what) {
    QDBusMessage reply;
    QString why;
    // The reason is dropped on purpose: a failed listing counts as no known block, and act() goes
    // on to ask logind.
    if (!call(QStringLiteral("ListInhibitors"), {}, &reply, &why)) return {};
    return blockingInhibitorsIn(reply, what);
  }

  // Static, so that the callbacks of actAsync() can use it after the back end is gone.
  static QStringList blockingInhibitorsIn(const QDBusMessage& reply, const QString& what) {
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    const QVariantList args = reply.arguments();
    if (args.isEmpty() || !args.first().canConvert<QDBusArgument>()) return {};
    const QDBusArgument list = args.first().value<QDBusArgument>();
    // The reads below must match this layout exactly: four strings and two 32-bit numbers per
    // entry. A reply of another shape is treated as listing nothing.
    if (list.currentSignature() != QLatin1String("a(ssssuu)")) return {};
    const quint32 self = static_cast<quint32>(::getpid());
    QStringList blocking;
    list.beginArray();
    while (!list.atEnd()) {
      QString kinds, who, reason, mode;
      quint32 uid = 0, pid = 0;
      list.beginStructure();
      list >> kinds >> who >> reason >> mode >> uid >> pid;
      list.endStructure();
      // Locks in "delay" mode only postpone the action for a while, so they are no reason to
      // refuse it.
      if (mode != QLatin1String("block") || pid == self) continue;
      // One lock may cover several kinds, joined by colons. Whole names are compared: "idle:sleep"
      // holds off "sleep" but not "shutdown".
      if (!kinds.split(QLatin1Char(':')).contains(what)) continue;
      blocking << QStringLiteral("\"%1\" (process %2, user %3): %4").arg(who).arg(pid).arg(uid).arg(reason);
    }
    list.endArray();
    return blocking;
  }

  static QString heldOffText(const QString& actionText, const QStringList& blocking) {
    return QStringLiteral("%1 is held off by %2")
        .arg(actionText, blocking.join(QStringLiteral("; ")));
  }

  // act() without waiting: the inhibitors are listed, then the action is
  // asked, each as a pending call answered through the event loop. Only the
  // connection's name is kept, so a back end that goes away meanwhile leaves
  // a call that fails (the connection is gone) instead of a dangling one.
  void actAsync(const QString& method, const QString& what, const QString& actionText, Done done) {
    const QString name = connectionName;
    auto busNamed = [name] {
      return name.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(name);
    };
    QDBusConnection connection = busNamed();
    if (!connection.isConnected()) {
      const QString why = connection.lastError().message();
      // This answer comes before actAsync() returns, unlike the later ones. done is called without
      // a check here, so it must not be empty; sendSystemEventAsync() passes a wrapper that never
      // is.
      done(false,
           QStringLiteral("Cannot reach %1 for %2%3")
               .arg(name.isEmpty() ? QStringLiteral("the system bus") : QStringLiteral("the bus"),
                    method, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
      return;
    }
    const QDBusMessage list = QDBusMessage::createMethodCall(
        kLogindService, kLogindPath, kLogindManager, QStringLiteral("ListInhibitors"));
    // The watcher has no parent and deletes itself once finished, so it does not depend on the
    // back end's lifetime.
    auto* listing = new QDBusPendingCallWatcher(connection.asyncCall(list, kCallTimeoutMs));
    QObject::connect(
        listing, &QDBusPendingCallWatcher::finished, listing, [=](QDBusPendingCallWatcher* w) {
          w->deleteLater();
          // An error reply gives an empty list too, so the action is still asked for, as in act().
          const QStringList blocking = blockingInhibitorsIn(w->reply(), what);
          if (!blocking.isEmpty()) {
            const QString why = heldOffText(actionText, blocking);
            qWarning("%s", qUtf8Printable(why));
            done(false, why);
            return;
          }
          QDBusMessage message =
              QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, method);
          message.setArguments({true});
          message.setInteractiveAuthorizationAllowed(true);
          // The connection is looked up again by name because it may have been closed while the
          // listing was under way.
          auto* asking =
              new QDBusPendingCallWatcher(busNamed().asyncCall(message, kInteractiveCallTimeoutMs));
          QObject::connect(
              asking, &QDBusPendingCallWatcher::finished, asking, [=](QDBusPendingCallWatcher* a) {
                a->deleteLater();
                const QDBusMessage answer = a->reply();
                if (answer.type() == QDBusMessage::ReplyMessage) {
                  done(true, QString());
                  return;
                }
                const QString why =
                    QStringLiteral("logind %1 failed: %2")
                        .arg(method, answer.errorMessage().isEmpty() ? answer.errorName()
                                                                     : answer.errorMessage());
                qWarning("%s", qUtf8Printable(why));
                done(false, why);
              });
        });
  }

  // Shutdown and sleep: refused while another program blocks them, else
  // asked of logind, which may ask the user to authorise it and still checks
  // the inhibitors itself. Never forced past a block.
  bool act(const QString& method, const QString& what, const QString& actionText, QString* error) {
    const QStringList blocking = blockingInhibitors(what);
    if (!blocking.isEmpty()) {
      setError(error, heldOffText(actionText, blocking));
      return false;
    }
    // An inhibitor taken since the listing is still caught by logind, whose refusal then comes
    // back as the error.
    return call(method, {true}, nullptr, error, true);
  }
};

// With an address, each back end opens a connection under its own name, numbered 0, 1, 2 and so
// on, so that closing one leaves the others open. Without one it shares the system bus connection.
LogindPowerBackend::LogindPowerBackend(const QString& busAddress) : d(std::make_unique<Impl>()) {
  if (!busAddress.isEmpty()) {
    static QAtomicInteger<int> counter;
    d->connectionName = QStringLiteral("razodev-power-%1").arg(counter.fetchAndAddRelaxed(1));
    QDBusConnection::connectToBus(busAddress, d->connectionName);
  }
}

LogindPowerBackend::~LogindPowerBackend() {
  {
    QMutexLocker lock(&d->mutex);
    d->held.clear();  // closes the descriptors: logind drops the locks
  }
  // Only a connection opened by this object is closed; the shared system bus may have other users
  // in the process.
  if (!d->connectionName.isEmpty()) QDBusConnection::disconnectFromBus(d->connectionName);
}

bool LogindPowerBackend::powerOff(QString* error) {
  // A local text is used so that the failure can be logged even when the caller passes no error
  // pointer. On success it is empty, which also clears the caller's text.
  QString why;
  const bool ok = d->act(QStringLiteral("PowerOff"), QStringLiteral("shutdown"), QStringLiteral("Shutting down"), &why);
  if (!ok) qWarning("%s", qUtf8Printable(why));
  setError(error, why);
  return ok;
}

bool LogindPowerBackend::suspend(QString* error) {
  QString why;
  const bool ok = d->act(QStringLiteral("Suspend"), QStringLiteral("sleep"), QStringLiteral("Going to sleep"), &why);
  if (!ok) qWarning("%s", qUtf8Printable(why));
  setError(error, why);
  return ok;
}

void LogindPowerBackend::powerOffAsync(Done done) {
  d->actAsync(QStringLiteral("PowerOff"), QStringLiteral("shutdown"),
              QStringLiteral("Shutting down"), std::move(done));
}

void LogindPowerBackend::suspendAsync(Done done) {
  d->actAsync(QStringLiteral("Suspend"), QStringLiteral("sleep"), QStringLiteral("Going to sleep"),
              std::move(done));
}

// Takes a "block" lock and files its descriptor under a new handle. Handles count up and are not
// reused, so a late release of handle 1 cannot drop the lock filed as 2. The D-Bus call runs
// before the mutex is taken, so a slow reply does not hold up release().
quint64 LogindPowerBackend::inhibit(const QString& what, const QString& who, const QString& why,
                                    QString* error) {
  QDBusMessage reply;
  QString failure;
  quint64 handle = 0;
  if (d->call(QStringLiteral("Inhibit"), {what, who, why, QStringLiteral("block")}, &reply,
              &failure)) {
    const QVariantList args = reply.arguments();
    // An empty reply or one of another type gives an invalid descriptor, which ends in the failure
    // text below with handle still 0.
    const QDBusUnixFileDescriptor fd =
        args.isEmpty() ? QDBusUnixFileDescriptor() : qvariant_cast<QDBusUnixFileDescriptor>(args.first());
    if (fd.isValid()) {
      QMutexLocker lock(&d->mutex);
      handle = d->nextHandle++;
      d->held.emplace(handle, fd);
    } else {
      failure = QStringLiteral("logind Inhibit failed: no lock was handed out");
    }
  }
  if (handle == 0) qWarning("%s", qUtf8Printable(failure));
  setError(error, failure);
  return handle;
}

void LogindPowerBackend::release(quint64 handle) {
  QMutexLocker lock(&d->mutex);
  // Erasing drops the stored descriptor, which ends the lock. An unknown or already released
  // handle, or 0, does nothing.
  d->held.erase(handle);
}

// ---------------------------------------------------------------------------
// PowerBackend

void PowerBackend::powerOffAsync(Done done) {
  QString error;
  const bool ok = powerOff(&error);
  if (done) done(ok, error);
}

void PowerBackend::suspendAsync(Done done) {
  QString error;
  const bool ok = suspend(&error);
  if (done) done(ok, error);
}

// ---------------------------------------------------------------------------
// RecordingPowerBackend

bool RecordingPowerBackend::record(const QString& call, QString* error) {
  QMutexLocker lock(&mutex_);
  calls_ << call;
  setError(error, failure_);
  return failure_.isEmpty();
}

bool RecordingPowerBackend::powerOff(QString* error) { return record(QStringLiteral("powerOff"), error); }

bool RecordingPowerBackend::suspend(QString* error) { return record(QStringLiteral("suspend"), error); }

quint64 RecordingPowerBackend::inhibit(const QString& what, const QString& who, const QString& why,
                                       QString* error) {
  const QString call = QStringLiteral("inhibit(%1|%2|%3)").arg(what, who, why);
  if (!record(call, error)) return 0;
  // Locked only now because record() takes the same mutex itself. A failed call has already
  // returned 0 and holds nothing.
  QMutexLocker lock(&mutex_);
  const quint64 handle = nextHandle_++;
  held_.emplace(handle, call);
  return handle;
}

void RecordingPowerBackend::release(quint64 handle) {
  // The result is ignored: a set failure does not keep the handle from being released.
  record(QStringLiteral("release(%1)").arg(handle), nullptr);
  QMutexLocker lock(&mutex_);
  held_.erase(handle);
}

QStringList RecordingPowerBackend::calls() const {
  QMutexLocker lock(&mutex_);
  return calls_;
}

void RecordingPowerBackend::clearCalls() {
  QMutexLocker lock(&mutex_);
  calls_.clear();
}

int RecordingPowerBackend::heldCount() const {
  QMutexLocker lock(&mutex_);
  return static_cast<int>(held_.size());
}

// Applies to later calls until changed; an empty text makes them succeed again.
void RecordingPowerBackend::setFailure(const QString& error) {
  QMutexLocker lock(&mutex_);
  failure_ = error;
}

// ---------------------------------------------------------------------------
// SystemPower

SystemPower& SystemPower::share() {
  // Built on first use, which the language makes safe across threads. Its destructor runs at
  // normal process exit and gives back a display lock still held.
  static SystemPower power;
  return power;
}

SystemPower::SystemPower() = default;

SystemPower::~SystemPower() { allowDisplaySleep(); }

// Returns a shared pointer, so a caller's back end stays alive during its call even if
// setBackend() replaces it meanwhile.
std::shared_ptr<PowerBackend> SystemPower::backend() {
  QMutexLocker lock(&mutex_);
  if (!backend_) backend_ = std::make_shared<LogindPowerBackend>();
  return backend_;
}

void SystemPower::setBackend(std::shared_ptr<PowerBackend> backend) {
  QMutexLocker lock(&mutex_);
  // The lock goes back to the back end that issued it before the switch, as its handle would mean
  // nothing to the new one. A null back end makes backend() create the default on next use.
  if (displayLock_ != 0 && displayLockBackend_) displayLockBackend_->release(displayLock_);
  displayLock_ = 0;
  displayLockBackend_.reset();
  backend_ = std::move(backend);
}

bool SystemPower::powerOff(QString* error) { return backend()->powerOff(error); }

bool SystemPower::suspend(QString* error) { return backend()->suspend(error); }

bool SystemPower::sendSystemEvent(quint32 eventId, QString* error) {
  switch (eventId) {
    case ShutDownEvent:
      return powerOff(error);
    case SleepEvent:
      return suspend(error);
    default:
      setError(error, QStringLiteral("Unknown system event '%1'").arg(fourCharText(eventId)));
      return false;
  }
}

void SystemPower::sendSystemEventAsync(quint32 eventId, PowerBackend::Done done) {
  // The answer comes back through the application's event loop, never from
  // inside this call, whichever back end answers.
  auto answer = [done = std::move(done)](bool ok, const QString& error) {
    if (!done) return;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no loop to post to, so done runs at once on the
    // thread that brought the answer.
    if (!app) {
      done(ok, error);
      return;
    }
    // Queued even when already on the application's thread, so done cannot run in the middle of
    // the caller's code.
    QMetaObject::invokeMethod(
        app, [done, ok, error] { done(ok, error); }, Qt::QueuedConnection);
  };
  switch (eventId) {
    case ShutDownEvent:
      backend()->powerOffAsync(std::move(answer));
      return;
    case SleepEvent:
      backend()->suspendAsync(std::move(answer));
      return;
    default:
      answer(false, QStringLiteral("Unknown system event '%1'").arg(fourCharText(eventId)));
      return;
  }
}

bool SystemPower::preventDisplaySleep(const QString& reason, QString* error) {
  // Fetched before locking because backend() takes the same mutex.
  std::shared_ptr<PowerBackend> power = backend();
  QMutexLocker lock(&mutex_);
  // Requests are not counted: after two calls here, one allowDisplaySleep() ends the lock. A
  // second call keeps the first reason and leaves error untouched.
  if (displayLock_ != 0) return true;
  // The mutex stays held during this call so that two threads cannot both take a lock and lose one
  // handle. Other users of the mutex wait meanwhile.
  const quint64 handle =
      power->inhibit(QStringLiteral("idle"), QStringLiteral("Razodev"), reason, error);
  if (handle == 0) return false;
  displayLock_ = handle;
  // Remembers the issuer itself, since backend_ may have been replaced between fetching it and
  // locking.
  displayLockBackend_ = std::move(power);
  return true;
}

// Does nothing when no lock is held, so it may be called at any time, as the destructor does.
void SystemPower::allowDisplaySleep() {
  QMutexLocker lock(&mutex_);
  if (displayLock_ != 0 && displayLockBackend_) displayLockBackend_->release(displayLock_);
  displayLock_ = 0;
  displayLockBackend_.reset();
}

bool SystemPower::isPreventingDisplaySleep() const {
  QMutexLocker lock(&mutex_);
  return displayLock_ != 0;
}

}  // namespace platform
