/*
 * Plays the upload API of YouTube, Vimeo or Facebook on a loopback port. start() opens the socket
 * and an accept thread; each connection gets a thread that runs serve(), which reads one request,
 * lets route() take a fault and build the answer, logs it and has deliver() send it. A client goes
 * from the sign-in page through a code and a token to an upload, whose bytes go to a file and a
 * running SHA-256, and ends with an entry in videos(). Codes, tokens, uploads, faults and log are
 * shared by all threads under one mutex in Impl.
 */
#include "FakeSharingService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
using Step = FakeSharingService::Step;
using Fault = FakeSharingService::Fault;
using Service = FakeSharingService::Service;

// 52428800 bytes, which deliver() sends as 50 blocks of 1 MiB, so that the whole body is never
// held in memory.
constexpr qint64 kHugeBody = 50 * 1024 * 1024;
constexpr int kManyHeaders = 200;
constexpr int kIdleLimitMs = 120000;  // a client silent this long is given up
// The default limit of readBody(). A Facebook chunk is read with a limit of its own.
constexpr qint64 kMaxSmallBody = 1024 * 1024;

// Gives two characters for each byte, so randomHex(6) is 12 characters long.
QByteArray randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QFile urandom(QStringLiteral("/dev/urandom"));
  if (urandom.open(QIODevice::ReadOnly)) urandom.read(raw.data(), bytes);
  return raw.toHex();
}

QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    // 308 has the meaning of Google's resumable uploads here, "go on sending", and not that of a
    // redirect.
    case 308:
      return "Resume Incomplete";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray json(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

QByteArray htmlEscape(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

// What routing hands to deliver(). The two flags steer serve() and deliver() and don't show in the
// bytes of the answer.
struct Answer {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray contentType = "application/json; charset=UTF-8";
  bool none = false;      // nothing is sent (the connection is closed)
  bool unlogged = false;  // not a request of the protocol (e.g. a browser's favicon)

  static Answer make(int status, QByteArray body = {},
                     QByteArray type = "application/json; charset=UTF-8") {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(type);
    return a;
  }
  // Writes the whole answer as one block. "Connection: close" goes with serve(), which handles one
  // request for each connection.
  QByteArray serialize(int extraHeaders = 0) const {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    for (const auto& h : headers) out += h.first + ": " + h.second + "\r\n";
    // 204 and 308 get a content type only if they have a body. YouTube's "not complete yet" answer
    // is a 308 with an empty one, so it goes out without.
    if (!body.isEmpty() || (status != 204 && status != 308))
      out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (int i = 0; i < extraHeaders; ++i)
      out += "X-Fake-Header-" + QByteArray::number(i) + ": " + QByteArray::number(i) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
  }
};

struct ParsedRequest {
  QByteArray method;
  QByteArray target;
  QByteArray path;  // without query
  QUrlQuery query;
  QHash<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;
  qint64 contentLength = 0;
  // The name has to be given in lower case, as serve() stores it. A missing header gives an empty
  // array, which toLongLong() turns into 0.
  QByteArray header(const char* name) const { return headers.value(name); }
};

// Splits a multipart/form-data body into its fields (name -> value); the
// values point into the body.
QHash<QByteArray, QByteArray> parseMultipart(const QByteArray& body,
                                             const QByteArray& contentType) {
  QHash<QByteArray, QByteArray> fields;
  const int at = contentType.indexOf("boundary=");
  if (at < 0) return fields;
  // Takes the rest of the header as the boundary, so it has to be the last parameter; 9 is the
  // length of "boundary=". Quotes around it are taken off.
  QByteArray boundary = contentType.mid(at + 9).trimmed();
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    // With the boundary "X" the body opens with "--X" and CRLF, so the part's head starts at index
    // 5. Its value runs from after the blank line to the CRLF before the next "--X". When "--"
    // follows a delimiter directly, that was the last one and the loop ends.
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") break;
    pos += 2;  // CRLF
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    if (headEnd < 0) break;
    const QByteArray head = body.mid(pos, headEnd - pos);
    // A file part (large) is looked for from the end: it is the last part.
    const qsizetype next = head.contains("filename=")
                               ? body.lastIndexOf("\r\n" + delimiter + "--")
                               : body.indexOf("\r\n" + delimiter, headEnd + 4);
    // Also true for -1, so a part without a closing delimiter ends the loop and the fields read so
    // far are kept.
    if (next < headEnd) break;
    // Finds the first match, so a file part has to give its name before its filename, which
    // contains the same characters.
    const int nameAt = head.indexOf("name=\"");
    if (nameAt >= 0) {
      const int nameEnd = head.indexOf('"', nameAt + 6);
      // Not copied: the values live as long as the body.
      fields.insert(head.mid(nameAt + 6, nameEnd - nameAt - 6),
                    QByteArray::fromRawData(body.constData() + headEnd + 4, next - headEnd - 4));
    }
    // Skips the CRLF, so that pos stands on the next delimiter, as it does at the loop's start.
    pos = next + 2;
  }
  return fields;
}

// Forms write a space as "+", which QUrlQuery leaves alone, so it is replaced before parsing. A
// real plus arrives as "%2B" and is decoded later by formValue(): "a+b%2Bc" ends up as "a b+c".
QUrlQuery formOf(const QByteArray& body) {
  QByteArray text = body;
  text.replace('+', ' ');
  return QUrlQuery(QString::fromUtf8(text));
}

QString formValue(const QUrlQuery& q, const char* key) {
  return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

}  // namespace

// Holds the server and everything the threads share. Mutexes are taken in the order
// Upload::storing, lock, givenLock. None of them is recursive, so a method that takes lock must
// not be called by one that holds it.
struct FakeSharingService::Impl {
  Service service;
  QTemporaryDir dir;
  int listenFd = -1;
  // acceptLoop() waits without a time limit; a byte written here by stop() wakes it.
  int wakePipe[2] = {-1, -1};
  quint16 port = 0;
  std::thread acceptThread;
  // Atomic because the waiting loops read it without holding lock.
  std::atomic<bool> stopping{false};

  // The thread sets done as its last act, which tells acceptLoop() that it can be joined without
  // waiting. The flag sits behind a shared pointer because the vector moves its elements when it
  // grows.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  // One resumable upload. stored counts the bytes that are both in the file and in the hash, and
  // is the offset at which the client has to go on. Handlers hold it by shared pointer, so the
  // descriptor stays open until the last of them is done.
  struct Upload {
    QString id;
    QString sessionId;  // Facebook's upload_session_id
    qint64 total = 0;
    qint64 stored = 0;
    int fd = -1;
    QString path;
    // Fed block by block as the bytes are stored, so the digest of a large upload needs no second
    // pass over the file.
    std::unique_ptr<QCryptographicHash> hash =
        std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    QByteArray digest;  // when complete
    Video video;
    // Keeps a repeated finish from listing the same video twice.
    bool finished = false;                // in videos()
    // The range the client was last told to send, from chunkStart up to but not including
    // chunkEnd.
    qint64 chunkStart = 0, chunkEnd = 0;  // Facebook
    std::mutex storing;                   // one transfer at a time
    ~Upload() {
      if (fd >= 0) ::close(fd);
    }
  };

  mutable std::mutex lock;
  // The sockets stop() has to shut down. A thread takes its own out and closes it under the same
  // lock, so stop() can't hit a number that the system has given to another file.
  std::set<int> openFds;
  std::vector<Connection> connections;

  // What the sign-in page was asked with; the later code exchange has to match both.
  struct PendingCode {
    QString redirectUri;
    QString challenge;
  };
  QHash<QString, PendingCode> codes;
  QHash<QByteArray, qint64> accessTokens;  // token -> expiry (ms since epoch; 0 never)
  std::set<QByteArray> refreshTokens;
  int lifetime = 3600;
  // Above 0, remaining is the number of uses left; at 0 the fault is spent; below 0 it holds until
  // it is replaced or cleared.
  struct FaultSlot {
    Fault fault = Fault::None;
    int remaining = 0;
  };
  QHash<int, FaultSlot> faults;
  // Apart from `lock`: some answers are made while it is held.
  mutable std::mutex givenLock;
  int givenStatus = 200;
  QByteArray givenBody;
  // 262144 bytes: how much of a transfer gets through before DropMidBody or TokenExpired cuts in.
  qint64 dropAfter = 256 * 1024;
  qint64 quotaFree = 10LL * 1024 * 1024 * 1024;
  bool quotaHd = true, quotaSd = true;
  qint64 chunkSize = 4 * 1024 * 1024;
  // Keyed by the session id for Facebook and by the upload's own id for the others, which is what
  // their later requests carry.
  QHash<QString, std::shared_ptr<Upload>> uploads;
  // The upload started last, which receivedBytes() and receivedSha256() report on.
  std::shared_ptr<Upload> current;
  QList<Video> videos;
  QList<Request> log;
  // Bytes sent again although they were stored already, summed over all uploads.
  qint64 resent = 0;

  explicit Impl(Service s) : service(s) {}

  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
  QString clientId() const {
    switch (service) {
      case Service::YouTube:
        return QStringLiteral("fake-youtube-client.apps.example");
      case Service::Vimeo:
        return QStringLiteral("fakevimeoclient0123456789abcdef");
      case Service::Facebook:
        return QStringLiteral("1234567890123456");
    }
    return {};
  }
  QString clientSecret() const {
    return QStringLiteral("fake-secret-") + QString::number(int(service));
  }
  QString authPath() const {
    switch (service) {
      case Service::YouTube:
        return QStringLiteral("/o/oauth2/v2/auth");
      case Service::Vimeo:
        return QStringLiteral("/oauth/authorize");
      case Service::Facebook:
        return QStringLiteral("/v19.0/dialog/oauth");
    }
    return {};
  }
  QString watchPrefix() const {
    switch (service) {
      case Service::YouTube:
        return base() + QStringLiteral("/watch?v=");
      case Service::Vimeo:
        return base() + QStringLiteral("/");
      case Service::Facebook:
        return base() + QStringLiteral("/watch/");
    }
    return {};
  }

  // -- faults ------------------------------------------------------------
  Fault takeFault(Step step) {
    std::lock_guard<std::mutex> l(lock);
    auto it = faults.find(int(step));
    if (it == faults.end() || it->fault == Fault::None || it->remaining == 0) return Fault::None;
    if (it->remaining > 0) --it->remaining;
    const Fault f = it->fault;
    // The tokens themselves age along with the 401, so repeating the request with the same token
    // fails as well and the client has to get a new one. The expiry becomes 1 and not 0, because 0
    // means that a token lasts for ever.
    if (f == Fault::TokenExpired) {
      for (auto t = accessTokens.begin(); t != accessTokens.end(); ++t) t.value() = 1;  // long past
    }
    return f;
  }

  // -- tokens ------------------------------------------------------------
  static qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // Changes accessTokens without locking, so the caller has to hold lock, as tokenAnswer() does.
  QByteArray issueAccess() {
    const QByteArray token = "fa." + randomHex(24);
    // Vimeo's tokens get 0, which tokenValid() reads as no expiry. For the others a lifetime of
    // 3600 puts the expiry 3600000 ms ahead.
    const qint64 expiry = service == Service::Vimeo ? 0 : nowMs() + qint64(lifetime) * 1000;
    accessTokens.insert(token, expiry);
    return token;
  }
  bool tokenValid(const QByteArray& token) const {
    std::lock_guard<std::mutex> l(lock);
    auto it = accessTokens.constFind(token);
    return it != accessTokens.constEnd() && (it.value() == 0 || it.value() > nowMs());
  }
  QByteArray bearer(const ParsedRequest& r) const {
    const QByteArray h = r.header("authorization");
    // The scheme is compared without regard to case, while the token keeps its own: "Bearer fa.12"
    // gives "fa.12". Any other scheme gives an empty token, which is not in the map.
    if (h.toLower().startsWith("bearer ")) return h.mid(7).trimmed();
    return {};
  }
  Answer unauthorized() const {
    switch (service) {
      case Service::YouTube:
        return Answer::make(
            401,
            R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})");
      case Service::Vimeo:
        return Answer::make(
            401,
            R"({"error":"You must provide a valid authenticated access token.","error_code":8003})");
      case Service::Facebook:
        return Answer::make(
            401,
            R"({"error":{"message":"Error validating access token: Session has expired.","type":"OAuthException","code":190}})");
    }
    return Answer::make(401);
  }

  // -- answers for faults --------------------------------------------------
  Answer faultAnswer(Fault f, Step step, const Answer& normal) const {
    switch (f) {
      case Fault::Status4xx:
        // OAuth reports a refused code or refresh token as 400 with "invalid_grant", so these two
        // steps differ from the plain 403 below.
        if (step == Step::Token || step == Step::Refresh)
          return Answer::make(
              400,
              R"({"error":"invalid_grant","error_description":"The fake refused the grant."})");
        return Answer::make(403,
                            R"({"error":{"code":403,"message":"The fake forbids this request."}})");
      case Fault::Status5xx:
        return Answer::make(
            503, R"({"error":{"code":503,"message":"The fake service is unavailable."}})");
      case Fault::NotJson:
        return Answer::make(200, "<html><body><p>Not what you expected</p></body></html>",
                            "text/html");
      // The status fits but the content does not. Where the client reads an offset or an address
      // from a header, the header is spoilt or left out; the other steps get valid JSON with none
      // of the expected fields.
      case Fault::WrongShape: {
        if (service == Service::YouTube && step == Step::UploadStart)
          return Answer::make(200, "{}");  // no Location
        if (service == Service::YouTube && step == Step::UploadStatus) {
          Answer a = Answer::make(308);
          a.headers.append(qMakePair(QByteArray("Range"), QByteArray("bytes=zz-top")));
          return a;
        }
        if (service == Service::Vimeo &&
            (step == Step::UploadStatus || step == Step::UploadTransfer)) {
          Answer a = Answer::make(step == Step::UploadStatus ? 200 : 204);
          a.headers.append(qMakePair(QByteArray("Tus-Resumable"), QByteArray("1.0.0")));
          a.headers.append(qMakePair(QByteArray("Upload-Offset"), QByteArray("banana")));
          return a;
        }
        return Answer::make(200, R"({"unexpected":[1,2,3]})");
      }
      case Fault::TokenExpired:
        return unauthorized();
      case Fault::Given: {
        std::lock_guard<std::mutex> l(givenLock);
        return Answer::make(givenStatus, givenBody);
      }
      default:
        return normal;
    }
  }

  // -- socket helpers ---------------------------------------------------------
  bool sendAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
      if (stopping) return false;
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
      // end the test process. send() may take less than it is given, so the rest goes round again.
      const ssize_t n =
          ::send(fd, data, size_t(std::min<qint64>(size, 1 << 20)), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return false;
      }
      data += n;
      size -= n;
    }
    return true;
  }
  bool sendAll(int fd, const QByteArray& data) {
    return sendAll(fd, data.constData(), data.size());
  }

  // Reads up to max bytes into buf; 0 at the end, -1 on failure or stop.
  qint64 readSome(int fd, char* buf, qint64 max) {
    // Silence is added up in slices of 50 ms, so the limit of 120000 ms is passed on the 2401st
    // quiet turn. The count starts afresh with each call.
    int idle = 0;
    for (;;) {
      if (stopping) return -1;
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 50);
      if (r == 0) {
        idle += 50;
        if (idle > kIdleLimitMs) return -1;
        continue;
      }
      if (r < 0 && errno != EINTR) return -1;
      // Not blocking, because poll() may also have been interrupted; in that case EAGAIN leads
      // back to waiting. A result of 0 is the orderly end of the client's side.
      const ssize_t n = ::recv(fd, buf, size_t(max), MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return -1;
      }
      return n;
    }
  }

  // Waits until the client goes away (or the fake stops, or limitMs passes).
  void waitForClose(int fd, int limitMs = -1) {
    // Whatever the client still sends is read and dropped, since the end of the stream can be seen
    // only behind it.
    char sink[65536];
    // With the default of -1 this moment is already past, but the loop tests for a negative limit
    // first and then doesn't look at it.
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!stopping && (limitMs < 0 || Clock::now() < end)) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  }

  // Sends an answer, misbehaving as the fault says.
  void deliver(int fd, const Answer& a, Fault f) {
    if (a.none) return;
    switch (f) {
      case Fault::HugeBody: {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(kHugeBody) + "\r\nConnection: close\r\n\r\n";
        if (!sendAll(fd, head)) return;
        QByteArray block(1 << 20, ' ');
        // An opening bracket followed by spaces is a valid beginning of JSON, so a parser can't
        // reject the body early and the client has to stop by size.
        block[0] = '[';
        for (qint64 sent = 0; sent < kHugeBody; sent += block.size()) {
          if (!sendAll(fd, block)) return;
          block[0] = ' ';
        }
        return;
      }
      case Fault::ManyHeaders:
        sendAll(fd, a.serialize(kManyHeaders));
        return;
      case Fault::Trickle: {
        // Long enough to outlast any step's time-out (over two minutes).
        Answer padded = a;
        // At two sleeps of 50 ms for each byte, the 1400 padding bytes alone take 140 seconds. The
        // pause is split in two so that stop() is noticed between them.
        padded.headers.prepend(qMakePair(QByteArray("X-Padding"), QByteArray(1400, 'p')));
        const QByteArray all = padded.serialize();
        for (char c : all) {
          if (!sendAll(fd, &c, 1)) return;
          for (int i = 0; i < 2 && !stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return;
      }
      // Keeps the connection open and silent, so the client meets its own time-out and not a
      // closed socket.
      case Fault::NoAnswer:
        waitForClose(fd);
        return;
      // The cut is at half of the whole answer, head included: 300 of 600 bytes. With a short body
      // it can fall inside the head.
      case Fault::DropMidBody: {
        const QByteArray all = a.serialize();
        sendAll(fd, all.constData(), all.size() / 2);
        return;
      }
      default:
        sendAll(fd, a.serialize());
        // Let the client read the answer before the connection goes.
        ::shutdown(fd, SHUT_WR);
        // For at most 10 seconds. Closing a socket that still has unread input makes TCP send a
        // reset, on which the client can lose an answer it has not read yet.
        waitForClose(fd, 10000);
        return;
    }
  }

  // -- accepting -------------------------------------------------------------
  bool listen() {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return false;
    const int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one, which getsockname() reads back below.
    // Several fakes can thus run side by side.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    if (::listen(listenFd, 64) != 0) return false;
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    if (::pipe2(wakePipe, O_CLOEXEC) != 0) return false;
    // The thread starts last, because it and the connection threads read the port and the
    // descriptors without a lock.
    acceptThread = std::thread([this] { acceptLoop(); });
    return true;
  }

  void acceptLoop() {
    for (;;) {
      // The second descriptor is the wake pipe; without it the endless poll() would hold up stop()
      // until another client connects.
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> l(lock);
      // Asked again after the accept, so that a connection arriving while stop() is under way is
      // closed and gets no thread.
      if (stopping) {
        ::close(fd);
        return;
      }
      // Joins the threads that have finished, so a long test doesn't pile them up until stop(). A
      // thread sets done while it holds lock, so when this is seen under the same lock, the thread
      // has no more need of it and join() can't deadlock.
      for (auto it = connections.begin(); it != connections.end();) {
        if (it->done->load()) {
          it->thread.join();
          it = connections.erase(it);
        } else {
          ++it;
        }
      }
      openFds.insert(fd);
      auto done = std::make_shared<std::atomic<bool>>(false);
      // The thread takes itself out of openFds, closes the socket and sets done in one locked
      // section. As lock is held here too, it can't get that far before its entry is in the
      // vector.
      connections.push_back({std::thread([this, fd, done] {
                               serve(fd);
                               std::lock_guard<std::mutex> g(lock);
                               openFds.erase(fd);
                               ::close(fd);
                               *done = true;
                             }),
                             done});
    }
  }

  // The order matters. The flag is set before the pipe is written, so the woken loop sees it; once
  // the accept thread is joined, no new connections appear; shutting the sockets down wakes their
  // threads, which are then joined before the descriptors close. It also copes with a start() that
  // failed or was never called.
  void stop() {
    stopping = true;
    if (wakePipe[1] >= 0) {
      const char c = 'x';
      [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
    }
    if (acceptThread.joinable()) acceptThread.join();
    std::vector<Connection> all;
    {
      std::lock_guard<std::mutex> l(lock);
      for (int fd : openFds) ::shutdown(fd, SHUT_RDWR);
      // Moved out so that the joins below run without lock, which each thread still needs for its
      // own clean-up.
      all.swap(connections);
    }
    for (auto& c : all) c.thread.join();
    if (listenFd >= 0) ::close(listenFd);
    for (int fd : wakePipe)
      if (fd >= 0) ::close(fd);
  }

  // -- one connection: one request ----------------------------------------------
  void serve(int fd) {
    QByteArray buffer;
    qsizetype headEnd = -1;
    char chunk[65536];
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
      // A head that has not ended after 64 KiB is given up.
      if (buffer.size() > 64 * 1024) return;
      const qint64 n = readSome(fd, chunk, sizeof chunk);
      if (n <= 0) return;
      buffer.append(chunk, n);
    }
    ParsedRequest req;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming takes
    // off.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // value() gives an empty array for a missing word, so a malformed request line leads to an
    // empty method or target and not to a read past the list.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    const int q = req.target.indexOf('?');
    req.path = q < 0 ? req.target : req.target.left(q);
    if (q >= 0) req.query = formOf(req.target.mid(q + 1));
    for (int i = 1; i < lines.size(); ++i) {
      const int colon = lines[i].indexOf(':');
      if (colon > 0)
        req.headers.insert(lines[i].left(colon).trimmed().toLower(),
                           lines[i].mid(colon + 1).trimmed());
    }
    // A request without this header counts as one with an empty body; the body is measured by this
    // number alone.
    req.contentLength = req.header("content-length").toLongLong();
    // Clients that ask first (curl does for large bodies) are told to go on.
    if (req.contentLength > 0 && req.header("expect").toLower() == "100-continue" &&
        !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
      return;
    // The last read may have gone past the head. These bytes open the body and have to be used
    // before the socket is read again.
    QByteArray pending = buffer.mid(headEnd + 4);  // body bytes already read

    // User is a placeholder that routing overwrites. The last field is the Content-Range of
    // YouTube or the Upload-Offset of Vimeo; a Facebook transfer fills in its start offset later.
    Request entry{
        req.method,        req.target,
        Step::User,        0,
        req.contentLength, req.headers.value("content-range", req.headers.value("upload-offset"))};
    Answer answer;
    Fault fault = Fault::None;
    route(fd, req, pending, entry, answer, fault);
    if (answer.unlogged) {
      deliver(fd, answer, Fault::None);
      return;
    }
    // The log shows 0 where the client gets no complete answer: the connection is closed, left
    // silent or cut half-way.
    entry.status =
        answer.none || fault == Fault::NoAnswer || fault == Fault::DropMidBody ? 0 : answer.status;
    {
      // Logged before the answer is sent, so a test that has seen the answer also finds the
      // request in requests().
      std::lock_guard<std::mutex> l(lock);
      log.append(entry);
    }
    deliver(fd, answer, fault);
  }

  // Reads a small body (after the head) into req.body; false when too large or cut.
  bool readBody(int fd, ParsedRequest& req, QByteArray& pending, qint64 limit = kMaxSmallBody) {
    if (req.contentLength > limit) return false;
    // With a Content-Length of 1000 and 300 bytes already here, 300 are copied and the loop reads
    // the other 700. The limit is checked before the buffer is made, so a huge announced length
    // reserves nothing.
    const qint64 have = std::min<qint64>(pending.size(), req.contentLength);
    QByteArray body(req.contentLength, Qt::Uninitialized);
    std::memcpy(body.data(), pending.constData(), size_t(have));
    for (qint64 got = have; got < req.contentLength;) {
      const qint64 n = readSome(fd, body.data() + got, req.contentLength - got);
      if (n <= 0) return false;
      got += n;
    }
    req.body = std::move(body);
    pending.clear();
    return true;
  }

  // Reads and throws away `count` bytes of the body.
  bool discard(int fd, QByteArray& pending, qint64 count) {
    // Used before most refusals: a client that sends its whole body before it reads would
    // otherwise not get to the answer.
    const qint64 fromPending = std::min<qint64>(count, pending.size());
    pending.remove(0, fromPending);
    count -= fromPending;
    std::vector<char> sink(1 << 20);
    while (count > 0) {
      const qint64 n = readSome(fd, sink.data(), std::min<qint64>(sink.size(), count));
      if (n <= 0) return false;
      count -= n;
    }
    return true;
  }

  // Stores up to `count` body bytes at the end of the upload; returns the
  // number stored (fewer when the client went away).
  qint64 store(int fd, Upload& up, QByteArray& pending, qint64 count) {
    // Passing pending along has the stored bytes removed from it, so that a discard() afterwards
    // goes on exactly where the storing stopped.
    return store(fd, up, pending.constData(), pending.size(), count, &pending);
  }
  // The same with the first bytes given (`given` of them at `data`).
  qint64 store(int fd, Upload& up, const char* data, qint64 given, qint64 count,
               QByteArray* pending = nullptr) {
    // Two transfers to the same upload would otherwise both write at the same offset and mix their
    // bytes in the hash.
    std::lock_guard<std::mutex> g(up.storing);
    qint64 done = 0;
    // Writes one block, hashes it and only then moves stored on, so whoever reads stored under
    // lock finds that many bytes in the file. lock is taken for the count alone, not for the
    // writing.
    auto put = [&](const char* data, qint64 n) {
      qint64 written = 0;
      // pwrite() may write less than asked, so the rest is written from where it stopped.
      while (written < n) {
        const ssize_t w = ::pwrite(up.fd, data + written, size_t(n - written), up.stored + written);
        if (w <= 0) return false;
        written += w;
      }
      up.hash->addData(QByteArrayView(data, n));
      std::lock_guard<std::mutex> l(lock);
      up.stored += n;
      return true;
    };
    const qint64 fromGiven = std::min<qint64>(count, given);
    if (fromGiven > 0) {
      if (!put(data, fromGiven)) return 0;
      if (pending) pending->remove(0, fromGiven);
      done += fromGiven;
    }
    std::vector<char> buf(1 << 20);
    while (done < count) {
      const qint64 n = readSome(fd, buf.data(), std::min<qint64>(buf.size(), count - done));
      // The client went away or the fake is stopping. What came before stays stored, and the
      // client can go on from there.
      if (n <= 0) break;
      if (!put(buf.data(), n)) break;
      done += n;
    }
    std::lock_guard<std::mutex> l(lock);
    // Taken once, when the last byte is in; the test for an empty digest keeps it from being
    // replaced.
    if (up.stored == up.total && up.digest.isEmpty()) up.digest = up.hash->result().toHex();
    return done;
  }

  // Creates the upload and its file and makes it the current one. It takes lock itself, so callers
  // must not hold it.
  std::shared_ptr<Upload> newUpload(qint64 total) {
    auto up = std::make_shared<Upload>();
    up->id = QString::fromLatin1(randomHex(6));
    up->sessionId = QString::fromLatin1(randomHex(8));
    up->total = total;
    up->path = dir.filePath(QStringLiteral("upload-%1.bin").arg(up->id));
    up->fd =
        ::open(up->path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    up->video.id = up->id;
    // From here on other threads can find the upload, so the ids, the total and the file are set
    // before.
    std::lock_guard<std::mutex> l(lock);
    uploads.insert(service == Service::Facebook ? up->sessionId : up->id, up);
    current = up;
    return up;
  }

  bool complete(const Upload& up) const {
    std::lock_guard<std::mutex> l(lock);
    return up.stored == up.total;
  }

  // Copies the video into the list together with its size and digest. Further calls do nothing, so
  // the entry keeps what the first one gave it.
  void finishVideo(Upload& up) {
    std::lock_guard<std::mutex> l(lock);
    if (up.finished) return;
    up.finished = true;
    up.video.size = up.stored;
    up.video.sha256 = up.digest;
    videos.append(up.video);
  }

  // The list holds copies, so a change made after the finish has to be written there too. Before
  // the finish no entry matches, and finishVideo() copies the change later.
  void updateVideo(const Upload& up) {
    std::lock_guard<std::mutex> l(lock);
    for (Video& v : videos)
      if (v.id == up.id) v = up.video;
  }

  // Gives a null pointer for an unknown key, which callers turn into an error answer.
  std::shared_ptr<Upload> findUpload(const QString& key) {
    std::lock_guard<std::mutex> l(lock);
    return uploads.value(key);
  }

  // -- the sign-in page and tokens ----------------------------------------------
  Answer signInPage(const ParsedRequest& req) {
    const auto v = [&](const char* k) {
      return req.query.queryItemValue(QString::fromLatin1(k), QUrl::FullyDecoded);
    };
    QString problem;
    // A challenge is the SHA-256 of the verifier in Base64 without padding: 32 bytes make 43
    // characters, so anything shorter can't be one.
    if (v("client_id") != clientId())
      problem = QStringLiteral("unknown client_id");
    else if (v("response_type") != QLatin1String("code"))
      problem = QStringLiteral("response_type must be code");
    else if (v("code_challenge").size() < 43 || v("code_challenge_method") != QLatin1String("S256"))
      problem = QStringLiteral("a S256 code_challenge is required");
    else if (v("state").isEmpty())
      problem = QStringLiteral("state is required");
    else if (v("scope").isEmpty())
      problem = QStringLiteral("scope is required");
    else if (service == Service::YouTube && v("access_type") != QLatin1String("offline"))
      problem = QStringLiteral("access_type=offline is required");
    const QUrl redirect(v("redirect_uri"));
    if (problem.isEmpty() &&
        (!redirect.isValid() || !redirect.scheme().startsWith(QLatin1String("http"))))
      problem = QStringLiteral("redirect_uri is not valid");
    if (!problem.isEmpty())
      return Answer::make(400,
                          "<!DOCTYPE html><html><body><h1>Bad request</h1><p>" +
                              htmlEscape(problem) + "</p></body></html>",
                          "text/html; charset=utf-8");
    const QString code = QString::fromLatin1(randomHex(16));
    {
      std::lock_guard<std::mutex> l(lock);
      // The code becomes valid when the page is made, not when the link is followed. Choosing
      // "Deny" leaves it in the map unused.
      codes.insert(code, {v("redirect_uri"), v("code_challenge")});
    }
    const QString redirectText = v("redirect_uri");
    // Adds the items to the redirect address, after "&" if it has a query already and after "?" if
    // not. A state of "x y" goes out as "state=x%20y", so special characters in it can't break up
    // the query.
    auto to = [&](QList<QPair<QString, QString>> items) {
      QString u = redirectText +
                  (redirectText.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'));
      for (int i = 0; i < items.size(); ++i)
        u += (i ? QStringLiteral("&") : QString()) + items[i].first + QLatin1Char('=') +
             QString::fromLatin1(QUrl::toPercentEncoding(items[i].second));
      return u;
    };
    const QString allow =
        to({{QStringLiteral("code"), code}, {QStringLiteral("state"), v("state")}});
    const QString deny =
        to({{QStringLiteral("error"), QStringLiteral("access_denied")},
            {QStringLiteral("error_description"), QStringLiteral("The user denied the request.")},
            {QStringLiteral("state"), v("state")}});
    // The links are escaped a second time, now for HTML, because of the "&" between their
    // parameters; a browser undoes this before it follows them.
    const QByteArray page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Sign "
        "in</title></head>\n<body>\n"
        "<h1>Sign in to the fake " +
        htmlEscape(toString(service)) + "</h1>\n<p>" + htmlEscape(QString::fromUtf8(kUserName)) +
        ", the application wants to upload videos to your account.</p>\n"
        "<p><a id=\"allow\" href=\"" +
        htmlEscape(allow) + "\">Allow</a>\n<a id=\"deny\" href=\"" + htmlEscape(deny) +
        "\">Deny</a></p>\n</body></html>\n";
    return Answer::make(200, page, "text/html; charset=utf-8");
  }

  // The S256 method of PKCE: the SHA-256 of the verifier in URL-safe Base64 without "=", which is
  // the form the client sent as its challenge.
  static QString challengeOf(const QString& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  }

  Answer oauthError(int status, const char* error, const char* description) const {
    QJsonObject o{{QStringLiteral("error"), QString::fromLatin1(error)},
                  {QStringLiteral("error_description"), QString::fromLatin1(description)}};
    return Answer::make(status, json(o));
  }

  // Checks a code exchange; empty when it is good.
  std::optional<Answer> checkCode(const QString& code, const QString& redirect,
                                  const QString& verifier) {
    std::lock_guard<std::mutex> l(lock);
    auto it = codes.find(code);
    if (it == codes.end())
      return oauthError(400, "invalid_grant", "The code is unknown or was used already.");
    // Copied and erased before the checks, so a code works once even if the exchange then fails: a
    // second try with the right verifier is told that the code is unknown.
    const PendingCode pending = it.value();
    codes.erase(it);
    if (pending.redirectUri != redirect)
      return oauthError(400, "invalid_grant", "redirect_uri does not match.");
    // 43 characters is the shortest verifier PKCE allows. The hash of the one sent now has to
    // equal the challenge given on the sign-in page.
    if (verifier.size() < 43 || challengeOf(verifier) != pending.challenge)
      return oauthError(400, "invalid_grant", "code_verifier does not match the code_challenge.");
    return std::nullopt;
  }

  // Holds lock throughout, for issueAccess() and for the refresh tokens, so callers must have let
  // go of it.
  Answer tokenAnswer(bool withRefresh) {
    std::lock_guard<std::mutex> l(lock);
    QJsonObject o;
    o.insert(QStringLiteral("access_token"), QString::fromLatin1(issueAccess()));
    switch (service) {
      case Service::YouTube:
        o.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
        o.insert(QStringLiteral("expires_in"), lifetime);
        o.insert(QStringLiteral("scope"),
                 QStringLiteral("https://www.googleapis.com/auth/youtube.upload"));
        // A refresh token is handed out for a code but not for a refresh. The old one stays in the
        // set and can be used again.
        if (withRefresh) {
          const QByteArray refresh = "fr." + randomHex(24);
          refreshTokens.insert(refresh);
          o.insert(QStringLiteral("refresh_token"), QString::fromLatin1(refresh));
        }
        break;
      // No "expires_in" here, which agrees with issueAccess(): Vimeo's tokens do not run out.
      case Service::Vimeo:
        o.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
        o.insert(QStringLiteral("scope"), QStringLiteral("public private upload edit"));
        o.insert(QStringLiteral("user"),
                 QJsonObject{{QStringLiteral("name"), QString::fromUtf8(kUserName)},
                             {QStringLiteral("uri"), QStringLiteral("/users/4242")}});
        break;
      case Service::Facebook:
        o.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
        o.insert(QStringLiteral("expires_in"), lifetime);
        break;
    }
    return Answer::make(200, json(o));
  }

  // Paths outside the protocol: 404, no fault taken, not logged.
  bool notFound(int fd, ParsedRequest& req, QByteArray& pending, Answer& answer) {
    // The body is taken in or thrown away before the answer, whatever its size, so that the client
    // gets to read the 404.
    if (!readBody(fd, req, pending)) discard(fd, pending, req.contentLength);
    answer = Answer::make(404, R"({"error":"Not found."})");
    answer.unlogged = true;
    return false;
  }

  // -- routing ------------------------------------------------------------------
  // Decides the step, applies a fault and builds the answer.
  bool route(int fd, ParsedRequest& req, QByteArray& pending, Request& entry, Answer& answer,
             Fault& fault) {
    const QString path = QString::fromUtf8(req.path);
    // The common course of steps with a small body: read it, take the fault, build the answer,
    // apply the fault. It may hand back an answer that build() has logged under another step,
    // since the step is set before build() runs.
    auto simple = [&](Step step, const std::function<Answer()>& build) {
      entry.step = step;
      if (!readBody(fd, req, pending)) {
        answer = Answer::make(413, R"({"error":"body too large"})");
        return false;
      }
      fault = takeFault(step);
      // build() runs only if its answer goes out in some form. A refused UploadStart thus creates
      // no upload, and a refused code exchange handled here leaves the code usable. With
      // DropMidBody it does run, so its effects stay although the client gets half an answer.
      const Answer normal = (fault == Fault::None || fault == Fault::ManyHeaders ||
                             fault == Fault::Trickle || fault == Fault::DropMidBody)
                                ? build()
                                : Answer{};
      answer = faultAnswer(fault, step, normal);
      return false;
    };

    // The sign-in page is common to all services; only its path differs.
    if (req.method == "GET" && path == authPath())
      return simple(Step::Authorize, [&] { return signInPage(req); });

    switch (service) {
      case Service::YouTube:
        return routeYouTube(fd, req, pending, entry, answer, fault, path, simple);
      case Service::Vimeo:
        return routeVimeo(fd, req, pending, entry, answer, fault, path, simple);
      case Service::Facebook:
        return routeFacebook(fd, req, pending, entry, answer, fault, path, simple);
    }
    return false;
  }

  template <typename Simple>
  bool routeYouTube(int fd, ParsedRequest& req, QByteArray& pending, Request& entry, Answer& answer,
                    Fault& fault, const QString& path, Simple& simple) {
    if (req.method == "POST" && path == QLatin1String("/token")) {
      // The grant type (code or refresh) decides the step: read the body first.
      if (!readBody(fd, req, pending)) {
        answer = Answer::make(413);
        return false;
      }
      const QUrlQuery form = formOf(req.body);
      const bool refresh = formValue(form, "grant_type") == QLatin1String("refresh_token");
      entry.step = refresh ? Step::Refresh : Step::Token;
      fault = takeFault(entry.step);
      // Built whatever the fault is, unlike in simple(), so a code is used up even when a fault
      // then replaces the answer.
      Answer normal;
      if (formValue(form, "client_id") != clientId() ||
          formValue(form, "client_secret") != clientSecret()) {
        normal = oauthError(401, "invalid_client", "The client is unknown.");
      } else if (refresh) {
        // Looked up in a block of its own, because tokenAnswer() below takes lock again.
        bool known;
        {
          std::lock_guard<std::mutex> l(lock);
          known = refreshTokens.count(formValue(form, "refresh_token").toLatin1()) > 0;
        }
        normal = known ? tokenAnswer(false)
                       : oauthError(400, "invalid_grant", "Token has been expired or revoked.");
      } else if (formValue(form, "grant_type") != QLatin1String("authorization_code")) {
        normal = oauthError(400, "unsupported_grant_type", "Unsupported grant type.");
      } else if (auto bad = checkCode(formValue(form, "code"), formValue(form, "redirect_uri"),
                                      formValue(form, "code_verifier"))) {
        normal = *bad;
      } else {
        normal = tokenAnswer(true);
      }
      answer = faultAnswer(fault, entry.step, normal);
      return false;
    }
    // Judged before a fault is taken. TokenExpired ages the tokens afterwards: it refuses this
    // request by itself, and the aged token shows with the next one.
    const bool authorized = tokenValid(bearer(req));
    if (req.method == "GET" && path == QLatin1String("/youtube/v3/channels")) {
      return simple(Step::User, [&] {
        if (!authorized) return unauthorized();
        if (req.query.queryItemValue(QStringLiteral("mine")) != QLatin1String("true") ||
            !req.query.queryItemValue(QStringLiteral("part")).contains(QLatin1String("snippet")))
          return Answer::make(
              400, R"({"error":{"code":400,"message":"part=snippet and mine=true are required"}})");
        QJsonObject snippet{{QStringLiteral("title"), QString::fromUtf8(kUserName)}};
        QJsonObject item{{QStringLiteral("id"), QStringLiteral("UCfake0123456789")},
                         {QStringLiteral("snippet"), snippet}};
        return Answer::make(200, json(QJsonObject{{QStringLiteral("kind"),
                                                   QStringLiteral("youtube#channelListResponse")},
                                                  {QStringLiteral("items"), QJsonArray{item}}}));
      });
    }
    if (req.method == "GET" && path == QLatin1String("/youtube/v3/videoCategories")) {
      return simple(Step::Categories, [&] {
        if (!authorized) return unauthorized();
        QJsonArray items;
        const QStringList names = assignableCategories();
        // Paired by position with the 15 names of assignableCategories(), so the two lists have to
        // stay equal in length and order.
        static const int ids[] = {1, 2, 10, 15, 17, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29};
        for (int i = 0; i < names.size(); ++i) {
          items.append(QJsonObject{
              {QStringLiteral("id"), QString::number(ids[i])},
              {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), names[i]},
                                                      {QStringLiteral("assignable"), true}}}});
          // Puts the category that can't be assigned after the fourth entry, in the middle of the
          // list, where a client that doesn't filter would show it.
          if (i == 3)
            items.append(QJsonObject{
                {QStringLiteral("id"), QStringLiteral("43")},
                {QStringLiteral("snippet"),
                 QJsonObject{{QStringLiteral("title"), QString::fromLatin1(kUnassignableCategory)},
                             {QStringLiteral("assignable"), false}}}});
        }
        return Answer::make(200, json(QJsonObject{{QStringLiteral("items"), items}}));
      });
    }
    if (path == QLatin1String("/upload/youtube/v3/videos") && req.method == "POST") {
      return simple(Step::UploadStart, [&] {
        if (!authorized) return unauthorized();
        if (req.query.queryItemValue(QStringLiteral("uploadType")) != QLatin1String("resumable"))
          return Answer::make(
              400, R"({"error":{"code":400,"message":"uploadType=resumable is required"}})");
        bool ok = false;
        // The file's size comes in a header, since the body of this request holds only the
        // description of the video. ok turns false for a missing or malformed number.
        const qint64 total = req.header("x-upload-content-length").toLongLong(&ok);
        const QJsonObject meta = QJsonDocument::fromJson(req.body).object();
        if (!ok || total <= 0 || !meta.value(QStringLiteral("snippet")).isObject())
          return Answer::make(
              400, R"({"error":{"code":400,"message":"a length and a snippet are required"}})");
        auto up = newUpload(total);
        const QJsonObject snippet = meta.value(QStringLiteral("snippet")).toObject();
        up->video.title = snippet.value(QStringLiteral("title")).toString();
        up->video.description = snippet.value(QStringLiteral("description")).toString();
        for (const auto& t : snippet.value(QStringLiteral("tags")).toArray())
          up->video.tags << t.toString();
        up->video.categoryId = snippet.value(QStringLiteral("categoryId")).toString();
        up->video.privacy = meta.value(QStringLiteral("status"))
                                .toObject()
                                .value(QStringLiteral("privacyStatus"))
                                .toString();
        // The body is empty: the client finds the session's address in Location and sends its PUT
        // requests there, where upload_id leads back to this upload.
        Answer a = Answer::make(200);
        a.headers.append(
            {"Location",
             (base() + QStringLiteral("/upload/youtube/v3/videos?uploadType=resumable&upload_id=") +
              up->id)
                 .toLatin1()});
        return a;
      });
    }
    if (path == QLatin1String("/upload/youtube/v3/videos") && req.method == "PUT")
      return youTubeTransfer(fd, req, pending, entry, answer, fault, authorized, simple);
    return notFound(fd, req, pending, answer);
  }

  Answer youTubeDone(Upload& up) {
    QJsonObject o{
        {QStringLiteral("kind"), QStringLiteral("youtube#video")},
        {QStringLiteral("id"), up.id},
        {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), up.video.title}}}};
    return Answer::make(200, json(o));
  }
  Answer youTubeIncomplete(const Upload& up) {
    Answer a = Answer::make(308);
    qint64 stored;
    {
      std::lock_guard<std::mutex> l(lock);
      stored = up.stored;
    }
    // The range includes its last byte, so 1000 stored bytes give "bytes=0-999". With nothing
    // stored the header is left out, as no such range can say zero bytes.
    if (stored > 0)
      a.headers.append(
          qMakePair(QByteArray("Range"), QByteArray("bytes=0-" + QByteArray::number(stored - 1))));
    return a;
  }

  template <typename Simple>
  bool youTubeTransfer(int fd, ParsedRequest& req, QByteArray& pending, Request& entry,
                       Answer& answer, Fault& fault, bool authorized, Simple& simple) {
    auto up = findUpload(req.query.queryItemValue(QStringLiteral("upload_id")));
    const QByteArray range = req.header("content-range");
    const bool status = range.startsWith("bytes */");
    if (!up)
      return simple(status ? Step::UploadStatus : Step::UploadTransfer, [] {
        return Answer::make(404, R"({"error":{"code":404,"message":"No such upload session"}})");
      });
    if (status) {
      return simple(Step::UploadStatus, [&] {
        if (!authorized) return unauthorized();
        if (complete(*up)) {
          // A status request that finds all bytes stored is answered like the last transfer, so it
          // counts as Finish and takes that step's fault. Setting fault here lets deliver() act on
          // it too.
          entry.step = Step::Finish;
          const Fault f = takeFault(Step::Finish);
          if (f != Fault::None) {
            fault = f;
            return faultAnswer(f, Step::Finish, youTubeDone(*up));
          }
          return youTubeDone(*up);
        }
        return youTubeIncomplete(*up);
      });
    }
    entry.step = Step::UploadTransfer;
    qint64 offset = 0;
    // For "bytes 500-999/1000" the dash is at index 9, so three characters from index 6 are read:
    // 500. Without the header the offset is 0, which suits a file sent in one piece.
    if (range.startsWith("bytes ")) offset = range.mid(6, range.indexOf('-') - 6).toLongLong();
    fault = takeFault(Step::UploadTransfer);
    if (fault == Fault::None && !authorized) {
      discard(fd, pending, req.contentLength);
      answer = unauthorized();
      return true;
    }
    {
      std::lock_guard<std::mutex> l(lock);
      // A client has to continue exactly at stored. If it starts at 1000 with 3000 stored and
      // sends 4000 bytes, min(4000, 2000) adds 2000 to resent, and nothing is stored.
      if (offset != up->stored) {
        if (offset < up->stored) resent += std::min(req.contentLength, up->stored - offset);
        answer = Answer::make(
            400,
            R"({"error":{"code":400,"message":"Content-Range does not continue the stored bytes"}})");
      }
    }
    // Tells that the block above refused the request. The body is thrown away here because waiting
    // for the client under lock would hold up all other threads. The fault is dropped so that the
    // 400 goes out plainly.
    if (answer.status == 400) {
      discard(fd, pending, req.contentLength);
      fault = Fault::None;
      return true;
    }
    if (offset + req.contentLength > up->total) {
      discard(fd, pending, req.contentLength);
      answer = Answer::make(400, R"({"error":{"code":400,"message":"more bytes than announced"}})");
      fault = Fault::None;
      return true;
    }
    // Stores the first part of the body and closes without an answer, so the client has to ask how
    // far it got. If that part completed the upload, the video is listed although the client has
    // not heard of it.
    if (fault == Fault::DropMidBody) {
      store(fd, *up, pending, std::min(dropAfterBytes(), req.contentLength));
      answer.none = true;
      if (complete(*up)) finishVideo(*up);
      return true;
    }
    // Part of the body is stored before the 401. With a new token the client has to go on from
    // there: of a 1 MiB body, 256 KiB are kept by default.
    if (fault == Fault::TokenExpired) {
      const qint64 n = store(fd, *up, pending, std::min(dropAfterBytes(), req.contentLength));
      discard(fd, pending, req.contentLength - n);
      answer = unauthorized();
      if (complete(*up)) finishVideo(*up);
      return true;
    }
    // With the remaining faults nothing is stored, so the normal answer they may carry reports the
    // old offset.
    if (fault != Fault::None) {
      discard(fd, pending, req.contentLength);
      answer = faultAnswer(fault, Step::UploadTransfer, youTubeIncomplete(*up));
      return true;
    }
    const qint64 n = store(fd, *up, pending, req.contentLength);
    // Fewer bytes than announced means that the client has gone, so nobody is left to answer.
    if (n < req.contentLength) {
      answer.none = true;
      return true;
    }
    if (complete(*up)) {
      finishVideo(*up);
      // Taken after the video is listed: a fault at Finish hides the success from the client but
      // doesn't undo it.
      const Fault f = takeFault(Step::Finish);
      if (f != Fault::None) {
        entry.step = Step::Finish;
        fault = f;
        answer = faultAnswer(f, Step::Finish, youTubeDone(*up));
        return true;
      }
      answer = youTubeDone(*up);
    } else {
      answer = youTubeIncomplete(*up);
    }
    return true;
  }

  template <typename Simple>
  bool routeVimeo(int fd, ParsedRequest& req, QByteArray& pending, Request& entry, Answer& answer,
                  Fault& fault, const QString& path, Simple& simple) {
    if (req.method == "POST" && path == QLatin1String("/oauth/access_token")) {
      return simple(Step::Token, [&] {
        // Vimeo's client names itself in the Authorization header, as "Basic" and the Base64 of
        // id, colon and secret, and not in the form.
        const QByteArray basic = req.header("authorization");
        const QByteArray expected =
            "Basic " + (clientId() + QLatin1Char(':') + clientSecret()).toUtf8().toBase64();
        if (basic != expected)
          return oauthError(401, "invalid_client", "The client credentials are wrong.");
        const QUrlQuery form = formOf(req.body);
        if (formValue(form, "grant_type") != QLatin1String("authorization_code"))
          return oauthError(400, "unsupported_grant_type", "Unsupported grant type.");
        if (auto bad = checkCode(formValue(form, "code"), formValue(form, "redirect_uri"),
                                 formValue(form, "code_verifier")))
          return *bad;
        return tokenAnswer(false);
      });
    }
    const bool authorized = tokenValid(bearer(req));
    if (req.method == "GET" && path == QLatin1String("/me")) {
      return simple(Step::User, [&] {
        if (!authorized) return unauthorized();
        std::lock_guard<std::mutex> l(lock);
        // Sizes go out as JSON numbers through double, which holds whole numbers exactly up to
        // 2^53, far above the default of 10 GiB.
        QJsonObject quota{
            {QStringLiteral("space"), QJsonObject{{QStringLiteral("free"), double(quotaFree)},
                                                  {QStringLiteral("max"), double(quotaFree) + 1e9},
                                                  {QStringLiteral("used"), 1e9}}},
            {QStringLiteral("quota"),
             QJsonObject{{QStringLiteral("hd"), quotaHd}, {QStringLiteral("sd"), quotaSd}}}};
        return Answer::make(200,
                            json(QJsonObject{{QStringLiteral("uri"), QStringLiteral("/users/4242")},
                                             {QStringLiteral("name"), QString::fromUtf8(kUserName)},
                                             {QStringLiteral("upload_quota"), quota}}));
      });
    }
    if (req.method == "POST" && path == QLatin1String("/me/videos")) {
      return simple(Step::UploadStart, [&] {
        if (!authorized) return unauthorized();
        const QJsonObject o = QJsonDocument::fromJson(req.body).object();
        const QJsonObject upload = o.value(QStringLiteral("upload")).toObject();
        // Going through a variant accepts the size both as a number and as a string of digits.
        // Anything else gives 0 and is refused below.
        const qint64 size = upload.value(QStringLiteral("size")).toVariant().toLongLong();
        if (upload.value(QStringLiteral("approach")).toString() != QLatin1String("tus") ||
            size <= 0)
          return Answer::make(400, R"({"error":"The upload approach must be tus with a size."})");
        auto up = newUpload(size);
        up->video.title = o.value(QStringLiteral("name")).toString();
        up->video.description = o.value(QStringLiteral("description")).toString();
        up->video.privacy =
            o.value(QStringLiteral("privacy")).toObject().value(QStringLiteral("view")).toString();
        // upload_link is where the bytes go; its last part is the id under which the tus requests
        // find the upload.
        QJsonObject answerObject{
            {QStringLiteral("uri"), QStringLiteral("/videos/") + up->id},
            {QStringLiteral("link"), watchPrefix() + up->id},
            {QStringLiteral("name"), up->video.title},
            {QStringLiteral("upload"),
             QJsonObject{{QStringLiteral("approach"), QStringLiteral("tus")},
                         {QStringLiteral("upload_link"), base() + QStringLiteral("/tus/") + up->id},
                         {QStringLiteral("size"), double(size)}}}};
        return Answer::make(200, json(answerObject));
      });
    }
    if (path.startsWith(QLatin1String("/videos/")) && path.endsWith(QLatin1String("/tags")) &&
        req.method == "PUT") {
      return simple(Step::Finish, [&] {
        if (!authorized) return unauthorized();
        // Split at the slashes, "/videos/ab/tags" gives an empty part, "videos", "ab" and "tags",
        // so part 2 is the id.
        auto up = findUpload(path.section(QLatin1Char('/'), 2, 2));
        if (!up) return Answer::make(404, R"({"error":"The video was not found."})");
        const QJsonArray tags = QJsonDocument::fromJson(req.body).array();
        QJsonArray out;
        QStringList names;
        for (const auto& t : tags) {
          const QString name = t.toObject().value(QStringLiteral("name")).toString();
          // One tag without a name refuses the whole list. Nothing has been added to the video by
          // then, since the names are stored after the loop.
          if (name.isEmpty()) return Answer::make(400, R"({"error":"A tag needs a name."})");
          names << name;
          out.append(QJsonObject{{QStringLiteral("name"), name},
                                 {QStringLiteral("canonical"), name.toLower()}});
        }
        {
          std::lock_guard<std::mutex> l(lock);
          up->video.tags << names;
        }
        // Outside the locked block, because updateVideo() takes lock itself. It brings the tags
        // into the list if the video was finished before.
        updateVideo(*up);
        return Answer::make(200, json(out));
      });
    }
    if (path.startsWith(QLatin1String("/tus/"))) {
      // The path after "/tus/" is the upload's id. These requests are matched by that address
      // alone; no token is asked for.
      auto up = findUpload(path.mid(5));
      if (req.method == "HEAD") {
        return simple(Step::UploadStatus, [&] {
          if (!up) return Answer::make(404);
          Answer a = Answer::make(200);
          std::lock_guard<std::mutex> l(lock);
          a.headers = {{"Tus-Resumable", "1.0.0"},
                       {"Upload-Offset", QByteArray::number(up->stored)},
                       {"Upload-Length", QByteArray::number(up->total)},
                       {"Cache-Control", "no-store"}};
          return a;
        });
      }
      if (req.method == "PATCH") {
        entry.step = Step::UploadTransfer;
        fault = takeFault(Step::UploadTransfer);
        // Refuses a PATCH: the body is read away, and the fault is dropped so that the status goes
        // out unspoilt. The fault's turn has been used up all the same.
        auto refuse = [&](Answer a) {
          discard(fd, pending, req.contentLength);
          answer = std::move(a);
          fault = Fault::None;
          return true;
        };
        // Each cause has its own status: 404 for an unknown upload, 412 for another protocol
        // version, 415 for a wrong content type, 409 for an offset that doesn't continue the
        // stored bytes and 413 for more than was announced.
        if (!up) return refuse(Answer::make(404));
        if (req.header("tus-resumable") != "1.0.0") return refuse(Answer::make(412));
        if (req.header("content-type") != "application/offset+octet-stream")
          return refuse(Answer::make(415));
        bool ok = false;
        const qint64 offset = req.header("upload-offset").toLongLong(&ok);
        {
          std::lock_guard<std::mutex> l(lock);
          if (ok && offset < up->stored) resent += std::min(req.contentLength, up->stored - offset);
          ok = ok && offset == up->stored;
        }
        if (!ok) return refuse(Answer::make(409));
        if (offset + req.contentLength > up->total) return refuse(Answer::make(413));
        // As with YouTube, the first dropAfter bytes are kept. After that the connection closes
        // without a word, or the rest is read away and a 401 follows.
        if (fault == Fault::DropMidBody || fault == Fault::TokenExpired) {
          const qint64 n = store(fd, *up, pending, std::min(dropAfterBytes(), req.contentLength));
          if (complete(*up)) finishVideo(*up);
          if (fault == Fault::DropMidBody) {
            answer.none = true;
          } else {
            discard(fd, pending, req.contentLength - n);
            answer = unauthorized();
          }
          return true;
        }
        if (fault != Fault::None) {
          discard(fd, pending, req.contentLength);
          Answer normal = Answer::make(204);
          // Held until the return, so faultAnswer() runs under it; the given answer has a mutex of
          // its own for this reason.
          std::lock_guard<std::mutex> l(lock);
          normal.headers = {{"Tus-Resumable", "1.0.0"},
                            {"Upload-Offset", QByteArray::number(up->stored)}};
          answer = faultAnswer(fault, Step::UploadTransfer, normal);
          return true;
        }
        const qint64 n = store(fd, *up, pending, req.contentLength);
        if (n < req.contentLength) {
          answer.none = true;
          return true;
        }
        if (complete(*up)) finishVideo(*up);
        // A 204 with the new offset, which is where the client's next PATCH has to start.
        answer = Answer::make(204);
        std::lock_guard<std::mutex> l(lock);
        answer.headers = {{"Tus-Resumable", "1.0.0"},
                          {"Upload-Offset", QByteArray::number(up->stored)}};
        return true;
      }
    }
    return notFound(fd, req, pending, answer);
  }

  Answer graphError(int status, const char* message, int code = 100) const {
    return Answer::make(
        status,
        json(QJsonObject{{QStringLiteral("error"),
                          QJsonObject{{QStringLiteral("message"), QString::fromLatin1(message)},
                                      {QStringLiteral("type"), QStringLiteral("OAuthException")},
                                      {QStringLiteral("code"), code}}}}));
  }

  // The range wanted next, written as strings. Equal offsets tell the client that every byte is
  // there and that it can send the finish.
  QJsonObject offsets(const Upload& up) const {
    return {{QStringLiteral("start_offset"), QString::number(up.chunkStart)},
            {QStringLiteral("end_offset"), QString::number(up.chunkEnd)}};
  }

  template <typename Simple>
  bool routeFacebook(int fd, ParsedRequest& req, QByteArray& pending, Request& entry,
                     Answer& answer, Fault& fault, const QString& path, Simple& simple) {
    if (req.method == "GET" && path == QLatin1String("/v19.0/oauth/access_token")) {
      return simple(Step::Token, [&] {
        const auto v = [&](const char* k) {
          return req.query.queryItemValue(QString::fromLatin1(k), QUrl::FullyDecoded);
        };
        if (v("client_id") != clientId() || v("client_secret") != clientSecret())
          return graphError(400, "Error validating client secret.", 1);
        // Only whether checkCode() objected counts; its OAuth text is replaced by an error in the
        // Graph API's form.
        if (auto bad = checkCode(v("code"), v("redirect_uri"), v("code_verifier")))
          return graphError(400, "This authorization code has been used or is invalid.", 100);
        return tokenAnswer(false);
      });
    }
    if (req.method == "GET" && path == QLatin1String("/v19.0/me")) {
      const bool authorized = tokenValid(bearer(req));
      return simple(Step::User, [&] {
        if (!authorized) return unauthorized();
        return Answer::make(200,
                            json(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(kUserName)},
                                             {QStringLiteral("id"), QStringLiteral("100077")}}));
      });
    }
    if (req.method == "POST" && path == QLatin1String("/video/v19.0/me/videos")) {
      // All phases share one address. A multipart body is a transfer, a plain form is a start or a
      // finish.
      if (req.header("content-type").startsWith("multipart/form-data")) {
        entry.step = Step::UploadTransfer;
        fault = takeFault(Step::UploadTransfer);
        // A cut before the whole chunk arrived stores nothing; a chunk that
        // arrived whole is stored before the connection is cut.
        if (fault == Fault::DropMidBody && dropAfterBytes() < req.contentLength) {
          discard(fd, pending, dropAfterBytes());
          answer.none = true;
          return true;
        }
        qint64 chunk;
        {
          std::lock_guard<std::mutex> l(lock);
          chunk = chunkSize;
        }
        // The 64 KiB on top of the chunk leave room for the other fields and the multipart
        // framing.
        if (!readBody(fd, req, pending, chunk + 64 * 1024)) {
          answer = graphError(413, "The chunk is larger than asked for.");
          fault = Fault::None;
          return true;
        }
        const auto fields = parseMultipart(req.body, req.header("content-type"));
        entry.contentRange =
            QByteArray(fields.value("start_offset").constData(),
                       fields.value("start_offset").size());  // a copy: the log outlives the body
        // The token travels as a form field, so it can be checked only after the whole chunk has
        // been read and split up.
        const QByteArray token = fields.value("access_token");
        if (fault == Fault::TokenExpired) {
          answer = unauthorized();
          return true;
        }
        // These faults store nothing. An answer that still goes through repeats the offsets wanted
        // before, provided the session is known.
        if (fault != Fault::None && fault != Fault::DropMidBody) {
          std::shared_ptr<Upload> up =
              findUpload(QString::fromLatin1(fields.value("upload_session_id")));
          std::lock_guard<std::mutex> l(lock);
          answer = faultAnswer(fault, Step::UploadTransfer,
                               up ? Answer::make(200, json(offsets(*up))) : Answer{});
          return true;
        }
        if (!tokenValid(token)) {
          answer = unauthorized();
          return true;
        }
        auto up = findUpload(QString::fromLatin1(fields.value("upload_session_id")));
        if (!up || fields.value("upload_phase") != "transfer") {
          answer = graphError(400, "Unknown upload session.");
          return true;
        }
        const qint64 start = fields.value("start_offset").toLongLong();
        const QByteArray data = fields.value("video_file_chunk");
        bool fits;
        {
          std::lock_guard<std::mutex> l(lock);
          if (start < up->stored) resent += std::min<qint64>(data.size(), up->stored - start);
          // A chunk has to start where the client was told to and be exactly as long as asked for;
          // a part of it is not accepted.
          fits = start == up->chunkStart && start == up->stored &&
                 data.size() == up->chunkEnd - up->chunkStart;
        }
        if (!fits) {
          // The error carries the offsets expected, so that the client can go on from the right
          // place without a separate status request.
          QJsonObject error{{QStringLiteral("message"),
                             QStringLiteral("The start offset is not the one expected.")},
                            {QStringLiteral("type"), QStringLiteral("OAuthException")},
                            {QStringLiteral("code"), 6001},
                            {QStringLiteral("error_subcode"), 1363037},
                            {QStringLiteral("error_data"), offsets(*up)}};
          answer = Answer::make(400, json(QJsonObject{{QStringLiteral("error"), error}}));
          return true;
        }
        // All bytes are in memory and count equals given, so store() doesn't read from the socket
        // here.
        store(fd, *up, data.constData(), data.size(), data.size());
        {
          std::lock_guard<std::mutex> l(lock);
          // Sets the next range. With 10 bytes in all and chunks of 4, the ranges run 0 to 4, 4 to
          // 8 and 8 to 10, and then 10 to 10, which means done.
          up->chunkStart = up->stored;
          up->chunkEnd = std::min(up->total, up->stored + chunkSize);
        }
        answer = Answer::make(200, json(offsets(*up)));
        // The chunk is stored but its answer is withheld. A client that sends the chunk again gets
        // the offset error above, and the bytes count as resent.
        answer.none = fault == Fault::DropMidBody;
        return true;
      }
      // start / finish: a form body.
      if (!readBody(fd, req, pending)) {
        answer = Answer::make(413);
        return false;
      }
      const QUrlQuery form = formOf(req.body);
      const QString phase = formValue(form, "upload_phase");
      // Any phase other than "finish" counts as UploadStart, an unknown one included.
      entry.step = phase == QLatin1String("finish") ? Step::Finish : Step::UploadStart;
      fault = takeFault(entry.step);
      Answer normal;
      if (!tokenValid(formValue(form, "access_token").toLatin1())) {
        normal = unauthorized();
      } else if (phase == QLatin1String("start")) {
        bool ok = false;
        const qint64 size = formValue(form, "file_size").toLongLong(&ok);
        if (!ok || size <= 0) {
          normal = graphError(400, "file_size is required.");
        } else {
          auto up = newUpload(size);
          // Taken after newUpload(), which locks for itself, and held while the first range is set
          // and read.
          std::lock_guard<std::mutex> l(lock);
          up->chunkStart = 0;
          up->chunkEnd = std::min(size, chunkSize);
          QJsonObject o = offsets(*up);
          o.insert(QStringLiteral("video_id"), up->id);
          o.insert(QStringLiteral("upload_session_id"), up->sessionId);
          normal = Answer::make(200, json(o));
        }
      } else if (phase == QLatin1String("finish")) {
        auto up = findUpload(formValue(form, "upload_session_id"));
        if (!up || !complete(*up)) {
          normal = graphError(400, "The upload is not complete.");
        } else if (fault == Fault::None || fault == Fault::ManyHeaders || fault == Fault::Trickle ||
                   fault == Fault::DropMidBody) {
          // Done only when the answer reaches the client at least in part. With the other faults
          // the video stays unlisted, and the client can send the finish again.
          up->video.title = formValue(form, "title");
          up->video.description = formValue(form, "description");
          finishVideo(*up);
          normal = Answer::make(200, R"({"success":true})");
        }
      } else {
        normal = graphError(400, "Unknown upload phase.");
      }
      answer = faultAnswer(fault, entry.step, normal);
      return false;
    }
    return notFound(fd, req, pending, answer);
  }

  // Takes lock, so it must be called without it; the transfer handlers read the limit before they
  // store.
  qint64 dropAfterBytes() const {
    std::lock_guard<std::mutex> l(lock);
    return dropAfter;
  }
};

