/*
 * Serves resources from memory or disk over HTTP on the loopback interface, with ranges,
 * throttling and deliberate faults. One thread accepts, and each connection gets its own thread in
 * serve(), which reads a request, looks up a resource, hands it to answer() and repeats while the
 * connection may be kept. answer() writes the head and leaves the bytes to sendBody(). The public
 * methods change settings and read counters in the shared Impl, so they work while transfers run.
 * Callbacks are called on connection threads without the mutex held.
 */
#include "MediaHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Codes not listed get a neutral word, so the status line keeps its three parts.
QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Parses "bytes=a-b", "bytes=a-", "bytes=-n" against a size; false when the
// header is not one range we understand (then the whole body is sent).
bool parseRange(const QByteArray& header, qint64 size, qint64* first, qint64* last,
                bool* unsatisfiable) {
  *unsatisfiable = false;
  // A list of several ranges is refused here, which spares the server multipart replies.
  if (!header.startsWith("bytes=") || header.contains(',')) return false;
  const QByteArray asked = header.mid(6).trimmed();
  const int dash = asked.indexOf('-');
  if (dash < 0) return false;
  const QByteArray a = asked.left(dash).trimmed(), b = asked.mid(dash + 1).trimmed();
  bool ok = true;
  // A suffix range counts from the end: "bytes=-200" of 1000 bytes gives 800 to 999, and asking
  // for more than there is starts at 0.
  if (a.isEmpty()) {
    const qint64 n = b.toLongLong(&ok);
    if (!ok || n <= 0) return false;
    *first = std::max<qint64>(0, size - n);
    *last = size - 1;
  } else {
    *first = a.toLongLong(&ok);
    // An end beyond the body is clipped: "bytes=500-5000" of 1000 bytes gives 500 to 999.
    if (!ok) return false;
    *last = b.isEmpty() ? size - 1 : std::min(b.toLongLong(&ok), size - 1);
    if (!ok) return false;
  }
  // "bytes=1000-" of 1000 bytes starts past the last byte. It returns true all the same, as the
  // header was understood and the caller has to answer 416.
  if (*first >= size || *first > *last) *unsatisfiable = true;
  return true;
}

}  // namespace

// State shared by the accept thread, the connection threads and the callers of the public methods.
// The mutex guards the containers, the callbacks, holdUntil and closeGeneration; the counters,
// throttle and stopping are atomic and read without it. The mutex is not recursive, so code that
// holds it must not call a user callback or a public method that locks.
struct MediaHttpServer::Impl {
  int listenFd = -1;
  // Lets the destructor wake the accept thread out of a poll() that has no timeout.
  int wakePipe[2] = {-1, -1};
  quint16 port = 0;
  std::thread acceptThread;
  std::atomic<bool> stopping{false};

  mutable std::mutex lock;
  std::condition_variable wake;  // hanging connections wait on it
  QMap<QByteArray, MediaResource> resources;
  std::function<std::optional<MediaResource>(const MediaRequest&)> fallback;
  std::atomic<qint64> throttle{0};
  QList<MediaRequest> log;
  // Sockets whose connection thread still runs. That thread removes and closes its socket in one
  // locked step, so a shutdown() made under the lock cannot hit a number that was already reused.
  std::set<int> openFds;
  struct Connection {
    std::thread thread;
    // Shared with the thread, which sets it as its last act, to show that a join will not wait for
    // network traffic.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Connection> connections;
  int serial = 0;
  quint64 closeGeneration = 0;  // bumped by closeConnections()

  std::atomic<int> active{0};
  std::atomic<int> maxActive{0};
  std::function<bool(const MediaRequest&)> bodyFilter;
  std::function<bool(const MediaRequest&)> throttlePick;  // unset: every request
  std::atomic<int> filtered{0};
  std::atomic<int> maxFiltered{0};
  int holdUntil = 0;  // filtered bodies wait until this many are being sent

  // Lifts max to now unless it is already as high. A failed exchange reloads seen, so a larger
  // value stored by another thread meanwhile is kept.
  static void raise(std::atomic<int>& max, int now) {
    int seen = max.load();
    while (now > seen && !max.compare_exchange_weak(seen, now)) {
    }
  }
  std::atomic<qint64> sent{0};

