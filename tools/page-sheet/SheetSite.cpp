/*
 * Serves in-memory resources over HTTP from a worker object that lives on its own thread. Callers
 * fill a table keyed by path; the worker looks each request up in it, and one mutex guards the
 * table between the two threads. A request's head is collected until complete, parsed, and
 * answered whole or as one byte range, with the first part written at once and the rest paced by a
 * timer. Construction and destruction both block on calls into the worker's thread, so that
 * thread's event loop must be running for them.
 */
#include "SheetSite.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

constexpr qint64 kFastBytes = 64 * 1024;
constexpr int kTickMs = 100;

struct Resource {
  QByteArray body;
  QByteArray type;
};

// A request's first line and Range header; `complete` once the empty line
// that ends the head has arrived.
struct Request {
  bool complete = false;
  QByteArray method;
  QByteArray path;
  QByteArray range;
};

// Splits at '\n' and trims, which also drops the '\r'. A malformed first line yields an empty
// method or path instead of an out-of-range access, because value() falls back to a default. The
// path is not percent-decoded, so it must match a table key byte for byte.
Request parse(const QByteArray& head) {
  Request r;
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) return r;
  r.complete = true;
  const QList<QByteArray> lines = head.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  r.method = first.value(0);
  r.path = first.value(1);
  const qsizetype query = r.path.indexOf('?');
  if (query >= 0) r.path.truncate(query);
  for (const QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
      r.range = line.mid(colon + 1).trimmed();
  }
  return r;
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" over `size` bytes; false when the
// header is not one of those.
bool byteRange(const QByteArray& header, qint64 size, qint64* from, qint64* to) {
  // A list of several ranges is refused too; the caller then sends the whole body with 200.
  if (!header.startsWith("bytes=") || header.contains(',')) return false;
  const QByteArray range = header.mid(6);
  const qsizetype dash = range.indexOf('-');
  if (dash < 0) return false;
  bool ok = true;
  // Suffix form: with size 1000, "bytes=-200" gives 800 to 999, and an n above the size starts at
  // 0.
  if (dash == 0) {
    const qint64 n = range.mid(1).toLongLong(&ok);
    if (!ok) return false;
    *from = std::max<qint64>(0, size - n);
    *to = size - 1;
    return true;
  }
  *from = range.left(dash).toLongLong(&ok);
  if (!ok) return false;
  *to = dash + 1 < range.size() ? range.mid(dash + 1).toLongLong(&ok) : size - 1;
  if (!ok) return false;
  *to = std::min(*to, size - 1);
  // `to` is clamped but `from` is not: with size 1000, "bytes=0-4999" becomes 0 to 999, while
  // "bytes=1000-" keeps from = 1000, which the caller answers with 416.
  return true;
}

}  // namespace

// Lives on the site's thread with its server, connections and timers.
class SiteWorker : public QObject {
 public:
  // Borrows the lock and the table, so both must outlive the worker; `rate` is in bytes per
  // second.
  SiteWorker(QMutex* lock, QHash<QByteArray, Resource>* resources, qint64 rate)
      : lock_(lock), resources_(resources), rate_(rate) {}

