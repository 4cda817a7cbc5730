/*
 * Fetches one address into a part file and reports progress and the outcome to a sink. start()
 * opens the file, takes its length as the resume point and sends the request; from then on the
 * reply's signals drive the work. headers() decides whether the answer may be added to the file,
 * data() collects bytes in a block buffer that flush() writes out, and finished() compares the
 * result with the announced length. A timer writes out waiting data and notices stalls. Endings
 * with a report go through end(), which sets a flag that the handlers test first.
 */
#include "VDTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <vector>

#include "IM_Logger.h"
#include "VDAddress.h"

namespace {

// Data goes to the disk in blocks of this size. Measured on ext4: writes of
// a megabyte or more are throttled by the kernel's dirty-page accounting to
// a fraction of the speed of writes a quarter as large, which keep pace
// with the loopback network. The network layer buffers ahead meanwhile.
constexpr size_t kWriteBlock = 256 << 10;
// With a bounded read buffer the network layer stops taking from the socket when it is full, so a
// slow disk holds the server back and memory does not grow.
constexpr qint64 kReadBuffer = 8 << 20;
// A piece of a file (turbo) is one of several connections: less each.
constexpr qint64 kSegmentReadBuffer = 2 << 20;
// The least time between two progress reports. It is tested only when data arrives, so a silent
// server brings no reports.
constexpr int kReportMs = 200;
// Tested in tick(), so the real delay also depends on the timer: with the default stallMs the
// ticks are a second apart.
constexpr int kFlushMs = 500;

// Stands in for a missing reason phrase; HTTP/2 answers carry none.
QString reasonOf(int status) {
  switch (status) {
    case 400:
      return QStringLiteral("Bad Request");
    case 401:
      return QStringLiteral("Unauthorized");
    case 403:
      return QStringLiteral("Forbidden");
    case 404:
      return QStringLiteral("Not Found");
    case 405:
      return QStringLiteral("Method Not Allowed");
    case 408:
      return QStringLiteral("Request Timeout");
    case 410:
      return QStringLiteral("Gone");
    case 416:
      return QStringLiteral("Range Not Satisfiable");
    case 429:
      return QStringLiteral("Too Many Requests");
    case 500:
      return QStringLiteral("Internal Server Error");
    case 502:
      return QStringLiteral("Bad Gateway");
    case 503:
      return QStringLiteral("Service Unavailable");
    case 504:
      return QStringLiteral("Gateway Timeout");
    default:
      return QStringLiteral("HTTP error");
  }
}

// Builds the text shown for an error status. A 404 without a phrase becomes "The server answered
// 404 (Not Found): the address may have moved."
QString httpMessage(int status, const QString& reasonText) {
  const QString reason = reasonText.isEmpty() ? reasonOf(status) : reasonText;
  QString advice;
  if (status == 401 || status == 403)
    advice = QStringLiteral(
        "the server refused access; the link may have expired: retry to analyse the page again.");
  else if (status == 404 || status == 410)
    advice = QStringLiteral("the address may have moved.");
  else if (status == 429)
    advice = QStringLiteral("too many requests: wait a while, then retry.");
  else if (status >= 500)
    advice = QStringLiteral("it has a problem; try again later.");
  else
    advice = QStringLiteral("the media cannot be downloaded from this address.");
  // The last two texts are filled in by one arg() call, so a "%3" inside the server's own phrase
  // is not taken for a placeholder.
  return QStringLiteral("The server answered %1 (%2): %3").arg(status).arg(reason, advice);
}

// Fits into "after 500 of ... bytes" when the size was never announced.
QString sizeText(qint64 bytes) {
  if (bytes < 0) return QStringLiteral("an unknown number of");
  return QString::number(bytes);
}

}  // namespace