  void acceptLoop() {
    for (;;) {
      // The byte in the pipe is never read; it only ends the wait, and stopping tells why.
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Head and body go out in separate sends, and Nagle's algorithm could hold back a small
      // second one.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> l(lock);
      if (stopping) {
        ::close(fd);
        return;
      }
      // Threads of connections that ended are joined here, so a long run
      // does not gather them.
      for (auto it = connections.begin(); it != connections.end();) {
        // Joining with the lock held cannot deadlock: done is set under this lock, so a thread
        // seen as done has already released it.
        if (it->done->load()) {
          it->thread.join();
          it = connections.erase(it);
        } else {
          ++it;
        }
      }
      openFds.insert(fd);
      // Counts from 1 and ends up in MediaRequest::connection, which shows whether two requests
      // came over the same connection.
      const int id = ++serial;
      auto done = std::make_shared<std::atomic<bool>>(false);
      connections.push_back({std::thread([this, fd, id, done] {
                               // sendfile() to a client that left raises
                               // SIGPIPE: this thread takes EPIPE instead.
                               sigset_t pipe;
                               sigemptyset(&pipe);
                               sigaddset(&pipe, SIGPIPE);
                               pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                               serve(fd, id);
                               std::lock_guard<std::mutex> g(lock);
                               // Erasing comes before closing, and both happen under the lock, so
                               // openFds holds no closed descriptor that others could see.
                               openFds.erase(fd);
                               ::close(fd);
                               *done = true;
                             }),
                             done});
    }
  }

