/*
 * Walks through the portal's handshake as a chain of D-Bus calls, with step_ naming the one whose
 * answer is awaited. CreateSession, SelectSources and Start are answered by a Response signal on a
 * request object, so awaitResponse() subscribes before call() sends, and onResponse() takes the
 * result and sends the next call. OpenPipeWireRemote answers in its own reply, from which ready_
 * gets the descriptor together with node_. Errors go through failWith(), which closes the session;
 * after a success it stays open until close() or the destructor ends it.
 */
#include "ScreenCastPortal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include "IM_Logger.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Source types and cursor modes of the portal.
constexpr uint kMonitor = 1;
constexpr uint kCursorEmbedded = 2;

}  // namespace

ScreenCastPortal::ScreenCastPortal(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

ScreenCastPortal::~ScreenCastPortal() { close(); }

// A portal that is not running yet counts as well when the bus can start it on demand.
bool ScreenCastPortal::isAvailable() const {
  return bus_.isConnected() && bus_.interface() &&
         (bus_.interface()->isServiceRegistered(kService).value() ||
          bus_.interface()->activatableServiceNames().value().contains(kService));
}

// The token becomes the last element of an object path, where only letters, digits and underscores
// are allowed. The serial keeps the requests of one object apart: in process 4242 the tokens run
// razodev4242_1, razodev4242_2 and so on.
QString ScreenCastPortal::newToken() {
  return QStringLiteral("razodev%1_%2").arg(::getpid()).arg(++tokenSerial_);
}

void ScreenCastPortal::start(Ready ready, Failed failed) {
  ready_ = std::move(ready);
  failed_ = std::move(failed);
  step_ = Step::CreateSession;
  // Here failed runs before start() returns, so the caller must have its own state ready by then.
  if (!bus_.isConnected()) {
    failWith(QStringLiteral("no session bus"));
    return;
  }
  const QString token = newToken();
  awaitResponse(token);
  call(QStringLiteral("CreateSession"),
       {QVariantMap{{QStringLiteral("handle_token"), token},
                    {QStringLiteral("session_handle_token"), newToken()}}});
}

void ScreenCastPortal::awaitResponse(const QString& token) {
  // One request is awaited at a time; the subscription to the one before it is dropped here.
  if (!requestPath_.isEmpty())
    bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
  // The request object's path is known before the call returns, so no
  // answer can slip by: ".../request/<sender without ':' and '.'>/<token>".
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  // A bus name of ":1.42" and the token razodev4242_1 give
  // "/org/freedesktop/portal/desktop/request/1_42/razodev4242_1".
  requestPath_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
  bus_.connect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
               SLOT(onResponse(uint, QVariantMap)));
}

void ScreenCastPortal::call(const QString& method, const QVariantList& args) {
  QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
  msg.setArguments(args);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, method](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            // A reply without an error only says that the request was taken; its outcome comes
            // through onResponse().
            if (w->isError()) failWith(method + QStringLiteral(": ") + w->error().message());
          });
}

void ScreenCastPortal::onResponse(uint response, const QVariantMap& results) {
  if (step_ == Step::Idle || step_ == Step::Done) return;
  // 0 is success and 1 the user's cancelling; other values mean that the request ended in some
  // other way.
  if (response != 0) {
    failWith(response == 1 ? QStringLiteral("the screen choice was cancelled")
                           : QStringLiteral("the desktop refused to share the screen"));
    return;
  }
  switch (step_) {
    case Step::CreateSession: {
      session_ = results.value(QStringLiteral("session_handle")).toString();
      if (session_.isEmpty()) {
        failWith(QStringLiteral("the portal gave no session"));
        return;
      }
      // Moved on before the next call is sent, so that its Response lands in the next case.
      step_ = Step::SelectSources;
      const QString token = newToken();
      awaitResponse(token);
      call(QStringLiteral("SelectSources"),
           {QVariant::fromValue(QDBusObjectPath(session_)),
            QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("types"), kMonitor},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("cursor_mode"), kCursorEmbedded}}});
      return;
    }
    case Step::SelectSources: {
      step_ = Step::Start;
      const QString token = newToken();
      awaitResponse(token);
      call(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_)), QString(),
                                     QVariantMap{{QStringLiteral("handle_token"), token}}});
      return;
    }
    case Step::Start: {
      const QVariant streams = results.value(QStringLiteral("streams"));
      bool found = false;
      if (streams.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = streams.value<QDBusArgument>();
        arg.beginArray();
        // Every entry is read to its end, as the argument can only be read in sequence, but just
        // the first stream's node is kept.
        while (!arg.atEnd()) {
          quint32 node = 0;
          QVariantMap props;
          arg.beginStructure();
          arg >> node >> props;
          arg.endStructure();
          if (!found) node_ = node, found = true;
        }
        arg.endArray();
      }
      if (!found) {
        failWith(QStringLiteral("the portal shared no stream"));
        return;
      }
      openRemote();
      return;
    }
    default:
      return;
  }
}

void ScreenCastPortal::openRemote() {
  // No further Response is expected; from here on onResponse() ignores one that still comes.
  step_ = Step::Done;
  QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kScreenCast,
                                                    QStringLiteral("OpenPipeWireRemote"));
  msg.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()});
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
    if (reply.isError() || !reply.value().isValid()) {
      step_ = Step::Start;  // so failWith reports it
      failWith(QStringLiteral("no PipeWire remote: ") + reply.error().message());
      return;
    }
    // The descriptor object closes its copy; the receiver gets its own.
    const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    IM_Logger::share().info("screen-cast portal: PipeWire node %u", node_);
    // The receiver must close fd. It is marked close-on-exec, so a child meant to inherit it needs
    // that flag cleared first, as ScreenRecordServer::launchCapture() does.
    if (ready_) ready_(fd, node_);
  });
}

void ScreenCastPortal::failWith(const QString& why) {
  if (step_ == Step::Idle) return;
  // Idle comes first, so that of several failing calls only the first is reported; failed_ comes
  // last, when the session has been given up.
  step_ = Step::Idle;
  IM_Logger::share().error("screen-cast portal: %s", qPrintable(why));
  close();
  if (failed_) failed_(why);
}

// Calls neither callback. Both strings are cleared once used, so a second close(), such as the
// destructor's after failWith(), does nothing.
void ScreenCastPortal::close() {
  if (!requestPath_.isEmpty()) {
    bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    requestPath_.clear();
  }
  if (session_.isEmpty()) return;
  // Sent without waiting for the reply, so the destructor does not block on the desktop.
  bus_.asyncCall(QDBusMessage::createMethodCall(kService, session_,
                                                QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close")));
  session_.clear();
}
