#pragma once
// Takes the sign-in redirect that the desktop's browser brings back to the
// program (a loopback redirect: an HTTP server on 127.0.0.1 at a port the
// system picks). The browser's request for the redirect path is answered
// with a small page saying the browser window can be closed, and the full
// address it asked for (with the code and state of the sign-in) is reported
// once. Other requests get 404; requests that are too big, too slow or not
// HTTP are dropped. Main thread.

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

  static constexpr int kMaxRequestBytes = 16 * 1024;
  static constexpr int kMaxHeaderLines = 100;
  static constexpr int kRequestTimeLimitMs = 10000;

 signals:
  // The browser brought the redirect back (once per listen()).
  void redirectReceived(const QUrl& url);

 private:
  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body);

  QTcpServer* server_ = nullptr;
  QString path_;
  bool delivered_ = false;
  QHash<QTcpSocket*, QByteArray> pending_;
};
