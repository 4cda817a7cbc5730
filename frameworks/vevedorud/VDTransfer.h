#pragma once
// One HTTP transfer of a media address into a part file, on a worker thread
// of VDNetwork (made and driven only by VDNetwork).
//
// The part file's length is what is already there: the request asks for the
// rest with a Range header, and a server that ignores it (200) or cannot
// serve it starts the file again. Data is written in large blocks; the
// file holds whole blocks only, so after a kill it still ends where its
// data ends. A stall (no data for stallMs), a cut connection, an error
// status, too many redirects, a redirect to a scheme other than http/https,
// a length that does not match what was announced, a full disk: each ends
// the transfer with an error and keeps the part.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "OVMediaDownloadTaskObserver.h"
#include "VDCookies.h"

class QNetworkAccessManager;
class QNetworkReply;

struct VDTransferPlan {
  QUrl url;
  // Request headers; a Cookie header among them is not sent: the cookies
  // below are, each only to the hosts it belongs to (after a redirect too).
  QMap<QString, QString> headers;
  VDCookies cookies;
  QString partPath;
  // What identified the file when the part was begun (ETag or
  // Last-Modified): sent as If-Range, so a file that changed on the server
  // since is fetched whole rather than spliced.
  QByteArray validator;
  qint64 expectedTotal = -1;  // the whole size the part was begun with, when known
  // A segment of the file (several connections at once): the part file
  // holds the bytes from rangeStart on, up to rangeEnd (inclusive; -1: to
  // the end of the file).
  qint64 rangeStart = 0;
  qint64 rangeEnd = -1;
  int stallMs = 30000;
  int maxRedirects = 10;
  qint64 maxBytes = -1;  // a larger answer fails (pictures, subtitles)
};

struct VDTransferReport {
  enum Type { Progress, Done, Failed, Stopped };
  Type type = Progress;
  qint64 onDisk = 0;  // bytes in the part file
  qint64 total = -1;  // the whole size, when the server said
  OVDownloadError error;
  int httpStatus = 0;
  bool ranged = false;   // the server continued a partial file (206)
  QByteArray validator;  // the file's ETag or Last-Modified, when the server gave one
  // The segment cannot be had as asked (the server sends whole files only,
  // or the file is not the one the segments were planned for).
  bool segmentRefused = false;
};

class VDTransfer : public QObject {
 public:
  using Sink = std::function<void(const VDTransferReport&)>;

  VDTransfer(const VDTransferPlan& plan, Sink sink);
  ~VDTransfer() override;

  // On the worker thread.
  void start(QNetworkAccessManager* nam);
  // Ends the transfer (a Stopped report) unless it already ended.
  void stop();
  bool isOver() const;

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