FakeSharingService::FakeSharingService(Service service) : d(std::make_unique<Impl>(service)) {}

// Joins all threads before Impl is destroyed, because they work on its members through a plain
// pointer.
FakeSharingService::~FakeSharingService() { d->stop(); }

// The directory is checked first, since each upload opens its file there. The base address holds
// the real port only after this has returned true.
bool FakeSharingService::start() { return d->dir.isValid() && d->listen(); }

FakeSharingService::Service FakeSharingService::service() const { return d->service; }

QString FakeSharingService::baseUrl() const { return d->base(); }

QVariantMap FakeSharingService::endpoints() const {
  const QString b = d->base();
  switch (d->service) {
    case Service::YouTube:
      return {{QStringLiteral("auth"), b + d->authPath()},
              {QStringLiteral("token"), b + QStringLiteral("/token")},
              {QStringLiteral("api"), b + QStringLiteral("/youtube/v3")},
              {QStringLiteral("upload"), b + QStringLiteral("/upload/youtube/v3/videos")},
              {QStringLiteral("watch"), d->watchPrefix()},
              {QStringLiteral("signin"), QStringLiteral("browser")}};
    // Vimeo needs no upload or watch address, because the answer to its upload start names both
    // links.
    case Service::Vimeo:
      return {{QStringLiteral("auth"), b + d->authPath()},
              {QStringLiteral("token"), b + QStringLiteral("/oauth/access_token")},
              {QStringLiteral("api"), b},
              {QStringLiteral("signin"), QStringLiteral("embedded")}};
    case Service::Facebook:
      return {{QStringLiteral("auth"), b + d->authPath()},
              {QStringLiteral("token"), b + QStringLiteral("/v19.0/oauth/access_token")},
              {QStringLiteral("graph"), b + QStringLiteral("/v19.0")},
              {QStringLiteral("video"), b + QStringLiteral("/video/v19.0")},
              {QStringLiteral("watch"), d->watchPrefix()},
              {QStringLiteral("signin"), QStringLiteral("embedded")}};
  }
  return {};
}