  // send() may take only part of the data, so it loops until all is gone. MSG_NOSIGNAL turns a
  // client that left into a plain false.
  bool sendAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
      const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= n;
    }
    return true;
  }

  // Sends [offset, offset + count) of the body, honouring the throttle.
  bool sendBody(int fd, const MediaRequest& req, const MediaResource& r, int fileFd, qint64 offset,
                qint64 count, qint64 rate) {
    // Counted before a possible hold, so a body that waits for others already shows in
    // activeBodies().
    raise(maxActive, ++active);
    // Remembers whether this body was counted, so that --filtered at the end matches even if the
    // filter is replaced meanwhile.
    bool counted = false;
    bool throttled = true;
    {
      std::function<bool(const MediaRequest&)> filter, pick;
      {
        // The callbacks are copied under the lock and called after it is released, so they may use
        // the server's own methods.
        std::lock_guard<std::mutex> l(lock);
        filter = bodyFilter;
        pick = throttlePick;
      }
      // Asked once for each body; a later throttleOnly() affects only bodies that start after it.
      throttled = !pick || pick(req);
      if (filter && filter(req)) {
        counted = true;
        raise(maxFiltered, ++filtered);
      }
    }
    if (counted) {
      std::unique_lock<std::mutex> l(lock);
      // filtered has just grown, which may be what the earlier bodies wait for. With holdUntil at
      // 3, two bodies wait; the third notifies them, passes its own check and sets holdUntil to 0,
      // which lets the others go on.
      wake.notify_all();
      wake.wait(l, [&] { return stopping || holdUntil <= 0 || filtered >= holdUntil; });
      holdUntil = 0;  // once reached, every body goes on
    }
    bool ok = true;
    auto start = Clock::now();
    qint64 done = 0, base = 0;
    while (done < count && !stopping) {
      // The server's throttle may change while a body is sent (a test
      // speeding up a slow transfer); a resource's own one does not.
      const qint64 now = r.throttle >= 0 ? r.throttle : throttled ? throttle.load() : 0;
      // A new rate starts a new clock from the bytes sent so far. Otherwise the bytes sent at the
      // old rate would be charged at the new one, causing a long pause or a burst.
      if (now != rate) {
        rate = now;
        start = Clock::now();
        base = done;
      }
      // About 50 slices a second, but at least 1 KiB each: 100000 bytes/s gives 2000 bytes every
      // 20 ms, and 10000 bytes/s gives 1024 bytes about every 102 ms. A rate of 0 means no
      // throttle and slices of 4 MiB.
      const qint64 slice = rate > 0 ? std::max<qint64>(1024, rate / 50) : (4 << 20);
      if (rate > 0) {
        // Never ahead of rate * elapsed.
        const auto due = start + std::chrono::microseconds((done - base) * 1000000 / rate);
        std::this_thread::sleep_until(due);
      }
      // An upper limit only; the kernel may take less, and done grows by what was really sent.
      const qint64 want = std::min(slice, count - done);
      qint64 n = 0;
      if (fileFd >= 0) {
        // sendfile() reads at this offset and leaves the position of the file itself alone.
        off_t off = off_t(offset + done);
        const ssize_t s = ::sendfile(fd, fileFd, &off, size_t(want));
        if (s < 0 && errno == EINTR) continue;
        n = s;
      } else {
        const ssize_t s =
            ::send(fd, r.body.constData() + offset + done, size_t(want), MSG_NOSIGNAL);
        if (s < 0 && errno == EINTR) continue;
        n = s;
      }
      // Zero also counts as a failure: sendfile() returns it when the file has become shorter than
      // the length announced.
      if (n <= 0) {
        ok = false;
        break;
      }
      done += n;
      sent += n;
    }
    --active;
    if (counted) --filtered;
    // False as well when the server stopped midway, so the connection is not reused after a
    // partial body.
    return ok && done == count;
  }

  // Waits until the server stops or closeConnections() is called.
  void hang(quint64 generation) {
    std::unique_lock<std::mutex> l(lock);
    // The generation dates from the start of the connection, so a closeConnections() that came
    // before this wait ends it at once.
    wake.wait(l, [&] { return stopping || closeGeneration != generation; });
  }

  void serve(int fd, int id) {
    QByteArray buffer;
    quint64 generation;
    {
      std::lock_guard<std::mutex> l(lock);
      // Read before the first request, so that hang() notices each later closeConnections().
      generation = closeGeneration;
    }
    for (;;) {
      int headerEnd;
      // Bytes left over from the previous request are searched first, so a client may send
      // requests without waiting for the answers.
      while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        char chunk[8192];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the client closed its side or that shutdown() was called on the socket
        // here.
        if (n <= 0 || stopping) return;
        buffer.append(chunk, n);
        // Ends the connection when more than 1 MiB has gathered in the search for the end of the
        // header.
        if (buffer.size() > (1 << 20)) return;
      }
      MediaRequest req;
      req.connection = id;
      const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
      // value() yields an empty string for a missing part, so a malformed request line leads to a
      // failed lookup rather than a bad index.
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      req.method = first.value(0);
      req.path = first.value(1);
      const QByteArray version = first.value(2);
      for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Names are stored in lower case, so lookups have to use lower case too.
        if (colon > 0)
          req.headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
      }
      const qint64 bodyLength = req.headers.value("content-length", "0").toLongLong();
      buffer.remove(0, headerEnd + 4);
      // A request body is read and dropped, because its bytes would otherwise be taken for the
      // next request.
      while (buffer.size() < bodyLength) {
        char chunk[8192];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, n);
      }
      buffer.remove(0, bodyLength);

      std::optional<MediaResource> found;
      qint64 rate;
      {
        std::lock_guard<std::mutex> l(lock);
        // Logged before the answer, so a request that hangs or fails is in requests() too. The log
        // keeps the query, while the lookup ignores it: /a.mp4?x=1 finds /a.mp4.
        log << req;
        QByteArray path = req.path;
        const int q = path.indexOf('?');
        if (q >= 0) path.truncate(q);
        auto it = resources.constFind(path);
        // A copy, so removing or replacing the resource does not change an answer under way.
        if (it != resources.cend()) found = *it;
        rate = throttle;
      }
      if (!found) {
        // Copied and then called without the lock, as the fallback may itself add resources.
        std::function<std::optional<MediaResource>(const MediaRequest&)> fb;
        {
          std::lock_guard<std::mutex> l(lock);
          fb = fallback;
        }
        if (fb) found = fb(req);
      }
      MediaResource r;
      if (found) {
        r = *found;
      } else {
        r.status = 404;
        r.body = "not found";
        r.contentType = "text/plain";
      }
      // A resource's own throttle wins, and 0 there means full speed even on a throttled server.
      if (r.throttle >= 0) rate = r.throttle;
      // Other versions, HTTP/1.0 among them, get one answer per connection.
      const bool keepAlive =
          version == "HTTP/1.1" && req.headers.value("connection").toLower() != "close";
      if (!answer(fd, req, r, rate, keepAlive, generation)) return;
      if (!keepAlive) return;
    }
  }

  // False when the connection must end.
  bool answer(int fd, const MediaRequest& req, const MediaResource& r, qint64 rate, bool keepAlive,
              quint64 generation) {
    // Comes before anything is opened or sent: the client sees its request accepted and no byte in
    // return.
    if (r.fault == MediaResource::Fault::SilentAccept) {
      hang(generation);
      return false;
    }
    int fileFd = -1;
    qint64 size = r.body.size();
    // The file is opened afresh for each answer; with another status the in-memory body is sent
    // instead.
    if (!r.filePath.isEmpty() && r.status == 200) {
      fileFd = ::open(QFile::encodeName(r.filePath).constData(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      if (fileFd < 0 || ::fstat(fileFd, &st) != 0) {
        if (fileFd >= 0) ::close(fileFd);
        const QByteArray head =
            "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        sendAll(fd, head.constData(), head.size());
        return false;
      }
      size = st.st_size;
    }
    // Closes the file on each of the returns below.
    struct FileCloser {
      int fd;
      ~FileCloser() {
        if (fd >= 0) ::close(fd);
      }
    } closer{fileFd};

    int status = r.status;
    // An empty body gives last = -1 and so a count of 0.
    qint64 first = 0, last = size - 1;
    QByteArray head;
    QByteArray extra;
    if (status == 200 && r.acceptRanges) {
      extra += "Accept-Ranges: bytes\r\n";
      // An entity tag of this very content: a changed file gets a new one.
      QByteArray etag;
      if (fileFd >= 0) {
        struct stat st {};
        ::fstat(fileFd, &st);
        // Size and modification time down to the nanosecond, so rewriting a file with the same
        // length usually still changes its tag.
        etag = '"' + QByteArray::number(qint64(st.st_size)) + '-' +
               QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
               QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '"';
      } else {
        etag = '"' + QByteArray::number(qHash(r.body), 16) + '"';
      }
      extra += "ETag: " + etag + "\r\n";
      // A range is for the file it was asked of (If-Range); another gets it whole.
      const bool sameFile =
          !req.headers.contains("if-range") || req.headers.value("if-range") == etag;
      bool unsatisfiable = false;
      if (sameFile && req.headers.contains("range") &&
          parseRange(req.headers.value("range"), size, &first, &last, &unsatisfiable)) {
        // The head says there is no body, so the connection can go on to the next request.
        if (unsatisfiable) {
          head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                 QByteArray::number(size) + "\r\nContent-Length: 0\r\n" +
                 (keepAlive ? "" : "Connection: close\r\n") + "\r\n";
          return sendAll(fd, head.constData(), head.size());
        }
        status = 206;
        // For 200 to 499 of 1000 bytes this reads "bytes 200-499/1000", with a length of 300.
        extra += "Content-Range: bytes " + QByteArray::number(first) + '-' +
                 QByteArray::number(last) + '/' + QByteArray::number(size) + "\r\n";
      }
    }
    if (!r.location.isEmpty()) extra += "Location: " + r.location + "\r\n";
    const qint64 count = last - first + 1;
    // After a fault the bytes sent may not match the declared length, so the client could not find
    // the start of another answer.
    const bool closes = !keepAlive || r.fault != MediaResource::Fault::None;
    const qint64 declared = r.fault == MediaResource::Fault::WrongLength ? r.declaredLength : count;
    head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) +
           "\r\nContent-Type: " + r.contentType +
           "\r\nContent-Length: " + QByteArray::number(declared) + "\r\n" + extra +
           (closes ? "Connection: close\r\n" : "") + "\r\n";
    if (!sendAll(fd, head.constData(), head.size())) return false;
    // HEAD gets the head a GET would get, length included, but no body.
    if (req.method == "HEAD") return !closes;

    switch (r.fault) {
      case MediaResource::Fault::CutHalfway:
      case MediaResource::Fault::Hang: {
        // cutAfter counts from the start of the range sent, not of the file. A negative value
        // means half: 1000 bytes stop after 500.
        const qint64 part = std::min(count, r.cutAfter >= 0 ? r.cutAfter : count / 2);
        sendBody(fd, req, r, fileFd, first, part, rate);
        // Keeps the socket open after the partial body, so the client sees a stall and not an end.
        if (r.fault == MediaResource::Fault::Hang) hang(generation);
        return false;
      }
      case MediaResource::Fault::WrongLength:
        // Sends the real bytes under the false length; the close that follows shows the client the
        // difference.
        sendBody(fd, req, r, fileFd, first, count, rate);
        return false;
      default:
        break;
    }
    if (!sendBody(fd, req, r, fileFd, first, count, rate)) return false;
    return !closes;
  }
};