// The state of one transfer. Between calls onDisk equals the length of the part file and the write
// position, and the first fill bytes of buffer are the data that follows.
struct VDTransfer::Private {
  VDTransfer* q = nullptr;
  VDTransferPlan plan;
  Sink sink;
  QNetworkAccessManager* nam = nullptr;
  QNetworkReply* reply = nullptr;
  int fd = -1;
  // Counted from the start of the part file, not of the remote file: the next remote byte is
  // rangeStart + onDisk.
  qint64 onDisk = 0;
  // The size of the whole remote file, even when only a segment is fetched; -1 while unknown.
  qint64 total = -1;
  std::vector<char> buffer;
  size_t fill = 0;
  QTimer watch;
  QElapsedTimer sinceData, sinceReport, sinceFlush;
  // Set once, by end() or the destructor, and not cleared again.
  bool over = false;
  bool headersSeen = false;
  // Allows a single restart, so a server that keeps giving unusable ranges cannot cause an endless
  // loop.
  bool restarted = false;
  int httpStatus = 0;
  bool ranged = false;
  int redirects = 0;
  QUrl current;  // the address asked for now (the plan's, or where it redirected)
  // What the latest answer gave. The one sent with requests is plan.validator, which stays as it
  // was.
  QByteArray validator;

  // Counts the buffered bytes as if they were written, so progress does not jump by whole blocks.
  // end() replaces the figure with what really reached the file.
  VDTransferReport report(VDTransferReport::Type type) const {
    VDTransferReport r;
    r.type = type;
    r.onDisk = onDisk + qint64(fill);
    r.total = total;
    r.httpStatus = httpStatus;
    r.ranged = ranged;
    r.validator = validator;
    return r;
  }

  void dropReply() {
    if (!reply) return;
    // The handlers use q as their context, so this cuts them all and a dropped reply cannot call
    // back into the transfer.
    reply->disconnect(q);
    // Aborted on the next turn: the reply may be inside one of its own
    // signals now, and a running reply that is deleted stops its transfer.
    if (reply->isRunning())
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    reply->deleteLater();
    reply = nullptr;
  }

  // May be called again without harm, as the descriptor is reset.
  void closeFile() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // The one way to a final report. The flag is set before anything else, so whatever happens
  // during the clean-up cannot end the transfer a second time.
  void end(VDTransferReport r) {
    if (over) return;
    over = true;
    watch.stop();
    dropReply();
    // After a full disk no further write is tried. Otherwise the buffered tail is saved first, and
    // if that fails a Done turns into Failed, while a Stopped stays Stopped.
    if (r.type != VDTransferReport::Failed || r.error.code != OVDownloadError::kErrDiskFull) {
      OVDownloadError writeError;
      if (!flush(&writeError) && r.type != VDTransferReport::Stopped) {
        r.type = VDTransferReport::Failed;
        r.error = writeError;
      }
    }
    // Closed before the sink is called, so the receiver finds the file complete and no longer open
    // here.
    closeFile();
    r.onDisk = onDisk;
    r.total = total;
    fill = 0;
    // Comes last, with all state settled. Callers such as finished() still read the flag after
    // this returns, so the receiver must not delete the transfer from inside the call.
    if (sink) sink(r);
  }

  // The address is logged without its query. The caller must return at once afterwards, as the
  // transfer is over.
  void fail(const OVDownloadError& e) {
    VDTransferReport r = report(VDTransferReport::Failed);
    r.error = e;
    IM_Logger::share().error(QStringLiteral("vevedorud: transfer of %1 failed: %2")
                                 .arg(plan.url.toString(QUrl::RemoveQuery), e.message));
    end(r);
  }

  // Bytes the part file holds when complete, for a segment; -1 otherwise.
  qint64 limit() const { return plan.rangeEnd >= 0 ? plan.rangeEnd - plan.rangeStart + 1 : -1; }

  // Tells the receiver that fetching in pieces does not work here, as opposed to a failure that a
  // retry of the same piece could cure.
  void refuseSegment(const QString& why) {
    VDTransferReport r = report(VDTransferReport::Failed);
    r.segmentRefused = true;
    r.error = {OVDownloadError::kErrHttp, why};
    end(r);
  }