QString FakeSharingService::clientId() const { return d->clientId(); }
QString FakeSharingService::clientSecret() const { return d->clientSecret(); }
QString FakeSharingService::authorizePageUrl() const { return d->base() + d->authPath(); }

// Speaks of the upload started last; before the first one it is 0.
qint64 FakeSharingService::receivedBytes() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->current ? d->current->stored : 0;
}

QByteArray FakeSharingService::receivedSha256() const {
  std::shared_ptr<Impl::Upload> up;
  qint64 stored = 0;
  {
    // Decides under lock between the finished digest and the number of bytes to hash. The file is
    // read after the lock is released, which works because bytes below stored are not written
    // again.
    std::lock_guard<std::mutex> l(d->lock);
    up = d->current;
    if (!up) return QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex();
    if (!up->digest.isEmpty()) return up->digest;
    stored = up->stored;
  }
  QFile f(up->path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (f.open(QIODevice::ReadOnly)) {
    // Stops at the count taken above, since a running transfer may have put further bytes into the
    // file by now.
    qint64 left = stored;
    while (left > 0) {
      const QByteArray block = f.read(std::min<qint64>(left, 1 << 20));
      if (block.isEmpty()) break;
      hash.addData(block);
      left -= block.size();
    }
  }
  return hash.result().toHex();
}

qint64 FakeSharingService::resentBytes() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->resent;
}

