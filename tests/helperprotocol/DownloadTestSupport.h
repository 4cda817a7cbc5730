#pragma once
// Surroundings of the product download tests: a recording delegate of the
// download manager, payload files, and a bare HTTP server for the answers
// the file server cannot give (no length, a file name of its own).

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <ostream>

#include "OVHPDownloadManager.h"
#include "OVHPDownloadManagerDelegate.h"
#include "OVHPDownloadTask.h"
#include "TestSupport.h"

namespace downloadtest {

// Bytes that differ from one seed to another.
inline QByteArray payload(qint64 size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  gen.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
  for (qint64 i = size / 4 * 4; i < size; ++i) data[i] = char(gen.generate());
  return data;
}

inline QByteArray sha256(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

inline qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// What the manager told its delegate.
struct Recorder : OVHPDownloadManagerDelegate {
  struct Finish {
    std::shared_ptr<OVHPDownloadTask> task;
    OVHPWebErrorOpt error;
  };
  QList<Finish> finishes;
  QList<float> progress;  // the task's percentage at each progress message
  QList<std::shared_ptr<OVHPDownloadTask>> installStops;
  QStringList vetoed;  // product ids kept out of the state file

  void downloadTaskFinish(OVHPDownloadManager&, const std::shared_ptr<OVHPDownloadTask>& task,
                          const OVHPWebErrorOpt& error) override {
    finishes.append({task, error});
  }
  bool taskShouldSerialToDownloadInfoFile(OVHPDownloadManager&,
                                          const OVHPDownloadTask* task) override {
    return !task || !vetoed.contains(task->productID());
  }
  void downloadTaskInstallDidStop(OVHPDownloadManager&,
                                  const std::shared_ptr<OVHPDownloadTask>& task) override {
    installStops.append(task);
  }
  void downloadProgress(const std::shared_ptr<OVHPDownloadTask>& task) override {
    progress.append(task->progress());
  }
  bool waitForFinishes(int n, int timeoutMs = 60000) {
    return testsupport::waitFor([&] { return finishes.size() >= n; }, timeoutMs);
  }
};

// A loopback HTTP server that hands the head of each connection's request,
// once it is all there, to answer() (once per connection). Runs on the main
// thread's event loop.
class RequestHeadServer {
 public:
  using Answer = std::function<void(QTcpSocket* socket, const QByteArray& request)>;
  explicit RequestHeadServer(Answer answer) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
          request->append(socket->readAll());
          if (!request->contains("\r\n\r\n") || socket->property("answered").toBool()) return;
          socket->setProperty("answered", true);
          requests_.append(*request);
          answer_(socket, *request);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  const QList<QByteArray>& requests() const { return requests_; }

 private:
  Answer answer_;
  QTcpServer server_;
  QList<QByteArray> requests_;
};

// Answers every request with one fixed head and body, then closes the
// connection (a body that ends with the connection, when the head names no
// length). Runs on the main thread's event loop.
class RawHttpServer {
 public:
  RawHttpServer(QByteArray head, QByteArray body)
      : server_([head = std::move(head), body = std::move(body)](QTcpSocket* socket,
                                                                 const QByteArray&) {
          socket->write(head + "\r\n");
          socket->write(body);
          socket->disconnectFromHost();
        }) {}
  QString url(const QString& path) const { return server_.url(path); }
  const QList<QByteArray>& requests() const { return server_.requests(); }

 private:
  RequestHeadServer server_;
};

// A file server whose file can change between two requests and that
// honours a range without looking at If-Range (as some servers and caches
// do): a range always gets the bytes of the file as it is now. Each answer
// names the file's entity tag and modification date when set. The next
// answer can stall after a number of body bytes (the connection stays open
// until the server goes). Runs on the main thread's event loop.
class ChangingFileServer {
 public:
  struct Version {
    QByteArray body;
    QByteArray etag;          // sent as ETag when not empty
    QByteArray lastModified;  // sent as Last-Modified when not empty
  };

  ChangingFileServer()
      : server_(
            [this](QTcpSocket* socket, const QByteArray& request) { answer(socket, request); }) {}
  void setVersion(const Version& v) { version_ = v; }
  void stallNextAnswerAfter(qint64 bytes) { stallAfter_ = bytes; }
  QString url(const QString& path) const { return server_.url(path); }
  // The Range header of each request ("" when none).
  QList<QByteArray> ranges() const {
    QList<QByteArray> out;
    for (const QByteArray& r : server_.requests()) out << header(r, "range");
    return out;
  }

 private:
  static QByteArray header(const QByteArray& request, const QByteArray& name) {
    for (const QByteArray& line : request.split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == name)
        return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
  }
  void answer(QTcpSocket* socket, const QByteArray& request) {
    const QByteArray& body = version_.body;
    qint64 first = 0;
    const QByteArray range = header(request, "range");
    if (range.startsWith("bytes=") && range.endsWith('-'))
      first = range.mid(6, range.size() - 7).toLongLong();
    QByteArray head;
    if (first > 0 && first < body.size()) {
      head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(first) +
             '-' + QByteArray::number(body.size() - 1) + '/' + QByteArray::number(body.size()) +
             "\r\n";
    } else {
      first = 0;
      head = "HTTP/1.1 200 OK\r\n";
    }
    head += "Content-Length: " + QByteArray::number(body.size() - first) + "\r\n";
    head += "Accept-Ranges: bytes\r\n";
    if (!version_.etag.isEmpty()) head += "ETag: " + version_.etag + "\r\n";
    if (!version_.lastModified.isEmpty())
      head += "Last-Modified: " + version_.lastModified + "\r\n";
    head += "Connection: close\r\n\r\n";
    QByteArray rest = body.mid(first);
    const bool stall = stallAfter_ >= 0;
    if (stall) rest.truncate(stallAfter_);
    stallAfter_ = -1;
    socket->write(head);
    socket->write(rest);
    if (!stall) socket->disconnectFromHost();
  }

  Version version_;
  qint64 stallAfter_ = -1;
  RequestHeadServer server_;  // last: it calls answer()
};

}  // namespace downloadtest

// Readable texts in failure messages.
static inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
static inline void PrintTo(const QByteArray& text, std::ostream* os) {
  *os << '"' << text.left(400).toStdString() << (text.size() > 400 ? "...\"" : "\"");
}
