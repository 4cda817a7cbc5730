#pragma once
// Peers for the event channel tests. The endpoint serves on the main
// thread, so a test waits for a peer's answer while running the event loop.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>

#include "OVHPEventConnection.h"
#include "OVHPEventFrame.h"
#include "TestSupport.h"

namespace eventtest {

// Runs fn on a thread of its own while the main thread serves; its result.
template <class F>
auto offMain(F fn, int timeoutMs = 60000) {
  auto future = std::async(std::launch::async, std::move(fn));
  testsupport::waitFor(
      [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      timeoutMs);
  return future.get();
}

// One blocking call through a fresh connection, made off the main thread.
inline OVHPEventConnection::Status call(const QString& path, const OVHPEventFrame::Request& request,
                                        OVHPEventFrame::Reply* reply, qint64 expectedPid = 0) {
  return offMain([&] {
    OVHPEventConnection c;
    OVHPEventConnection::Status s = c.openPath(path, expectedPid, 10000);
    if (s == OVHPEventConnection::Status::Ok) s = c.call(request, reply, 10000);
    return s;
  });
}

inline QByteArray lengthPrefix(quint32 n) {
  QByteArray out(4, Qt::Uninitialized);
  qToBigEndian<quint32>(n, out.data());
  return out;
}

// A peer speaking raw bytes on a plain socket, without blocking the loop.
class RawPeer {
 public:
  explicit RawPeer(const QString& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~RawPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool connected() const { return fd_ >= 0; }

  bool send(const QByteArray& bytes) {
    qsizetype done = 0;
    return testsupport::waitFor(
               [&] {
                 const ssize_t n = ::send(fd_, bytes.constData() + done,
                                          size_t(bytes.size() - done), MSG_NOSIGNAL);
                 if (n > 0) done += n;
                 return done == bytes.size() || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
               },
               30000) &&
           done == bytes.size();
  }

  struct Read {
    std::optional<QByteArray> payload;  // a whole frame
    bool closed = false;                // the endpoint closed the connection
  };
  // Waits for the next frame, or for the end of the connection.
  Read readFrame(int timeoutMs = 15000) {
    Read r;
    testsupport::waitFor(
        [&] {
          char chunk[65536];
          for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
              buffer_.append(chunk, n);
              continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) r.closed = true;
            break;
          }
          QByteArray payload;
          if (OVHPEventFrame::take(buffer_, &payload) == OVHPEventFrame::Take::Frame) {
            r.payload = payload;
            return true;
          }
          return r.closed;
        },
        timeoutMs);
    return r;
  }
  // True once the endpoint has closed the connection (unread frames skipped).
  bool waitClosed(int timeoutMs) {
    return testsupport::waitFor(
        [&] {
          char chunk[4096];
          const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
          return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        timeoutMs);
  }

 private:
  int fd_ = -1;
  QByteArray buffer_;
};

}  // namespace eventtest
