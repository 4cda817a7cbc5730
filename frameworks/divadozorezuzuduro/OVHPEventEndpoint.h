#pragma once
// The receiving end of the local event channel: a user-only local socket at
// "<runtime folder>/<bundle id>-<uid>.ae" (mode 0600) on which other
// processes of the same user send request frames (OVHPEventFrame) and get
// one reply frame for each, in order; a connection may carry several
// requests.
//
// Serving never waits on a peer: connections of other users are closed at
// once; a request that does not arrive complete within the idle time
// (5 s from the connection or from the last reply) ends its connection; a
// frame announced longer than the limit gets an error frame and the
// connection is closed; malformed requests get an error frame and the
// connection goes on. At most kMaxConnections connections are served at
// once; further ones are closed without a frame (not handled).
//
// The sender's bundle id counts only when the process holding the
// single-instance lock of that id is the peer process itself; otherwise the
// handler sees no sender (a null text). The handler sees the peer process's
// number here (Request::peerPid).
//
// Lives on the thread that made it (the main thread); the handler runs there.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "OVHPEventFrame.h"

class OVHPEventEndpoint : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<OVHPEventFrame::Reply(const OVHPEventFrame::Request& request)>;

  static constexpr int kIdleTimeoutMs = 5000;
  static constexpr int kMaxConnections = 256;

  explicit OVHPEventEndpoint(QObject* parent = nullptr);
  ~OVHPEventEndpoint() override;

  // "<runtime folder>/<bundle id>-<uid>.ae".
  static QString pathForBundleIdentifier(const QString& bundleId);
  // The sender's bundle id when the peer process holds its single-instance
  // lock; a null text otherwise.
  static QString verifiedSender(const QString& claimed, qint64 peerPid);

  // Starts listening for bundleId. False (with a log line) when the socket
  // cannot be made, or another live endpoint already listens there.
  bool listen(const QString& bundleId);
  void close();
  bool isListening() const;
  QString path() const;

  // What answers the requests; without one every request gets an error frame.
  void setHandler(Handler handler);
  // The idle time after which a silent connection is dropped (tests shorten it).
  void setIdleTimeout(int ms);
  // Connections being served now.
  int connectionCount() const;

 private:
  class Connection;
  void onNewConnection();
  struct Impl;
  std::unique_ptr<Impl> d;
};