QList<FakeSharingService::Video> FakeSharingService::videos() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->videos;
}

QList<FakeSharingService::Request> FakeSharingService::requests() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->log;
}

// Replaces an earlier fault of the same step together with whatever was left of its count.
void FakeSharingService::setFault(Step step, Fault fault, int count) {
  std::lock_guard<std::mutex> l(d->lock);
  d->faults.insert(int(step), {fault, count});
}

void FakeSharingService::clearFaults() {
  std::lock_guard<std::mutex> l(d->lock);
  d->faults.clear();
}

void FakeSharingService::setGivenAnswer(int status, const QByteArray& body) {
  // Has an effect only on steps whose fault is Given. The body goes out with the default JSON
  // content type.
  std::lock_guard<std::mutex> l(d->givenLock);
  d->givenStatus = status;
  d->givenBody = body;
}

void FakeSharingService::setDropAfterBytes(qint64 bytes) {
  std::lock_guard<std::mutex> l(d->lock);
  d->dropAfter = bytes;
}

qint64 FakeSharingService::dropAfterBytes() const { return d->dropAfterBytes(); }

void FakeSharingService::setQuota(qint64 freeBytes, bool hd, bool sd) {
  std::lock_guard<std::mutex> l(d->lock);
  d->quotaFree = freeBytes;
  d->quotaHd = hd;
  d->quotaSd = sd;
}

