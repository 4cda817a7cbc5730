#include "OVHPEventEndpoint.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "IM_Logger.h"
#include "OVHPEventAddress.h"
#include "SingleInstance.h"

namespace {
// A peer that leaves this much of our replies unread is dropped.
constexpr qint64 kMaxUnreadReplies = 4 * 1024 * 1024;

bool peerCredentials(qintptr fd, struct ucred* cred) {
  if (fd < 0) return false;
  socklen_t len = sizeof(*cred);
  return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof(*cred);
}
}  // namespace

struct OVHPEventEndpoint::Impl {
  QLocalServer* server = nullptr;
  QString path;
  Handler handler;
  int idleMs = kIdleTimeoutMs;
  int connections = 0;
};

// One accepted peer: its unread bytes and its idle timer.
class OVHPEventEndpoint::Connection : public QObject {
 public:
  Connection(OVHPEventEndpoint* endpoint, QLocalSocket* socket, qint64 peerPid, int idleMs)
      : QObject(endpoint), endpoint_(endpoint), socket_(socket), peerPid_(peerPid) {
    socket_->setParent(this);
    // Never more than a frame and a bit in memory: the rest waits in the socket.
    socket_->setReadBufferSize(2 * qint64(OVHPEventFrame::kMaxFrameSize));
    timer_.setSingleShot(true);
    timer_.setInterval(idleMs);
    connect(&timer_, &QTimer::timeout, this, [this] { drop("sent no complete request in time"); });
    connect(socket_, &QLocalSocket::readyRead, this, &Connection::read);
    connect(socket_, &QLocalSocket::disconnected, this, &Connection::finish);
    timer_.start();
  }

  // Ends the connection now (the endpoint closes).
  void shutdown() {
    socket_->abort();
    endpoint_ = nullptr;
    finish();
  }

  void start() {
    if (socket_->bytesAvailable() > 0) read();
    if (socket_->state() != QLocalSocket::ConnectedState) finish();
  }

 private:
  void drop(const char* why) {
    IM_Logger::share().info("event channel: dropped a connection that %s", why);
    socket_->abort();
    finish();
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    if (endpoint_) --endpoint_->d->connections;
    timer_.stop();
    deleteLater();
  }

  void read() {
    if (finished_ || reading_) return;
    reading_ = true;
    QPointer<Connection> self(this);
    buffer_.append(socket_->readAll());
    for (;;) {
      QByteArray payload;
      const OVHPEventFrame::Take got = OVHPEventFrame::take(buffer_, &payload);
      if (got == OVHPEventFrame::Take::NeedMore) break;
      if (got == OVHPEventFrame::Take::TooLarge) {
        socket_->write(OVHPEventFrame::encodeReply(
            OVHPEventFrame::Reply::error(QStringLiteral("frame too large (at most %1 bytes)")
                                             .arg(OVHPEventFrame::kMaxFrameSize))));
        socket_->flush();
        socket_->disconnectFromServer();
        IM_Logger::share().info("event channel: refused a frame announced too large");
        finish();
        return;
      }
      const OVHPEventFrame::Reply reply = answer(payload);
      // The handler may have run an event loop in which the peer went away.
      if (!self || finished_) return;
      QByteArray out = OVHPEventFrame::encodeReply(reply);
      if (out.isEmpty())
        out = OVHPEventFrame::encodeReply(
            OVHPEventFrame::Reply::error(QStringLiteral("reply too large")));
      socket_->write(out);
      // Out now, not from the event loop: the handler may have ended the
      // program (the last client's stop), and the reply must still arrive.
      socket_->flush();
      if (socket_->bytesToWrite() > kMaxUnreadReplies) {
        drop("does not read its replies");
        return;
      }
      timer_.start();  // the next request has the whole idle time again
      buffer_.append(socket_->readAll());
    }
    reading_ = false;
  }

