/*
 * Talks to an endpoint through blocking waits on a local socket. Opening checks the peer's
 * credentials before a request can go out; a call then writes one frame and reads until one whole
 * reply frame is buffered. Failures store a reason and close the socket, so after a failed status
 * the caller must open again before the next call.
 */
#include "OVHPEventConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>

#include "OVHPEventEndpoint.h"

OVHPEventConnection::OVHPEventConnection() = default;
OVHPEventConnection::~OVHPEventConnection() { close(); }

const char* OVHPEventConnection::statusName(Status status) {
  switch (status) {
    case Status::Ok:
      return "ok";
    case Status::NotRunning:
      return "not running";
    case Status::WrongPeer:
      return "wrong peer";
    case Status::Timeout:
      return "time-out";
    case Status::Failed:
      return "failed";
  }
  return "?";
}

// close() leaves error_ alone, so the reason can still be read afterwards. Callers build the text
// first, while the socket it may quote still exists.
OVHPEventConnection::Status OVHPEventConnection::fail(Status status, const QString& why) {
  error_ = why;
  close();
  return status;
}

OVHPEventConnection::Status OVHPEventConnection::open(const QString& bundleId, qint64 expectedPid,
                                                      int timeoutMs) {
  return openPath(OVHPEventEndpoint::pathForBundleIdentifier(bundleId), expectedPid, timeoutMs);
}

OVHPEventConnection::Status OVHPEventConnection::openPath(const QString& path, qint64 expectedPid,
                                                          int timeoutMs) {
  // Also empties the buffer, so bytes left from an earlier peer cannot be taken for a reply of the
  // new one.
  close();
  error_.clear();
  if (!QFileInfo::exists(path))
    return fail(Status::NotRunning, QStringLiteral("%1 does not exist").arg(path));
  socket_ = std::make_unique<QLocalSocket>();
  socket_->connectToServer(path);
  // Qt takes a negative time as "wait for ever", hence the lower bound of 1.
  if (!socket_->waitForConnected(qMax(1, timeoutMs))) {
    // A socket file left by a dead process still exists but refuses connections, so that counts as
    // not running. Other connect errors are reported as a time-out.
    const bool refused = socket_->error() == QLocalSocket::ConnectionRefusedError ||
                         socket_->error() == QLocalSocket::ServerNotFoundError;
    return fail(refused ? Status::NotRunning : Status::Timeout,
                QStringLiteral("cannot connect to %1: %2").arg(path, socket_->errorString()));
  }
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  // The kernel supplies these credentials, so the check does not depend on anything the peer says.
  // A failed query is treated like a foreign user.
  if (::getsockopt(int(socket_->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      cred.uid != ::getuid())
    return fail(Status::WrongPeer, QStringLiteral("%1 belongs to another user").arg(path));
  if (expectedPid > 0 && qint64(cred.pid) != expectedPid)
    return fail(Status::WrongPeer, QStringLiteral("%1 is served by process %2, not by %3")
                                       .arg(path)
                                       .arg(cred.pid)
                                       .arg(expectedPid));
  peerPid_ = cred.pid;
  return Status::Ok;
}

bool OVHPEventConnection::isOpen() const {
  return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void OVHPEventConnection::close() {
  if (socket_) {
    socket_->abort();
    socket_.reset();
  }
  buffer_.clear();
  peerPid_ = 0;
}

qint64 OVHPEventConnection::peerPid() const { return peerPid_; }
QString OVHPEventConnection::errorString() const { return error_; }

OVHPEventConnection::Status OVHPEventConnection::call(const OVHPEventFrame::Request& request,
                                                      OVHPEventFrame::Reply* reply, int timeoutMs) {
  if (!isOpen()) return fail(Status::Failed, QStringLiteral("not connected"));
  const QByteArray out = OVHPEventFrame::encodeRequest(request);
  if (out.isEmpty()) return fail(Status::Failed, QStringLiteral("the request is too large"));
  // One deadline covers sending and receiving: with 3000 ms, a send that takes 1000 leaves 2000
  // for the reply. The loops test for expiry themselves, so remaining() can stay at 1 or more.
  const QDeadlineTimer deadline(qMax(1, timeoutMs));
  auto remaining = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
  socket_->write(out);
  while (socket_->bytesToWrite() > 0) {
    if (deadline.hasExpired())
      return fail(Status::Timeout, QStringLiteral("the request could not be sent in time"));
    // A wait that merely ran out is no failure here; the deadline test at the top of the loop
    // decides. Only a lost connection ends the call at once.
    if (!socket_->waitForBytesWritten(remaining()) &&
        socket_->state() != QLocalSocket::ConnectedState)
      return fail(Status::Failed,
                  QStringLiteral("the connection broke: %1").arg(socket_->errorString()));
  }
  for (;;) {
    // Reading comes before waiting, because the whole reply may already have arrived and a wait
    // for new data would then be in vain.
    buffer_.append(socket_->readAll());
    QByteArray payload;
    const OVHPEventFrame::Take got = OVHPEventFrame::take(buffer_, &payload);
    if (got == OVHPEventFrame::Take::TooLarge)
      return fail(Status::Failed, QStringLiteral("the reply is too large"));
    if (got == OVHPEventFrame::Take::Frame) {
      const std::optional<OVHPEventFrame::Reply> r = OVHPEventFrame::decodeReply(payload);
      if (!r) return fail(Status::Failed, QStringLiteral("the answer is no reply frame"));
      if (reply) *reply = *r;
      // A refusal by the peer is still a completed exchange: the status is Ok and the connection
      // stays open for the next request.
      if (r->isError()) error_ = r->text;
      return Status::Ok;
    }
    // A peer may answer and hang up at once, so a closed connection counts as failure only when no
    // unread bytes remain.
    if (socket_->state() != QLocalSocket::ConnectedState && socket_->bytesAvailable() == 0)
      return fail(Status::Failed, QStringLiteral("the connection was closed without a reply"));
    if (deadline.hasExpired()) return fail(Status::Timeout, QStringLiteral("no reply in time"));
    socket_->waitForReadyRead(remaining());
  }
}
