#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests. It runs on its own thread,
// records every request and answers with a handler's response.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

namespace testsupport {

struct HttpRequest {
  QByteArray method;
  QByteArray path;      // with query
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;
};

struct HttpResponse {
  int status = 200;
  QByteArray reason = "OK";
  QMap<QByteArray, QByteArray> headers;
  QByteArray body;
  int delayMs = 0;        // wait before answering
  bool dropConnection = false;  // close without answering
  bool noContentLength = false;  // the body ends where the connection does
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit LoopbackHttpServer(Handler handler = nullptr);
  ~LoopbackHttpServer();

  quint16 port() const;
  QUrl url(const QString& path = QStringLiteral("/")) const;

  void setHandler(Handler handler);
  QList<HttpRequest> requests() const;
  int requestCount() const;
  // Waits (processing events) until at least n requests have arrived.
  bool waitForRequests(int n, int timeoutMs = 10000) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace testsupport