void FakeSharingService::setAccessTokenLifetime(int seconds) {
  std::lock_guard<std::mutex> l(d->lock);
  // Applies to tokens issued from now on; those already out keep their expiry. With 0 a new token
  // has expired at once. Vimeo's tokens don't use it.
  d->lifetime = seconds;
}

void FakeSharingService::setChunkSize(qint64 bytes) {
  std::lock_guard<std::mutex> l(d->lock);
  // At least 1: with 0 the end of a range would equal its start, and a Facebook upload would never
  // move on.
  d->chunkSize = std::max<qint64>(1, bytes);
}

void FakeSharingService::revokeRefreshTokens() {
  std::lock_guard<std::mutex> l(d->lock);
  // The next refresh gets "invalid_grant". Access tokens already issued stay valid until they
  // expire.
  d->refreshTokens.clear();
}

QStringList FakeSharingService::assignableCategories() {
  // The order is tied to the ids in routeYouTube(), so a new name needs its id at the same
  // position there.
  return {QStringLiteral("Film & Animation"),
          QStringLiteral("Autos & Vehicles"),
          QStringLiteral("Music"),
          QStringLiteral("Pets & Animals"),
          QStringLiteral("Sports"),
          QStringLiteral("Travel & Events"),
          QStringLiteral("Gaming"),
          QStringLiteral("People & Blogs"),
          QStringLiteral("Comedy"),
          QStringLiteral("Entertainment"),
          QStringLiteral("News & Politics"),
          QStringLiteral("Howto & Style"),
          QStringLiteral("Education"),
          QStringLiteral("Science & Technology"),
          QStringLiteral("Nonprofits & Activism")};
}

