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

// Answers every request with one fixed head and body, then closes the
// connection (a body that ends with the connection, when the head names no
// length). Runs on the main thread's event loop.
class RawHttpServer {
 public:
  RawHttpServer(QByteArray head, QByteArray body) : head_(std::move(head)), body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
          request->append(socket->readAll());
          if (!request->contains("\r\n\r\n") || socket->property("answered").toBool()) return;
          socket->setProperty("answered", true);
          requests_.append(*request);
          socket->write(head_ + "\r\n");
          socket->write(body_);
          socket->disconnectFromHost();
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
  QByteArray head_;
  QByteArray body_;
  QTcpServer server_;
  QList<QByteArray> requests_;
};

}  // namespace downloadtest

// Readable texts in failure messages.
static inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
static inline void PrintTo(const QByteArray& text, std::ostream* os) {
  *os << '"' << text.left(400).toStdString() << (text.size() > 400 ? "...\"" : "\"");
}