  // An exhausted quota counts as a full disk. end() relies on that code to leave out its last
  // write.
  OVDownloadError writeFailure(int err) const {
    if (err == ENOSPC || err == EDQUOT)
      return {OVDownloadError::kErrDiskFull,
              QStringLiteral("The disk is full: free some space, then resume; the part already "
                             "downloaded is kept.")};
    return {OVDownloadError::kErrWrite,
            QStringLiteral("The download could not be written to %1 (%2): check the "
                           "download folder, then resume.")
                .arg(QFileInfo(plan.partPath).absolutePath(),
                     QString::fromLocal8Bit(std::strerror(err)))};
  }

  // Writes the buffered data; false (with the error) when the disk refused.
  bool flush(OVDownloadError* error) {
    size_t done = 0;
    // write() may take less than it was given: if 100000 of 262144 bytes go out, the next round
    // starts at offset 100000. Without an open file nothing is written or counted and the buffer
    // is just emptied, so an error from opening the file is not replaced by another.
    while (done < fill && fd >= 0) {
      const ssize_t n = ::write(fd, buffer.data() + done, fill - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Copied before another call can change errno.
        const int err = errno;
        // What was written before the error still counts and the rest is dropped. onDisk therefore
        // matches the file, and a resume asks for the lost bytes again.
        onDisk += qint64(done);
        fill = 0;
        if (error) *error = writeFailure(err);
        return false;
      }
      done += size_t(n);
    }
    onDisk += qint64(done);
    fill = 0;
    sinceFlush.restart();
    return true;
  }