  // Must run on the worker's thread, so that the server and its sockets belong to it. The system
  // picks the port; 0 means listening failed.
  quint16 start() {
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost)) return 0;
    connect(server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_->nextPendingConnection()) serve(s);
    });
    return server_->serverPort();
  }

 private:
  void serve(QTcpSocket* socket) {
    socket->setParent(this);
    // A head may arrive in several pieces; the buffer is shared with the handler and lasts as long
    // as that connection.
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
      head->append(socket->readAll());
      const Request r = parse(*head);
      if (!r.complete) {
        // Bounds the memory a head that never ends can take.
        if (head->size() > 64 * 1024) socket->abort();
        return;
      }
      // One request a connection: the answer ends with the connection.
      disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
      answer(socket, r);
    });
  }

  void answer(QTcpSocket* socket, const Request& r) {
    Resource res;
    bool found = false;
    {
      QMutexLocker locker(lock_);
      const auto it = resources_->constFind(r.path);
      if (it != resources_->constEnd()) {
        // The copy lets the lock go before any writing, and a later replacement of the entry does
        // not disturb this answer.
        res = *it;
        found = true;
      }
    }
    QByteArray out;
    QByteArray body;
    const qint64 size = res.body.size();
    qint64 from = 0, to = size - 1;
    if (!found) {
      body = "not found\n";
      out = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    } else if (!r.range.isEmpty() && byteRange(r.range, size, &from, &to) && from >= size) {
      out = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
            QByteArray::number(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      const bool partial = !r.range.isEmpty() && byteRange(r.range, size, &from, &to);
      // byteRange can set `from` before it fails, as with "bytes=5-x", so both ends are reset for
      // the full body.
      if (!partial) {
        from = 0;
        to = size - 1;
      }
      body = res.body.mid(from, to - from + 1);
      out = (partial ? QByteArray("HTTP/1.1 206 Partial Content\r\n")
                     : QByteArray("HTTP/1.1 200 OK\r\n")) +
            "Content-Type: " + res.type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nAccept-Ranges: bytes\r\n";
      if (partial)
        out += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) +
               '/' + QByteArray::number(size) + "\r\n";
      out += "Connection: close\r\n\r\n";
    }
    // Cleared only after the head is built, so HEAD still reports the length GET would send.
    if (r.method == "HEAD") body.clear();
    socket->write(out);
    const qint64 fast = std::min<qint64>(kFastBytes, body.size());
    socket->write(body.constData(), fast);
    if (fast == body.size()) {
      // Closes only after the pending bytes are written.
      socket->disconnectFromHost();
      return;
    }
    // The rest a slice each tick, while the connection lasts.
    auto rest = std::make_shared<QByteArray>(body.mid(fast));
    auto sent = std::make_shared<qint64>(0);
    // As the socket's child, the timer ends with the connection.
    auto* timer = new QTimer(socket);
    timer->setInterval(kTickMs);
    // At 40960 bytes per second a slice is 4096 bytes. The minimum of 1 keeps rates below 10 from
    // rounding down to 0 and never finishing.
    const qint64 slice = std::max<qint64>(1, rate_ * kTickMs / 1000);
    connect(timer, &QTimer::timeout, socket, [socket, timer, rest, sent, slice] {
      const qint64 n = std::min(slice, qint64(rest->size()) - *sent);
      socket->write(rest->constData() + *sent, n);
      *sent += n;
      if (*sent >= rest->size()) {
        timer->stop();
        socket->disconnectFromHost();
      }
    });
    timer->start();
  }

  QMutex* lock_;
  QHash<QByteArray, Resource>* resources_;
  qint64 rate_;
  QTcpServer* server_ = nullptr;
};

struct SheetSite::Impl {
  QMutex lock;
  QHash<QByteArray, Resource> resources;
  QThread thread;
  SiteWorker* worker = nullptr;
  std::atomic<quint16> port{0};
};

SheetSite::SheetSite(qint64 bytesPerSecond) : d(std::make_unique<Impl>()) {
  d->worker = new SiteWorker(&d->lock, &d->resources, bytesPerSecond);
  d->worker->moveToThread(&d->thread);
  d->thread.setObjectName(QStringLiteral("sheet-site"));
  d->thread.start();
  quint16 port = 0;
  // Blocks until the worker has run start(), which keeps the reference to the local `port` valid
  // and makes port() final once the constructor returns.
  QMetaObject::invokeMethod(
      d->worker, [this, &port] { port = d->worker->start(); }, Qt::BlockingQueuedConnection);
  d->port = port;
}

SheetSite::~SheetSite() {
  // The worker and its connections go on their own thread, then the thread.
  QMetaObject::invokeMethod(
      d->worker, [this] { delete d->worker; }, Qt::BlockingQueuedConnection);
  // Quitting comes after the blocking delete, which needs the event loop; wait() then ensures the
  // QThread is not destroyed while running.
  d->thread.quit();
  d->thread.wait();
}

quint16 SheetSite::port() const { return d->port; }

QString SheetSite::url(const QString& path) const {
  // The path is substituted last, so a "%20" in it is not taken for a placeholder. It needs its
  // own leading slash.
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

// Replaces an earlier entry at the same path.
void SheetSite::addText(const QByteArray& path, const QByteArray& body, const QByteArray& type) {
  QMutexLocker locker(&d->lock);
  d->resources.insert(path, Resource{body, type});
}

// The file is read before addText takes the lock; when it cannot be opened, the table stays as it
// was.
bool SheetSite::addFile(const QByteArray& path, const QString& file, const QByteArray& type) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  addText(path, f.readAll(), type);
  return true;
}
