#include "LoopbackHttpServer.h"

#include "TestSupport.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

struct LoopbackHttpServer::Impl {
  QThread thread;
  QObject* context = nullptr;    // lives on `thread`; runs the server's work there
  QTcpServer* server = nullptr;  // lives on `thread`
  quint16 port = 0;
  mutable QMutex lock;
  Handler handler;
  QList<HttpRequest> requests;

  void serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      const int headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      HttpRequest req;
      const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      req.method = first.value(0);
      req.path = first.value(1);
      for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
          req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
      const int length = req.headers.value("content-length", "0").toInt();
      if (buffer->size() - headerEnd - 4 < length) return;
      req.body = buffer->mid(headerEnd + 4, length);
      buffer->remove(0, headerEnd + 4 + length);

      Handler h;
      {
        QMutexLocker l(&lock);
        requests << req;
        h = handler;
      }
      HttpResponse resp = h ? h(req) : HttpResponse{};
      auto answer = [socket, resp] {
        if (resp.dropConnection) {
          socket->abort();
          return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + resp.reason + "\r\n";
        QMap<QByteArray, QByteArray> headers = resp.headers;
        if (!resp.noContentLength)
          headers.insert("Content-Length", QByteArray::number(resp.body.size()));
        headers.insert("Connection", "close");
        for (auto it = headers.cbegin(); it != headers.cend(); ++it) out += it.key() + ": " + it.value() + "\r\n";
        out += "\r\n";
        // The body on its own: the socket keeps a large one without copying
        // it, so even a huge answer's head goes out at once.
        socket->write(out);
        if (!resp.body.isEmpty()) socket->write(resp.body);
        socket->disconnectFromHost();
      };
      if (resp.delayMs > 0) QTimer::singleShot(resp.delayMs, socket, answer);
      else answer();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : d(std::make_unique<Impl>()) {
  d->handler = std::move(handler);
  d->context = new QObject;
  d->context->moveToThread(&d->thread);
  d->thread.start();
  QMetaObject::invokeMethod(
      d->context,
      [this] {
        d->server = new QTcpServer;
        d->server->listen(QHostAddress::LocalHost, 0);
        d->port = d->server->serverPort();
        QObject::connect(d->server, &QTcpServer::newConnection, d->server, [this] {
          while (QTcpSocket* s = d->server->nextPendingConnection()) d->serve(s);
        });
      },
      Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  QMetaObject::invokeMethod(
      d->context,
      [this] {
        delete d->server;
        d->server = nullptr;
        delete d->context;
        d->context = nullptr;
      },
      Qt::BlockingQueuedConnection);
  d->thread.quit();
  d->thread.wait();
}

quint16 LoopbackHttpServer::port() const { return d->port; }

QUrl LoopbackHttpServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path));
}

void LoopbackHttpServer::setHandler(Handler handler) {
  QMutexLocker l(&d->lock);
  d->handler = std::move(handler);
}

QList<HttpRequest> LoopbackHttpServer::requests() const {
  QMutexLocker l(&d->lock);
  return d->requests;
}

int LoopbackHttpServer::requestCount() const {
  QMutexLocker l(&d->lock);
  return d->requests.size();
}

bool LoopbackHttpServer::waitForRequests(int n, int timeoutMs) const {
  return waitFor([this, n] { return requestCount() >= n; }, timeoutMs);
}

}  // namespace testsupport