  bool openFile() {
    const QByteArray path = QFile::encodeName(plan.partPath);
    // Opened without O_TRUNC, because the existing content is what the transfer continues.
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      fail(writeFailure(errno));
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
      fail(writeFailure(errno));
      return false;
    }
    // A part of 1000 bytes makes the next wanted byte rangeStart + 1000.
    onDisk = st.st_size;
    return true;
  }

  // Cuts the file and moves the write position with it; ftruncate() alone leaves the position, and
  // the next write would make a gap of zeros. The buffer must be empty, which holds because
  // headers() calls this before any of the answer's body is read. On false the transfer has
  // already ended.
  bool truncateTo(qint64 size) {
    if (::ftruncate(fd, size) != 0 || ::lseek(fd, size, SEEK_SET) < 0) {
      fail(writeFailure(errno));
      return false;
    }
    onDisk = size;
    return true;
  }

  // A request for the plan's address, from its first redirect on.
  void request() {
    // Only here does the redirect count start again. send() leaves it alone, so a loop that passes
    // through send() is still counted.
    current = plan.url;
    redirects = 0;
    send();
  }

  void send() {
    QNetworkRequest req(current);
    for (auto it = plan.headers.cbegin(); it != plan.headers.cend(); ++it) {
      // These three are worked out below for each request; a copy from the plan could contradict
      // them.
      if (it.key().compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0 ||
          it.key().compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0 ||
          it.key().compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
        continue;
      req.setRawHeader(it.key().toLatin1(), it.value().toUtf8());
    }
    // Only the cookies that belong to this very address.
    const QByteArray cookie = plan.cookies.headerFor(current);
    if (!cookie.isEmpty()) req.setRawHeader("Cookie", cookie);
    // Bytes as they are on the server: ranges and lengths count them.
    req.setRawHeader("Accept-Encoding", "identity");
    // With rangeStart 1000, rangeEnd 1999 and 500 bytes on disk this asks for "bytes=1500-1999"; a
    // whole file with 500 bytes on disk asks for "bytes=500-". A fresh whole file sends no Range
    // at all.
    const qint64 position = plan.rangeStart + onDisk;
    if (position > 0 || plan.rangeEnd >= 0) {
      req.setRawHeader("Range",
                       "bytes=" + QByteArray::number(position) + '-' +
                           (plan.rangeEnd >= 0 ? QByteArray::number(plan.rangeEnd) : QByteArray()));
      if (!plan.validator.isEmpty()) req.setRawHeader("If-Range", plan.validator);
    }
    // Under this policy a redirect is followed only after redirectAllowed() is emitted, which
    // gives the handler below its chance to refuse.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::UserVerifiedRedirectPolicy);
    // Redirects are counted as they come (see redirected); the network layer
    // may allow one more so that ours is the limit that speaks.
    req.setMaximumRedirectsAllowed(plan.maxRedirects + 2);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Each request has its own status to wait for, including one sent again after a redirect.
    headersSeen = false;
    reply = nam->get(req);
    reply->setReadBufferSize(plan.rangeEnd >= 0 ? kSegmentReadBuffer : kReadBuffer);
    QObject::connect(reply, &QNetworkReply::redirected, q, [this](const QUrl& to) {
      if (!VDAddress::isFetchable(to)) {
        fail({OVDownloadError::kErrUnsupportedAddress,
              QStringLiteral("The server sent the download to an address that is not http or https "
                             "(%1); it was "
                             "not followed.")
                  .arg(to.scheme())});
        return;
      }
      // With a limit of 10 the eleventh redirect fails.
      if (++redirects > plan.maxRedirects) {
        fail(tooManyRedirects());
        return;
      }
      sinceData.restart();
      // The network layer would carry this request's Cookie header to the new
      // address; where other cookies belong there, it is asked for anew.
      if (plan.cookies.headerFor(to) != plan.cookies.headerFor(current)) {
        dropReply();
        current = to;
        send();
        return;
      }
      current = to;
      emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, q, [this] { headers(); });
    QObject::connect(reply, &QNetworkReply::readyRead, q, [this] { data(); });
    QObject::connect(reply, &QNetworkReply::finished, q, [this] { finished(); });
    sinceData.restart();
  }

  // Gives up the bytes on disk and asks again, once. For a whole file the new request starts at 0
  // and so has no Range, which a server can answer with a plain 200.
  void restartFromZero() {
    dropReply();
    if (restarted) {
      fail({OVDownloadError::kErrHttp,
            QStringLiteral(
                "The server does not continue the download where it stopped: retry later.")});
      return;
    }
    restarted = true;
    ranged = false;
    if (!truncateTo(0)) return;
    total = -1;
    request();
  }

  // The answer's status line and headers; false when the transfer ended.
  bool headers() {
    // True means only that the transfer goes on; the final status may still be to come. Callers
    // must look at headersSeen to know whether the body can be used.
    if (headersSeen || over || !reply) return !over;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) return true;
    const int status = statusValue.toInt();
    // A redirect being followed, or an interim answer: the real one follows.
    if ((status >= 300 && status < 400 && status != 304) || status < 200) return true;
    headersSeen = true;
    httpStatus = status;
    // An absent length becomes -1, the same mark for "unknown" that total uses.
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                              ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                              : -1;
    // "bytes 500-999/2000" gives 500, 999 and 2000; a "*" in the last place means that the server
    // does not know the size.
    static const QRegularExpression rangeRe(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)"));
    static const QRegularExpression unsatisfiedRe(QStringLiteral("^bytes\\s+\\*/(\\d+)"));
    const QString contentRange = QString::fromLatin1(reply->rawHeader("Content-Range")).trimmed();
    // A strong ETag names this very file; a weak one does not, so the date
    // stands in for it.
    const QByteArray etag = reply->rawHeader("ETag").trimmed();
    validator = !etag.isEmpty() && !etag.startsWith("W/")
                    ? etag
                    : reply->rawHeader("Last-Modified").trimmed();
    if (status == 200) {
      // A piece asked for and the whole file answered: either the server
      // sends whole files only, or (If-Range) the file is no longer the one
      // the other pieces came from. Either way no piece may be kept, the
      // first one included.
      if (limit() >= 0) {
        refuseSegment(!plan.validator.isEmpty() && validator != plan.validator
                          ? QStringLiteral("The file changed on the server.")
                          : QStringLiteral("The server sends the file whole only."));
        return false;
      }
      // A 200 starts at the first byte, so the bytes on disk must go or the beginning would be in
      // the file twice.
      if (onDisk > 0 && !truncateTo(0)) return false;
      ranged = false;
      total = length;
      return true;
    }
    if (status == 206) {
      const QRegularExpressionMatch m = rangeRe.match(contentRange);
      // Without a readable Content-Range the place of these bytes is unknown, so they cannot be
      // joined to the part.
      if (!m.hasMatch()) {
        restartFromZero();
        return false;
      }
      const qint64 first = m.captured(1).toLongLong();
      const qint64 last = m.captured(2).toLongLong();
      const qint64 whole = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
      if (whole >= 0 && plan.expectedTotal > 0 && whole != plan.expectedTotal) {
        // Another file than the one the part holds the beginning of.
        if (limit() >= 0) {
          refuseSegment(QStringLiteral("The file changed on the server."));
          return false;
        }
        restartFromZero();
        return false;
      }
      // The answer must begin inside the segment and no later than the end of the part. With 500
      // bytes on disk and rangeStart 0, a start at 600 would leave a hole.
      if (first > plan.rangeStart + onDisk || first < plan.rangeStart) {
        restartFromZero();
        return false;
      }
      // An earlier start overlaps: with 500 bytes on disk and a start at 400 the file is cut to
      // 400 and continues from there.
      if (first < plan.rangeStart + onDisk && !truncateTo(first - plan.rangeStart)) return false;
      ranged = true;
      total = whole >= 0 ? whole : (last >= first ? last + 1 : -1);
      return true;
    }
    if (status == 416 && plan.rangeStart + onDisk > 0) {
      const QRegularExpressionMatch m = unsatisfiedRe.match(contentRange);
      if (m.hasMatch() && m.captured(1).toLongLong() == plan.rangeStart + onDisk) {
        // The part was already whole.
        total = onDisk;
        VDTransferReport r = report(VDTransferReport::Done);
        end(r);
        return false;
      }
      restartFromZero();
      return false;
    }
    const QString reason =
        QString::fromLatin1(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray())
            .trimmed();
    // Statuses below 400 also come here, such as 204 or 304; they are successes in HTTP but bring
    // no media.
    fail({OVDownloadError::kErrHttp,
          status >= 400
              ? httpMessage(status, reason)
              : QStringLiteral(
                    "The server gave an answer (%1 %2) that holds no media: the media cannot be "
                    "downloaded from this address.")
                    .arg(status)
                    .arg(reason)});
    return false;
  }

  void data() {
    if (over || !reply) return;
    if (!headersSeen && !headers()) return;
    // The status may still be that of a redirect, whose body must not get into the file.
    if (!headersSeen) return;
    sinceData.restart();
    for (;;) {
      // A full buffer is written out at the end of each round, so there is always room here and a
      // result of 0 means that no data is waiting.
      const qint64 n = reply->read(buffer.data() + fill, qint64(buffer.size() - fill));
      if (n <= 0) break;
      fill += size_t(n);
      // With a limit of 1000, 900 bytes on disk and 150 in the buffer, 50 are cut off and the
      // remaining 100 are written by end().
      if (limit() >= 0 && onDisk + qint64(fill) >= limit()) {
        // The segment is whole; what the server sends beyond it is not ours.
        fill -= size_t(onDisk + qint64(fill) - limit());
        end(report(VDTransferReport::Done));
        return;
      }
      // Exactly maxBytes is still accepted; a negative value means no limit.
      if (plan.maxBytes >= 0 && onDisk + qint64(fill) > plan.maxBytes) {
        fail({OVDownloadError::kErrWrite,
              QStringLiteral("The server sent more than the %1 bytes expected of this file.")
                  .arg(plan.maxBytes)});
        return;
      }
      if (fill == buffer.size()) {
        OVDownloadError e;
        if (!flush(&e)) {
          fail(e);
          return;
        }
      }
    }
    if (sinceReport.elapsed() >= kReportMs) {
      sinceReport.restart();
      if (sink) sink(report(VDTransferReport::Progress));
    }
  }

  OVDownloadError tooManyRedirects() const {
    return {OVDownloadError::kErrNetwork,
            QStringLiteral("The server sent more than %1 redirects (a redirect loop): the media "
                           "cannot be downloaded from this address.")
                .arg(plan.maxRedirects)};
  }

  // Judges how the reply ended. An end without a network error is not enough for Done: the byte
  // count must fit as well.
  void finished() {
    if (over || !reply) return;
    // Bytes may still be waiting in the reply when it finishes. Reading them can end the transfer
    // or drop the reply, hence the second test.
    data();
    if (over || !reply) return;
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) {
      if (!headersSeen && !headers()) return;
      if (!headersSeen) {
        // The answer ended without a status that carries the media: a
        // redirect that was not followed, or an interim answer only.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fail(redirects > 0
                 ? tooManyRedirects()
                 : OVDownloadError{OVDownloadError::kErrHttp,
                                   QStringLiteral("The server gave an answer (%1) that holds no "
                                                  "media: the media cannot be downloaded from "
                                                  "this address.")
                                       .arg(status)});
        return;
      }
      OVDownloadError e;
      // Written out before the comparison, since onDisk does not include the buffer.
      if (!flush(&e)) {
        fail(e);
        return;
      }
      // A segment is measured by its own length, because total is the size of the whole file.
      const qint64 expected = limit() >= 0 ? limit() : total;
      if (expected >= 0 && onDisk != expected) {
        fail({OVDownloadError::kErrNetwork,
              QStringLiteral("The server sent %1 bytes of the %2 it announced: resume to fetch the "
                             "rest; the part already downloaded is kept.")
                  .arg(onDisk)
                  .arg(expected)});
        return;
      }
      // The server announced no size, so what arrived is taken as the whole.
      if (total < 0) total = onDisk;
      end(report(VDTransferReport::Done));
      return;
    }
    if (!headersSeen) headers();  // an error status says more than the network error
    if (over) return;
    const QString what = reply->errorString();
    // Brings onDisk up to date for the messages below that quote it.
    flush(nullptr);
    switch (error) {
      case QNetworkReply::TooManyRedirectsError:
        fail(tooManyRedirects());
        return;
      case QNetworkReply::InsecureRedirectError:
      case QNetworkReply::ProtocolUnknownError:
      case QNetworkReply::ProtocolInvalidOperationError:
        fail({OVDownloadError::kErrUnsupportedAddress,
              QStringLiteral("The server sent the download to an address that is not http or https "
                             "(%1); it was not followed.")
                  .arg(what)});
        return;
      case QNetworkReply::ConnectionRefusedError:
        fail({OVDownloadError::kErrNetwork,
              QStringLiteral(
                  "The server refused the connection: check the connection, then retry.")});
        return;
      case QNetworkReply::HostNotFoundError:
        fail({OVDownloadError::kErrNetwork,
              QStringLiteral("The server %1 could not be found: check the connection, then retry.")
                  .arg(plan.url.host())});
        return;
      case QNetworkReply::SslHandshakeFailedError:
        fail({OVDownloadError::kErrNetwork,
              QStringLiteral("The secure connection to the server failed (%1): retry later.")
                  .arg(what)});
        return;
      // The connection worked and then broke, so the text tells how far it got and suggests
      // resuming.
      case QNetworkReply::RemoteHostClosedError:
      case QNetworkReply::TemporaryNetworkFailureError:
      case QNetworkReply::NetworkSessionFailedError:
      case QNetworkReply::UnknownNetworkError:
      case QNetworkReply::ProxyConnectionClosedError:
        fail(
            {OVDownloadError::kErrNetwork,
             QStringLiteral("The connection was cut after %1 of %2 bytes (%3): resume to continue; "
                            "the part already downloaded is kept.")
                 .arg(onDisk)
                 .arg(sizeText(total), what)});
        return;
      default:
        fail({OVDownloadError::kErrNetwork,
              QStringLiteral("The download stopped (%1): retry later; the part already downloaded "
                             "is kept.")
                  .arg(what)});
        return;
    }
  }

  // Runs on the timer, apart from the reply's signals, so it also acts when the network is silent.
  void tick() {
    if (over) return;
    // The clock restarts with each request, redirect and arrival of data, so a server that accepts
    // the request but never answers counts as stalled too.
    if (sinceData.elapsed() >= plan.stallMs) {
      // The seconds are shown with a decimal only where needed: 30000 gives "30" and 1500 gives
      // "1.5".
      flush(nullptr);
      fail({OVDownloadError::kErrNetwork,
            QStringLiteral("The server sent nothing for %1 s: check the connection, then resume; "
                           "the part already "
                           "downloaded is kept.")
                .arg(plan.stallMs / 1000.0, 0, 'f', plan.stallMs % 1000 ? 1 : 0)});
      return;
    }
    // Data that waits in memory reaches the file soon, so that the part on
    // disk follows the progress (and survives a kill).
    if (fill > 0 && sinceFlush.elapsed() >= kFlushMs) {
      OVDownloadError e;
      if (!flush(&e)) fail(e);
    }
  }
};