// The switch has no default, so a compiler can warn when an enumerator is added without a name;
// the empty string is for values outside the enumeration. The sign-in page shows this name.
QString toString(FakeSharingService::Service service) {
  switch (service) {
    case Service::YouTube:
      return QStringLiteral("YouTube");
    case Service::Facebook:
      return QStringLiteral("Facebook");
    case Service::Vimeo:
      return QStringLiteral("Vimeo");
  }
  return {};
}

QString toString(FakeSharingService::Step step) {
  switch (step) {
    case Step::Authorize:
      return QStringLiteral("Authorize");
    case Step::Token:
      return QStringLiteral("Token");
    case Step::Refresh:
      return QStringLiteral("Refresh");
    case Step::User:
      return QStringLiteral("User");
    case Step::Categories:
      return QStringLiteral("Categories");
    case Step::UploadStart:
      return QStringLiteral("UploadStart");
    case Step::UploadTransfer:
      return QStringLiteral("UploadTransfer");
    case Step::UploadStatus:
      return QStringLiteral("UploadStatus");
    case Step::Finish:
      return QStringLiteral("Finish");
  }
  return {};
}

QString toString(FakeSharingService::Fault fault) {
  switch (fault) {
    case Fault::None:
      return QStringLiteral("None");
    case Fault::Status4xx:
      return QStringLiteral("Status4xx");
    case Fault::Status5xx:
      return QStringLiteral("Status5xx");
    case Fault::NotJson:
      return QStringLiteral("NotJson");
    case Fault::WrongShape:
      return QStringLiteral("WrongShape");
    case Fault::HugeBody:
      return QStringLiteral("HugeBody");
    case Fault::ManyHeaders:
      return QStringLiteral("ManyHeaders");
    case Fault::Trickle:
      return QStringLiteral("Trickle");
    case Fault::NoAnswer:
      return QStringLiteral("NoAnswer");
    case Fault::DropMidBody:
      return QStringLiteral("DropMidBody");
    case Fault::TokenExpired:
      return QStringLiteral("TokenExpired");
    case Fault::Given:
      return QStringLiteral("Given");
  }
  return {};
}

}  // namespace testsupport
