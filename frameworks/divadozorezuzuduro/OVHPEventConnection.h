#pragma once
// The sending end of the local event channel: a blocking connection to the
// endpoint of one bundle id (OVHPEventEndpoint), for a worker thread or a
// short command-line call. It needs no event loop. One thread uses one
// connection at a time; it may carry several requests.
//
// The endpoint is checked before anything is sent: it must belong to this
// user and, when the caller names the process that should serve it, to that
// very process.

#include <QString>
#include <memory>

#include "OVHPEventFrame.h"

class QLocalSocket;

class OVHPEventConnection {
 public:
  enum class Status {
    Ok,          // a reply frame arrived (it may be an error frame)
    NotRunning,  // nothing listens at the endpoint
    WrongPeer,   // the endpoint belongs to another user or another process
    Timeout,     // no complete reply in time
    Failed,      // the connection broke, or the reply was no reply frame
  };

  OVHPEventConnection();
  ~OVHPEventConnection();
  OVHPEventConnection(const OVHPEventConnection&) = delete;
  OVHPEventConnection& operator=(const OVHPEventConnection&) = delete;

  // Connects to the endpoint of bundleId. expectedPid > 0: only an endpoint
  // served by that process will do.
  Status open(const QString& bundleId, qint64 expectedPid, int timeoutMs);
  // The same for an endpoint path.
  Status openPath(const QString& path, qint64 expectedPid, int timeoutMs);
  bool isOpen() const;
  void close();
  // The process serving the endpoint (0 while not open).
  qint64 peerPid() const;

  // Sends one request and waits for its reply frame. Anything but Ok closes
  // the connection (a late reply would answer the wrong request).
  Status call(const OVHPEventFrame::Request& request, OVHPEventFrame::Reply* reply, int timeoutMs);
  // The reason of the last failure, for logs and messages.
  QString errorString() const;

  static const char* statusName(Status status);

 private:
  Status fail(Status status, const QString& why);
  std::unique_ptr<QLocalSocket> socket_;
  QByteArray buffer_;
  qint64 peerPid_ = 0;
  QString error_;
};