// Only stores the plan and the sink; no file or connection is opened before start().
VDTransfer::VDTransfer(const VDTransferPlan& plan, Sink sink) : d(std::make_unique<Private>()) {
  d->q = this;
  d->plan = plan;
  d->sink = std::move(sink);
}

// Unlike stop(), this sends no report: the sink is cleared first. Data still in the buffer is
// written, so a later transfer can continue from it.
VDTransfer::~VDTransfer() {
  d->sink = nullptr;
  if (!d->over) {
    d->over = true;
    d->dropReply();
    d->flush(nullptr);
    d->closeFile();
  }
}

void VDTransfer::start(QNetworkAccessManager* nam) {
  d->nam = nam;
  // Needed before the first data arrives, as data() reads into the buffer up to its size.
  d->buffer.resize(kWriteBlock);
  // An elapsed timer has no defined reading until it is started, so all three start before
  // anything can ask them.
  d->sinceReport.start();
  d->sinceFlush.start();
  d->sinceData.start();
  // Tested before the file is opened, so a refused address leaves no empty part file behind.
  if (!VDAddress::isFetchable(d->plan.url)) {
    d->fail({OVDownloadError::kErrUnsupportedAddress,
             QStringLiteral("The media address is not http or https; it was not fetched.")});
    return;
  }
  if (!d->openFile()) return;
  // For rangeStart 1000 and rangeEnd 1999 the limit is 1000 bytes; with that many on disk no
  // request is made.
  if (d->limit() >= 0 && d->onDisk >= d->limit()) {
    // A segment already whole (a longer file is its copy being appended to).
    d->end(d->report(VDTransferReport::Done));
    return;
  }
  // A quarter of the stall time, kept between 50 ms and 1 s: 30000 gives 1000 and 100 gives 50. A
  // stall is thus noticed soon after its time is up.
  d->watch.setInterval(std::clamp(d->plan.stallMs / 4, 50, 1000));
  QObject::connect(&d->watch, &QTimer::timeout, this, [this] { d->tick(); });
  d->watch.start();
  d->request();
}

// The Stopped report reaches the sink before this returns, after the buffered data has been
// written.
void VDTransfer::stop() {
  if (d->over) return;
  d->end(d->report(VDTransferReport::Stopped));
}

bool VDTransfer::isOver() const { return d->over; }