// Ready for requests once it returns, because the socket listens before the accept thread starts.
// When listening fails, port() stays 0 and no thread runs.
MediaHttpServer::MediaHttpServer() : d(std::make_unique<Impl>()) {
  d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one, so servers in parallel tests do not collide;
  // getsockname() below tells which.
  addr.sin_port = 0;
  if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(d->listenFd, 128) != 0) {
    std::fprintf(stderr, "MediaHttpServer: cannot listen: %s\n", strerror(errno));
    return;
  }
  socklen_t len = sizeof addr;
  ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  d->port = ntohs(addr.sin_port);
  if (::pipe2(d->wakePipe, O_CLOEXEC) != 0) return;
  d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

// The order matters: stop accepting first, then wake the connections, then join them, and close
// the listening socket and the pipe last, when no thread uses them. It waits for each connection
// thread, including any callback still running there.
MediaHttpServer::~MediaHttpServer() {
  d->stopping = true;
  if (d->wakePipe[1] >= 0) {
    const char c = 0;
    (void)::write(d->wakePipe[1], &c, 1);
  }
  if (d->acceptThread.joinable()) d->acceptThread.join();
  std::vector<Impl::Connection> threads;
  {
    std::lock_guard<std::mutex> l(d->lock);
    // shutdown() makes blocked reads and writes return but leaves the closing to the connection's
    // own thread.
    for (int fd : d->openFds) ::shutdown(fd, SHUT_RDWR);
    // Moved out so that the joins below run without the lock, which each thread needs for its last
    // step.
    threads.swap(d->connections);
  }
  // stopping was set before the lock was taken above, so a waiting thread either saw it already or
  // is woken here.
  d->wake.notify_all();
  for (auto& t : threads) t.thread.join();
  if (d->listenFd >= 0) ::close(d->listenFd);
  for (int fd : d->wakePipe)
    if (fd >= 0) ::close(fd);
}

