/*
 * Runs a small HTTP server for one sign-in: listen opens it, redirectURL gives the address for the
 * browser, and setExpectedState narrows down what is reported. Each connection collects its bytes
 * in pending_ until the headers are complete, and then gets one answer. Being in pending_ means
 * "not yet answered", and the read handler, the time limit and close all rely on that. A request
 * that passes every test gets the closing page and is then reported by redirectReceived.
 */
#include "LoopbackRedirectListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include "Bundle.h"
#include "IM_Logger.h"

LoopbackRedirectListener::LoopbackRedirectListener(QObject* parent) : QObject(parent) {}

LoopbackRedirectListener::~LoopbackRedirectListener() { close(); }

bool LoopbackRedirectListener::listen(const QString& path) {
  close();
  path_ = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
  // The state of an earlier sign-in is dropped, so setExpectedState has to be called after listen,
  // not before it.
  expectedState_.clear();
  delivered_ = false;
  server_ = new QTcpServer(this);
  server_->setMaxPendingConnections(8);
  // Port 0 lets the system choose, so redirectURL is usable only after this has succeeded.
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    IM_Logger::share().error(
        QStringLiteral("Cannot listen for the sign-in redirect: %1").arg(server_->errorString()));
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::onNewConnection);
  return true;
}

void LoopbackRedirectListener::close() {
  // The keys are copied and the table emptied first, and each socket is disconnected from this
  // object before abort: abort can emit disconnected, whose handler would otherwise change
  // pending_ in the middle of the work.
  const auto sockets = pending_.keys();
  pending_.clear();
  for (QTcpSocket* s : sockets) {
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
}

void LoopbackRedirectListener::setExpectedState(const QString& state) {
  expectedState_ = state;
}

bool LoopbackRedirectListener::isListening() const { return server_ && server_->isListening(); }

quint16 LoopbackRedirectListener::port() const { return server_ ? server_->serverPort() : 0; }

QUrl LoopbackRedirectListener::redirectURL() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(port());
  url.setPath(path_);
  return url;
}

void LoopbackRedirectListener::onNewConnection() {
  // One signal can stand for several waiting connections, so all of them are taken.
  while (server_ && server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    pending_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      pending_.remove(socket);
      socket->deleteLater();
    });
    // The limit covers the whole request, not each read, so sending a byte now and then doesn't
    // extend it. With the socket as context, the timer call is dropped when the socket is deleted;
    // a socket already answered is no longer in pending_ and is left alone.
    QTimer::singleShot(kRequestTimeLimitMs, socket, [this, socket] {
      if (!pending_.contains(socket)) return;
      pending_.remove(socket);
      socket->abort();
      socket->deleteLater();
    });
  }
}

void LoopbackRedirectListener::onReadyRead(QTcpSocket* socket) {
  // Bytes that arrive after the answer are ignored.
  if (!pending_.contains(socket)) return;
  QByteArray& buffer = pending_[socket];
  // Reads at most one byte past the limit: with 16000 bytes held, up to 385 more. That extra byte
  // tells a request that is too big from one that just fills the limit, and memory per connection
  // stays bounded.
  buffer += socket->read(kMaxRequestBytes + 1 - buffer.size());
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) {
    if (buffer.size() > kMaxRequestBytes || buffer.count('\n') > kMaxHeaderLines) {
      pending_.remove(socket);
      answer(socket, 431, "Request Header Fields Too Large", {});
    }
    return;
  }
  // The head is copied before the entry is removed, because buffer refers into pending_ and is
  // invalid afterwards.
  const QByteArray head = buffer.left(end);
  pending_.remove(socket);
  if (head.count('\n') > kMaxHeaderLines)
    return answer(socket, 431, "Request Header Fields Too Large", {});
  // "GET /oauth2callback?code=a&state=b HTTP/1.1" gives exactly three parts; any other number is
  // refused.
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
    return answer(socket, 400, "Bad Request", {});
  if (requestLine[0] != "GET") return answer(socket, 405, "Method Not Allowed", {});
  const QByteArray target = requestLine[1];
  if (!target.startsWith('/')) return answer(socket, 400, "Bad Request", {});
  // Scheme, host and port come from the listener itself, not from the request's headers; only the
  // query is taken over.
  QUrl url = redirectURL();
  const qsizetype q = target.indexOf('?');
  const QByteArray path = q < 0 ? target : target.left(q);
  // The path is compared after decoding, so "/oauth2%63allback" matches "/oauth2callback".
  if (QUrl::fromPercentEncoding(path) != path_) return answer(socket, 404, "Not Found", {});
  if (q >= 0) url.setQuery(QString::fromLatin1(target.mid(q + 1)));

  // Texts are translated first and escaped afterwards, so a "<" or "&" in a translation is shown
  // as text and not read as HTML.
  auto page = [](const char* titleText, const char* lineText) -> QByteArray {
    const QString title = platform::LocalizedString(QString::fromUtf8(titleText));
    const QString text = platform::LocalizedString(QString::fromUtf8(lineText));
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") +
           title.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral(
               "</title></head><body style=\"font-family:sans-serif;text-align:center;"
               "margin-top:80px;color:#3d393a\"><p>") +
           text.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</p></body></html>");
  };
  if (!expectedState_.isEmpty()) {
    // Decoded fully, so a state holding percent-encoded characters equals the plain one. A missing
    // state gives an empty text, which can't match here.
    const QString state =
        QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (state != expectedState_) {
      IM_Logger::share().info(
          QStringLiteral("A request for the sign-in redirect without the sign-in's state was "
                         "refused"));
      // delivered_ stays false, so the right request can still come later.
      return answer(socket, 400, "Bad Request",
                    page("Not signed in",
                         "This page does not belong to the sign-in under way in Razodev."));
    }
  }
  answer(socket, 200, "OK",
         page("Signing in is done", "You can close this browser window and go back to Razodev."));
  if (!expectedState_.isEmpty()) {
    // A reload of the page in the browser gets the same answer but is not reported again.
    if (delivered_) return;
    delivered_ = true;
  }
  emit redirectReceived(url);
}

void LoopbackRedirectListener::answer(QTcpSocket* socket, int status, const QByteArray& reason,
                                      const QByteArray& body) {
  QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  response += "Content-Type: text/html; charset=utf-8\r\n";
  // Counts bytes, as HTTP requires; the body is UTF-8 already, so accented letters are counted
  // right.
  response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  response += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  response += body;
  socket->write(response);
  // Closes only after the written bytes have gone out; the disconnected handler then deletes the
  // socket.
  socket->disconnectFromHost();
}
