// Zipping a data room and posting a multipart form, each against the common
// tool doing the same work.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "BenchSupport.h"
#include "HelperDataParts.h"
#include "OVHPFileUploader.h"
#include "OVHPUploadFileStatusResponseParser.h"
#include "OVHPZipFileManager.h"

namespace helperdatabench {
namespace {

constexpr int kProducts = 30;
constexpr int kDays = 90;

// A day's counters: about a hundred keys in a few targets.
QByteArray dayFile(QRandomGenerator& gen) {
  // Keys are numbered across the targets: key 3 of target 2 is key_53, and the last one is key_99.
  QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Data type=\"Number\">\n");
  for (int t = 0; t < 4; ++t) {
    xml += "  <Target name=\"target" + QByteArray::number(t) + "\" type=\"predefine\">\n";
    for (int k = 0; k < 25; ++k)
      xml += "    <Param name=\"key_" + QByteArray::number(t * 25 + k) + "\">" +
             QByteArray::number(gen.bounded(1, 5000)) + "</Param>\n";
    xml += "  </Target>\n";
  }
  return xml + "</Data>\n";
}

// Makes the missing parent folders first, since opening a file does not create them. A short write
// counts as a failure.
bool write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The room, made once per work folder: <room>/<pid>/1.0/{head.xml,data/*.xml}.
QString dataRoom(const QString& workDir) {
  const QString room = workDir + QStringLiteral("/room");
  // The marker is written after all the other files, so a room left half made by an interrupted
  // run has none and is built again from nothing.
  if (QFileInfo::exists(room + QStringLiteral("/.complete"))) return room;
  QDir(room).removeRecursively();
  // The fixed seed makes a rebuilt room hold the same counters.
  QRandomGenerator gen(2017);
  const QDate first(2017, 1, 1);
  for (int p = 0; p < kProducts; ++p) {
    const QString folder = room + QStringLiteral("/%1/1.0").arg(1001 + p);
    write(folder + QStringLiteral("/head.xml"),
          "<HeadInfo version=\"1.1\"><PID>" + QByteArray::number(1001 + p) + "</PID></HeadInfo>\n");
    // The files run from 17.01.01.xml to 17.03.31.xml.
    for (int d = 0; d < kDays; ++d)
      write(folder + QStringLiteral("/data/") +
                first.addDays(d).toString(QStringLiteral("yy.MM.dd")) + QStringLiteral(".xml"),
            dayFile(gen));
  }
  write(room + QStringLiteral("/.complete"), "");
  return room;
}

// A loopback HTTP sink on a thread of its own: takes one request at a time,
// reads and drops the body (by Content-Length) in large reads and answers
// "ok". Both sides post to one of these, so the server costs them the same;
// it copies nothing and keeps nothing, so it is not what limits either.
class UploadSink {
 public:
  // The address has port 0, so the system picks a free port, and getsockname() reads it back for
  // url(). The socket listens before the constructor returns; a client may connect at once and
  // waits in the queue until serve() accepts it.
  UploadSink() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ~UploadSink() {
    // Set first, so that serve() does not go round again. Shutting the listening socket down wakes
    // a blocked accept() on Linux, and the join then lets the thread finish before the members go.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  QString url() const {
    return QStringLiteral("http://127.0.0.1:%1/interface.php?m=upload").arg(port_);
  }
  // The body size of the latest request, which the callers compare with what they sent.
  qint64 lastBodyBytes() const { return lastBody_; }

 private:
  void serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      QByteArray head;
      // Too large to put on a thread's stack without concern, so it is static; thread_local gives
      // each sink's thread its own.
      static thread_local char buf[1 << 20];
      qint64 body = 0;
      bool keep = true;
      while (keep) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, n);
        const int end = head.indexOf("\r\n\r\n");
        // The headers may arrive in several reads, so it goes on collecting until the blank line
        // is there.
        if (end < 0) continue;
        const QByteArray lower = head.left(end).toLower();
        const int at = lower.indexOf("content-length:");
        // Skips the 15 characters of "content-length:" and reads up to the end of the line. When
        // it is the last header no '\r' follows, the length turns negative and mid() takes the
        // rest. Without the header no body is expected.
        const qint64 want =
            at < 0 ? 0
                   : lower.mid(at + 15, lower.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        // Part of the body may have come along with the headers: with 1000 bytes read and the
        // blank line at 200, 796 of them are body.
        body = head.size() - end - 4;
        while (body < want) {
          const ssize_t m = ::read(c, buf, sizeof buf);
          // A client that stops early leaves a count below the announced length, which the
          // caller's check then notices.
          if (m <= 0) break;
          body += m;
        }
        // Stored before the answer goes out, so a client that has seen the answer finds the count
        // in place. It is atomic because another thread reads it.
        lastBody_ = body;
        const QByteArray xml = "<?xml version=\"1.0\"?><root><status>ok</status></root>";
        const QByteArray answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(xml.size()) + "\r\n\r\n" + xml;
        ::write(c, answer.constData(), answer.size());
        keep = false;
      }
      ::close(c);
    }
  }

  int fd_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<qint64> lastBody_{0};
  std::thread thread_;
};

}  // namespace

Comparison zipRoomVsZipOnce(const QString& workDir) {
  // Fetched before the clock starts, so making the room is not part of either time.
  const QString room = dataRoom(workDir);
  const QString ours = workDir + QStringLiteral("/ours");
  const QString theirs = workDir + QStringLiteral("/zip");
  QDir(ours).removeRecursively();
  // Old archives must go: zip -r would update an existing archive instead of writing a new one.
  QDir(theirs).removeRecursively();
  QDir().mkpath(ours);
  QDir().mkpath(theirs);

  // One archive per product version, as the helper uploads them.
  QElapsedTimer t;
  t.start();
  OVHPZipFileManager manager;
  for (int p = 0; p < kProducts; ++p) {
    if (!manager.createZipFile(room + QStringLiteral("/%1/1.0").arg(1001 + p),
                               ours + QStringLiteral("/%1.zip").arg(1001 + p))) {
      std::fprintf(stderr, "zip room: our archive of product %d failed\n", 1001 + p);
      return {};
    }
  }
  const double ourSeconds = t.nsecsElapsed() / 1e9;

  t.restart();
  for (int p = 0; p < kProducts; ++p) {
    // One process per product, so the time of the zip side includes thirty process starts.
    QProcess zip;
    // Running inside the folder with "." as the source keeps the names in the archive relative to
    // the product's version folder.
    zip.setWorkingDirectory(room + QStringLiteral("/%1/1.0").arg(1001 + p));
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-r"), QStringLiteral("-q"),
               theirs + QStringLiteral("/%1.zip").arg(1001 + p), QStringLiteral(".")});
    // The exit code means something only after a normal exit, so that is checked first. A zip that
    // cannot be started fails the wait.
    if (!zip.waitForFinished(600000) || zip.exitStatus() != QProcess::NormalExit ||
        zip.exitCode() != 0) {
      std::fprintf(stderr, "zip room: zip -r failed for product %d (is zip installed?)\n",
                   1001 + p);
      return {};
    }
  }
  const double zipSeconds = t.nsecsElapsed() / 1e9;
  return {ourSeconds, zipSeconds, -1};
}

Comparison multipartVsCurlOnce(const QString& workDir, qint64 bytes) {
  const QString file = workDir + QStringLiteral("/upload.bin");
  // A file of the right size from an earlier run is used again.
  if (QFileInfo(file).size() != bytes) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QRandomGenerator gen(42);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // The last step may take left below zero: 2.5 MiB goes 2.5, 1.5, 0.5, -0.5, and min() cuts the
    // third write to half a block.
    for (qint64 left = bytes; left > 0; left -= chunk.size()) {
      gen.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
      f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    }
  }
  double ourSeconds = 0;
  {
    // Each side gets a fresh sink, so lastBodyBytes() cannot be left over from the other.
    UploadSink server;
    const QString url = server.url();
    OVHPFileUploader uploader;
    auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
    QElapsedTimer t;
    t.start();
    uploader.uploadFile(parser, url, file);
    // The answer is not looked at; an upload that ran out of time is caught by the status and byte
    // count below.
    bench::waitFor([&] { return uploader.isIdle(); }, 600000);
    ourSeconds = t.nsecsElapsed() / 1e9;
    // The exact body: the form's head, the file and the closing part. The name in the head has to
    // be that of the file sent, as its length counts.
    const qint64 body =
        OVHPFileUploader::multipartHead(OVHPFileUploader::kBoundary, QStringLiteral("upload.bin"))
            .size() +
        bytes + OVHPFileUploader::multipartTail(OVHPFileUploader::kBoundary).size();
    if (!parser->uploadFileStatus() || server.lastBodyBytes() != body) {
      std::fprintf(stderr, "multipart: our upload failed\n");
      return {};
    }
  }
  double curlSeconds = 0;
  double curlTransfer = -1;
  {
    UploadSink server;
    const QString url = server.url();
    QElapsedTimer t;
    t.start();
    QProcess curl;
    // The empty Expect: header stops curl from asking for a 100 Continue, which the sink does not
    // send and curl would wait for. The answer goes to /dev/null, so standard output holds just
    // the time.
    curl.start(
        QStringLiteral("curl"),
        {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
         QStringLiteral("-w"), QStringLiteral("%{time_total}"), QStringLiteral("-H"),
         QStringLiteral("Expect:"), QStringLiteral("-F"), QStringLiteral("log=@") + file, url});
    // The server answers on its own thread; the loop only waits.
    bench::waitFor([&] { return curl.state() == QProcess::NotRunning; }, 600000);
    curlSeconds = t.nsecsElapsed() / 1e9;
    // curl picks its own boundary and part headers, so the exact size is not known here; the body
    // only has to be larger than the file.
    if (curl.exitCode() != 0 || server.lastBodyBytes() <= bytes) {
      std::fprintf(stderr, "multipart: curl's upload failed\n");
      return {ourSeconds, -1, -1};
    }
    curlTransfer = curl.readAllStandardOutput().trimmed().toDouble();
  }
  return {ourSeconds, curlSeconds, curlTransfer > 0 ? curlTransfer : -1};
}

}  // namespace helperdatabench
