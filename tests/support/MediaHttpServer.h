#pragma once
// An HTTP/1.1 file server on 127.0.0.1 for download tests and benchmarks.
//
// Unlike LoopbackHttpServer (one small answer per request, written at once),
// it streams large bodies: files with sendfile(), byte ranges (206 with
// Content-Range, 416 past the end), keep-alive, a per-connection throttle,
// and the faults a downloader must survive (an error status, a connection
// cut half-way, a server that stops sending, a wrong Content-Length, a
// redirect loop). Every request is logged with its Range header, and the
// number of bodies being sent at once is tracked, so a test can see a resumed
// download or a parallel limit from the server's side.
//
// Each connection runs on its own thread; the object may be used from any
// thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

struct MediaRequest {
  QByteArray method;
  QByteArray path;                       // with query
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  int connection = 0;                    // serial number of the connection
  QByteArray range() const { return headers.value("range"); }
};

struct MediaResource {
  enum class Fault {
    None,
    CutHalfway,    // sends `cutAfter` bytes of the body (half when < 0), then closes
    Hang,          // sends `cutAfter` bytes (half when < 0), then sends nothing more
    SilentAccept,  // reads the request and never answers
    WrongLength,   // declares `declaredLength` bytes and sends the real body, then closes
  };
  QByteArray body;   // served from memory, or
  QString filePath;  // a file on disk
  QByteArray contentType = "application/octet-stream";
  int status = 200;     // another status (404, 500, 302, ...) sends `body` with it
  QByteArray location;  // Location header (redirects)
  Fault fault = Fault::None;
  qint64 cutAfter = -1;
  qint64 declaredLength = -1;
  bool acceptRanges = true;
  qint64 throttle = -1;  // bytes per second for this resource; -1: the server's
};

class MediaHttpServer {
 public:
  MediaHttpServer();
  ~MediaHttpServer();
  MediaHttpServer(const MediaHttpServer&) = delete;
  MediaHttpServer& operator=(const MediaHttpServer&) = delete;

  quint16 port() const;
  // "http://127.0.0.1:<port><path>"
  QString url(const QString& path) const;

  // Serves `resource` at `path` (without query; a query is ignored when
  // matching). Replaces what was there.
  void addResource(const QByteArray& path, const MediaResource& resource);
  void removeResource(const QByteArray& path);
  // Answers requests for paths without a resource (404 when it answers nullopt).
  void setFallback(std::function<std::optional<MediaResource>(const MediaRequest&)> fallback);

  // Bytes per second for each connection's body; 0 for no limit.
  void setThrottle(qint64 bytesPerSecond);
  // The throttle holds back only the requests `pick` picks (e.g. a
  // downloader's transfers, not the probes before them); unset, all.
  void throttleOnly(std::function<bool(const MediaRequest&)> pick);

  // Every request so far, in arrival order; those for one path.
  QList<MediaRequest> requests() const;
  QList<MediaRequest> requestsFor(const QByteArray& path) const;
  void clearLog();

  // Bodies being sent now, and the most sent at once since the last reset.
  int activeBodies() const;
  int maxActiveBodies() const;
  void resetMaxActiveBodies();
  // The same count for the bodies of requests that `filter` picks (e.g. one
  // client's requests for one file).
  void setBodyFilter(std::function<bool(const MediaRequest&)> filter);
  int maxFilteredBodies() const;
  // The bodies `filter` picks wait before their first byte until `count` of
  // them are being sent at once; then all go on. 0 lets the held ones go.
  void holdFilteredBodies(int count);
  // Bytes of bodies sent so far (all connections).
  qint64 bytesSent() const;

  // Ends every connection now (hanging ones included); new ones are served.
  void closeConnections();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace testsupport