quint16 MediaHttpServer::port() const { return d->port; }

// The path has to begin with a slash. It is filled in last, so percent escapes in it stay as they
// are.
QString MediaHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path);
}

// Requests are looked up without their query, so a path that contains a question mark would not be
// found.
void MediaHttpServer::addResource(const QByteArray& path, const MediaResource& resource) {
  std::lock_guard<std::mutex> l(d->lock);
  d->resources.insert(path, resource);
}

void MediaHttpServer::removeResource(const QByteArray& path) {
  std::lock_guard<std::mutex> l(d->lock);
  d->resources.remove(path);
}

void MediaHttpServer::setFallback(
    std::function<std::optional<MediaResource>(const MediaRequest&)> fallback) {
  std::lock_guard<std::mutex> l(d->lock);
  d->fallback = std::move(fallback);
}

// Also reaches bodies already being sent, at their next slice, unless their resource has its own
// throttle or throttleOnly() left them out.
void MediaHttpServer::setThrottle(qint64 bytesPerSecond) { d->throttle = bytesPerSecond; }

QList<MediaRequest> MediaHttpServer::requests() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->log;
}

// Matches without the query, as the lookup does, but the requests returned keep theirs.
QList<MediaRequest> MediaHttpServer::requestsFor(const QByteArray& path) const {
  std::lock_guard<std::mutex> l(d->lock);
  QList<MediaRequest> out;
  for (const MediaRequest& r : d->log) {
    QByteArray p = r.path;
    const int q = p.indexOf('?');
    if (q >= 0) p.truncate(q);
    if (p == path) out << r;
  }
  return out;
}

void MediaHttpServer::clearLog() {
  std::lock_guard<std::mutex> l(d->lock);
  d->log.clear();
}

int MediaHttpServer::activeBodies() const { return d->active; }
int MediaHttpServer::maxActiveBodies() const { return d->maxActive; }
// Falls back to the bodies being sent now rather than 0, as those still count towards the next
// maximum.
void MediaHttpServer::resetMaxActiveBodies() { d->maxActive = d->active.load(); }
qint64 MediaHttpServer::bytesSent() const { return d->sent; }

void MediaHttpServer::throttleOnly(std::function<bool(const MediaRequest&)> pick) {
  std::lock_guard<std::mutex> l(d->lock);
  d->throttlePick = std::move(pick);
}

// Restarts the maximum, but bodies counted under the old filter stay in filtered until they end.
void MediaHttpServer::setBodyFilter(std::function<bool(const MediaRequest&)> filter) {
  std::lock_guard<std::mutex> l(d->lock);
  d->bodyFilter = std::move(filter);
  d->maxFiltered = 0;
}

int MediaHttpServer::maxFilteredBodies() const { return d->maxFiltered; }

// Good for one gathering: the first filtered body that passes sets the count back to 0. Calling it
// with 0 releases bodies already waiting.
void MediaHttpServer::holdFilteredBodies(int count) {
  std::lock_guard<std::mutex> l(d->lock);
  d->holdUntil = count;
  d->wake.notify_all();
}

// Ends the present connections, hanging ones included, while the server goes on accepting. It does
// not wait for their threads, so some may still be finishing when it returns.
void MediaHttpServer::closeConnections() {
  {
    std::lock_guard<std::mutex> l(d->lock);
    ++d->closeGeneration;
    for (int fd : d->openFds) ::shutdown(fd, SHUT_RDWR);
  }
  d->wake.notify_all();
}

}  // namespace testsupport