  OVHPEventFrame::Reply answer(const QByteArray& payload) {
    QString error;
    std::optional<OVHPEventFrame::Request> request = OVHPEventFrame::decodeRequest(payload, &error);
    if (!request) {
      IM_Logger::share().info(QStringLiteral("event channel: %1").arg(error));
      return OVHPEventFrame::Reply::error(error);
    }
    request->sender = verifiedSender(request->sender, peerPid_);
    request->peerPid = peerPid_;
    const Handler handler = endpoint_ ? endpoint_->d->handler : Handler();
    if (!handler)
      return OVHPEventFrame::Reply::error(QStringLiteral("nothing serves requests here"));
    try {
      return handler(*request);
    } catch (const std::exception& e) {
      IM_Logger::share().error("event channel: %s %s failed: %s", qPrintable(request->className),
                               qPrintable(request->selector), e.what());
      return OVHPEventFrame::Reply::none();
    }
  }

  QPointer<OVHPEventEndpoint> endpoint_;
  QLocalSocket* socket_;
  const qint64 peerPid_;
  QTimer timer_;
  QByteArray buffer_;
  bool finished_ = false;
  bool reading_ = false;
};

OVHPEventEndpoint::OVHPEventEndpoint(QObject* parent) : QObject(parent), d(new Impl) {}

OVHPEventEndpoint::~OVHPEventEndpoint() { close(); }

QString OVHPEventEndpoint::pathForBundleIdentifier(const QString& bundleId) {
  return OVHPEventAddress::pathForBundleIdentifier(bundleId);
}

QString OVHPEventEndpoint::verifiedSender(const QString& claimed, qint64 peerPid) {
  if (claimed.isEmpty() || peerPid <= 0) return QString();
  const qint64 holder =
      platform::SingleInstance::holderPid(platform::SingleInstance::keyForIdentifier(claimed));
  return holder == peerPid ? claimed : QString();
}

bool OVHPEventEndpoint::listen(const QString& bundleId) {
  close();
  // A bundle id names one file in the runtime folder, nothing else.
  if (bundleId.isEmpty() || bundleId.contains(QLatin1Char('/')) ||
      bundleId.startsWith(QLatin1Char('.'))) {
    IM_Logger::share().error(
        QStringLiteral("event channel: no endpoint for the bundle id \"%1\"").arg(bundleId));
    return false;
  }
  const QString path = pathForBundleIdentifier(bundleId);
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    // Another live endpoint keeps its socket; only a left-over file goes.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
      probe.abort();
      IM_Logger::share().error(QStringLiteral("event channel: %1 is already served").arg(path));
      return false;
    }
  }
  QLocalServer::removeServer(path);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  server->setMaxPendingConnections(kMaxConnections);
  if (!server->listen(path)) {
    IM_Logger::share().error(
        QStringLiteral("event channel: cannot listen on %1: %2").arg(path, server->errorString()));
    delete server;
    return false;
  }
  // Read and write for the user only (the folder is the user's alone, too).
  ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
  d->server = server;
  d->path = path;
  connect(server, &QLocalServer::newConnection, this, &OVHPEventEndpoint::onNewConnection);
  return true;
}

void OVHPEventEndpoint::close() {
  if (!d->server) return;
  d->server->close();
  delete d->server;
  d->server = nullptr;
  // Connections already accepted end with this object. They are its direct
  // children; Connection has no meta-object of its own, which findChildren()
  // needs since Qt 6.8, so they are told apart by their type.
  QList<Connection*> open;
  for (QObject* child : children())
    if (auto* c = dynamic_cast<Connection*>(child)) open.append(c);
  for (Connection* c : open) c->shutdown();
  d->connections = 0;
  d->path.clear();
}

bool OVHPEventEndpoint::isListening() const { return d->server && d->server->isListening(); }
QString OVHPEventEndpoint::path() const { return d->path; }
void OVHPEventEndpoint::setHandler(Handler handler) { d->handler = std::move(handler); }
void OVHPEventEndpoint::setIdleTimeout(int ms) { d->idleMs = qMax(1, ms); }
int OVHPEventEndpoint::connectionCount() const { return d->connections; }

void OVHPEventEndpoint::onNewConnection() {
  while (d->server) {
    QLocalSocket* socket = d->server->nextPendingConnection();
    if (!socket) break;
    struct ucred cred {};
    if (!peerCredentials(socket->socketDescriptor(), &cred) || cred.uid != ::getuid()) {
      IM_Logger::share().info("event channel: refused a connection of another user");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    if (d->connections >= kMaxConnections) {
      IM_Logger::share().info("event channel: too many connections; one was closed");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++d->connections;
    auto* connection = new Connection(this, socket, qint64(cred.pid), d->idleMs);
    connection->start();
  }
}
