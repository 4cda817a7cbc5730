#pragma once
// Takes the sign-in redirect that the desktop's browser brings back to the
// program (a loopback redirect: an HTTP server on 127.0.0.1 at a port the
// system picks). The browser's request for the redirect path is answered
// with a small page saying the browser window can be closed, and the full
// address it asked for (with the code and state of the sign-in) is reported.
//
// Any program on the machine, or a web page through the user's browser, can
// send such a request too. Once the sign-in's state is known
// (setExpectedState), only a request that carries it is reported, once; the
// others are answered 400 and the listener goes on waiting. Before that,
// every request for the path is reported and the receiver judges it. Other
// paths get 404; requests that are too big, too slow or not HTTP are dropped.
// Main thread.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

class LoopbackRedirectListener : public QObject {
  Q_OBJECT
 public:
  explicit LoopbackRedirectListener(QObject* parent = nullptr);
  ~LoopbackRedirectListener() override;

  // Listens on 127.0.0.1 for requests of `path` ("/oauth2callback"); false
  // when no port could be had.
  bool listen(const QString& path);
  void close();
  bool isListening() const;
  quint16 port() const;
  // "http://127.0.0.1:PORT" + path.
  QUrl redirectURL() const;
  // The "state" of the sign-in under way; empty: none known.
  void setExpectedState(const QString& state);

  static constexpr int kMaxRequestBytes = 16 * 1024;
  static constexpr int kMaxHeaderLines = 100;
  static constexpr int kRequestTimeLimitMs = 10000;

 signals:
  // A request for the redirect path came: the sign-in's answer (once per
  // listen()) when its state is known, else any.
  void redirectReceived(const QUrl& url);

 private:
  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body);

  QTcpServer* server_ = nullptr;
  QString path_;
  QString expectedState_;
  bool delivered_ = false;
  QHash<QTcpSocket*, QByteArray> pending_;
};
