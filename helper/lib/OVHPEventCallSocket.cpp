#include "OVHPEventCallSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstring>

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Closes the descriptor however the call ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int remainingMs(const QDeadlineTimer& deadline) {
  return int(qMax<qint64>(1, deadline.remainingTime()));
}

// Waits until fd is ready for events; false when the time is up.
bool waitReady(int fd, short events, const QDeadlineTimer& deadline) {
  for (;;) {
    if (deadline.hasExpired()) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, remainingMs(deadline));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the next read or write tells what is wrong
  }
}

}  // namespace

OVHPEventCallSocket::Status OVHPEventCallSocket::call(const QString& path, qint64 expectedPid,
                                                      const OVHPEventFrame::Request& request,
                                                      OVHPEventFrame::Reply* reply, int timeoutMs,
                                                      QString* error) {
  auto fail = [error](Status status, const QString& why) {
    if (error) *error = why;
    return status;
  };
  const QDeadlineTimer deadline(qMax(1, timeoutMs));
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(name.size()) >= sizeof address.sun_path)
    return fail(Status::Failed, QStringLiteral("the path %1 is too long for a socket").arg(path));
  std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
  if (!QFileInfo::exists(path))
    return fail(Status::NotRunning, QStringLiteral("%1 does not exist").arg(path));

  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0)
    return fail(Status::Failed, QStringLiteral("no socket: %1").arg(systemError(errno)));
  // A listener with a full backlog keeps connect() waiting: no longer than the call may take.
  const int connectMs = remainingMs(deadline);
  timeval limit{connectMs / 1000, (connectMs % 1000) * 1000};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int rc;
  do {
    rc = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR && !deadline.hasExpired());
  if (rc != 0) {
    const int code = errno;
    const bool refused = code == ECONNREFUSED || code == ENOENT || code == ENOTSOCK;
    return fail(refused                                 ? Status::NotRunning
                : code == EAGAIN || code == EINPROGRESS ? Status::Timeout
                                                        : Status::Failed,
                QStringLiteral("cannot connect to %1: %2").arg(path, systemError(code)));
  }
  ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK);

  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      cred.uid != ::getuid())
    return fail(Status::WrongPeer, QStringLiteral("%1 belongs to another user").arg(path));
  if (expectedPid > 0 && qint64(cred.pid) != expectedPid)
    return fail(Status::WrongPeer, QStringLiteral("%1 is served by process %2, not by %3")
                                       .arg(path)
                                       .arg(cred.pid)
                                       .arg(expectedPid));

  const QByteArray out = OVHPEventFrame::encodeRequest(request);
  if (out.isEmpty()) return fail(Status::Failed, QStringLiteral("the request is too large"));
  qsizetype sent = 0;
  while (sent < out.size()) {
    const ssize_t n =
        ::send(socket.get(), out.constData() + sent, size_t(out.size() - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return fail(Status::Failed,
                  QStringLiteral("the connection broke: %1").arg(systemError(errno)));
    if (!waitReady(socket.get(), POLLOUT, deadline))
      return fail(Status::Timeout, QStringLiteral("the request could not be sent in time"));
  }

  QByteArray buffer;
  char chunk[16384];
  for (;;) {
    QByteArray payload;
    const OVHPEventFrame::Take got = OVHPEventFrame::take(buffer, &payload);
    if (got == OVHPEventFrame::Take::TooLarge)
      return fail(Status::Failed, QStringLiteral("the reply is too large"));
    if (got == OVHPEventFrame::Take::Frame) {
      const std::optional<OVHPEventFrame::Reply> r = OVHPEventFrame::decodeReply(payload);
      if (!r) return fail(Status::Failed, QStringLiteral("the answer is no reply frame"));
      if (reply) *reply = *r;
      if (r->isError() && error) *error = r->text;
      return Status::Ok;
    }
    const ssize_t n = ::recv(socket.get(), chunk, sizeof chunk, 0);
    if (n > 0) {
      buffer.append(chunk, qsizetype(n));
      continue;
    }
    if (n == 0)
      return fail(Status::Failed, QStringLiteral("the connection was closed without a reply"));
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return fail(Status::Failed,
                  QStringLiteral("the connection broke: %1").arg(systemError(errno)));
    if (!waitReady(socket.get(), POLLIN, deadline))
      return fail(Status::Timeout, QStringLiteral("no reply in time"));
  }
}

int OVHPEventCallSocket::run(const QStringList& args, const QString& bundleId, const QString& path,
                             qint64 expectedPid, int timeoutMs, QTextStream& out,
                             QTextStream& err) {
  if (args.size() < 2) {
    err << "usage: zivezoz-helper --call CLASS SELECTOR [ARGUMENT...]\n";
    return 1;
  }
  OVHPEventFrame::Reply reply;
  QString error;
  const Status status = call(path, expectedPid, {args.at(0), args.at(1), args.mid(2), QString()},
                             &reply, timeoutMs, &error);
  switch (status) {
    case Status::Ok:
      break;
    case Status::NotRunning:
    case Status::WrongPeer:
      err << "The helper (" << bundleId << ") is not running: " << error << "\n";
      return 1;
    case Status::Timeout:
      err << "The helper did not answer in time.\n";
      return 1;
    case Status::Failed:
      err << "The call failed: " << error << "\n";
      return 1;
  }
  if (reply.isError()) {
    err << "The helper refused the call: " << reply.text << "\n";
    return 1;
  }
  if (const std::optional<QString> text = reply.value()) out << *text << "\n";
  return 0;
}
