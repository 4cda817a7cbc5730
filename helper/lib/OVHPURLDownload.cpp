/*
 * Fetches one file by HTTP or HTTPS on a thread of its own, writing to a partial file that is
 * renamed once the body is complete. The owner copies its settings into a worker, and the worker
 * takes the answer's headers, gathers the body in a buffer, flushes it to disk and posts numbered
 * messages back. deliver() receives these on the owner's thread and turns them into delegate
 * calls. The two sides share just the resume data, guarded by a mutex, and an atomic flag that
 * keeps data messages from piling up. Settings must be made before start(), and the worker has to
 * be stopped before the state it points into goes away.
 */
#include "OVHPURLDownload.h"

#include <stdio.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <mutex>

#include "Bundle.h"
#include "IM_Logger.h"
#include "PropertyList.h"

namespace {

// Equals 4294967296 bytes; it also stands in when setMaxBytes() or the Info.plist gives 0 or less.
constexpr qint64 kDefaultMaxBytes = qint64(4) << 30;
// Bytes gathered before one write to the partial file.
constexpr qint64 kWriteChunk = qint64(4) << 20;
// A slow transfer still reaches the partial file this often (milliseconds),
// so that little is lost when the program is killed.
constexpr qint64 kWriteIntervalMs = 250;
// Bytes Qt may hold for the reply before it stops reading the socket.
constexpr qint64 kReadBuffer = qint64(16) << 20;

// What a message to deliver() means. The worker posts all of them, and start() posts KindFail
// itself when it refuses.
enum Kind { KindDestination, KindResponse, KindResume, KindBegin, KindData, KindFinish, KindFail };

// Tests the first address and redirect targets alike. The host is required because an address such
// as "http:/file" has the right scheme but nowhere to connect to.
bool isHttpScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// Whether an answer is of the version the validator names: the same strong
// entity tag, or (a validator that is a date) the same modification date.
// An answer that names no such thing is not known to be that version.
bool isSameVersion(const QNetworkReply* reply, const QString& validator) {
  if (validator.isEmpty()) return false;
  // A strong entity tag begins with a quote and an HTTP date does not, so the first character
  // tells which header to compare. A weak tag in the answer (W/"a") never equals a stored "a".
  const QByteArray header = validator.startsWith(u'"') ? "ETag" : "Last-Modified";
  return QString::fromUtf8(reply->rawHeader(header).trimmed()) == validator;
}

// A file name that may stand in the download folder as it is.
bool isUsableFileName(const QString& name) {
  // The leading dot rules out "." and ".." as well as hidden files.
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  if (name.toUtf8().size() > 255) return false;
  for (const QChar c : name) {
    const ushort u = c.unicode();
    if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || c == u'/' || c == u'\\') return false;
  }
  return true;
}

// Cuts at the last slash of either kind: "a/b\c.dmg" gives "c.dmg". A name that ends in a slash
// gives an empty string, which isUsableFileName() then turns down.
QString baseName(QString name) {
  const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  if (slash >= 0) name = name.mid(slash + 1);
  return name;
}

// The file name of a Content-Disposition value: filename* (RFC 5987,
// UTF-8 or ISO-8859-1) before filename; null when none.
QString dispositionFileName(const QByteArray& header) {
  QString plain, extended;
  const QList<QByteArray> parts = header.split(';');
  for (const QByteArray& raw : parts) {
    const QByteArray part = raw.trimmed();
    const qsizetype eq = part.indexOf('=');
    // Skips parts without a key, such as the leading "attachment".
    if (eq <= 0) continue;
    const QByteArray key = part.left(eq).trimmed().toLower();
    QByteArray value = part.mid(eq + 1).trimmed();
    if (key == "filename*") {
      // The form is charset'language'encoded: in UTF-8'en'a%20b.dmg the quotes are at 5 and 8, so
      // the bytes from 9 on decode to "a b.dmg". With fewer than two quotes the part is ignored.
      const qsizetype q1 = value.indexOf('\'');
      const qsizetype q2 = q1 >= 0 ? value.indexOf('\'', q1 + 1) : -1;
      if (q2 < 0) continue;
      const QByteArray charset = value.left(q1).toLower();
      const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(q2 + 1));
      if (charset == "utf-8")
        extended = QString::fromUtf8(bytes);
      else if (charset == "iso-8859-1")
        extended = QString::fromLatin1(bytes);
    } else if (key == "filename") {
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
        value.replace("\\\"", "\"").replace("\\\\", "\\");
      }
      plain = QString::fromUtf8(value);
    }
  }
  // An extended name in a charset other than the two above leaves extended null, so the plain name
  // is used.
  return !extended.isNull() ? extended : plain;
}

}  // namespace

// ---- the transfer, on its own thread ---------------------------------------

struct OVHPURLDownloadWorker : QObject {
  // Set before the thread starts; read-only afterwards.
  OVHPURLDownload* owner = nullptr;
  // Points to the owner's flag. True while a KindData message waits to be delivered; the worker
  // sets it and deliver() clears it.
  std::atomic<bool>* dataPending = nullptr;
  QUrl url;
  QString urlText;  // as given: the resume data names the task's own address
  // May be empty at first; takeHeaders() then decides it from the answer.
  QString destination;
  QString folder;
  QStringList reserved;
  bool resuming = false;
  OVHPURLDownload::ResumeInfo resumeInfo;
  qint64 maxBytes = kDefaultMaxBytes;
  int stallMs = 0;
  bool deletesOnFailure = true;

  // Handed back to the main thread under the lock.
  std::mutex* lock = nullptr;
  // Points to the owner's resume data, so it is written only with the lock held.
  QByteArray* resumeOut = nullptr;

  QNetworkAccessManager* nam = nullptr;
  // The current reply. It is null after end(), so code that calls fail() must return without
  // touching it again.
  QNetworkReply* reply = nullptr;
  QFile file;
  QByteArray buffer;
  // Whether the current request carried a Range; a 206 answer to a request without one is refused.
  bool rangeAsked = false;
  bool restarted = false;
  bool headersDone = false;
  // Set once the transfer is over. Later signals, fail() and abortAndClose() return at once when
  // it is set, so a transfer reports one outcome at most.
  bool ended = false;
  // Set before the reply is aborted, so that failFromReply() can tell this abort from a timeout.
  bool badRedirect = false;
  qint64 offset = 0;         // bytes in the partial file before this body
  qint64 body = 0;           // bytes of this body taken so far
  qint64 bodyExpected = -1;  // length of this body, when announced
  qint64 total = -1;         // length of the whole file, when announced
  // Bytes taken but not yet told to the owner.
  qint64 unreported = 0;
  QString validator;
  QElapsedTimer sinceWrite;

  QString partPath() const { return destination + QStringLiteral(".part"); }

  // Queues a call to deliver() on the owner's thread. The arguments are captured by value, since
  // the worker goes on changing its own state, and Qt drops the call if the owner is destroyed
  // first.
  void post(int kind, qint64 number = 0, const QString& text = QString(),
            const QByteArray& bytes = QByteArray(), int code = 0) {
    OVHPURLDownload* to = owner;
    QMetaObject::invokeMethod(
        to, [to, kind, number, text, bytes, code] { to->deliver(kind, number, text, bytes, code); },
        Qt::QueuedConnection);
  }

  void begin() {
    // Created here and not in a constructor because begin() runs on the transfer's thread, and a
    // network manager must be used on the thread it lives in.
    nam = new QNetworkAccessManager(this);
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, which
    // sendRequest() does after checking the target.
    nam->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    if (resuming) {
      offset = resumeInfo.offset;
      validator = resumeInfo.validator;
    }
    sendRequest(resuming);
  }

  void sendRequest(bool withRange) {
    QNetworkRequest request(url);
    // With this header set by hand, Qt does not ask for compression or unpack the body, so the
    // byte counts match Content-Length and the offsets in the partial file.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(10);
    if (stallMs > 0) request.setTransferTimeout(stallMs);
    // An offset of 0 has nothing to go on from and is sent as a plain request, even for a resumed
    // download.
    rangeAsked = withRange && offset > 0;
    if (rangeAsked) {
      // Byte positions count from 0, so with 1000 bytes on disk "bytes=1000-" asks for exactly
      // what follows them.
      request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
      // Asks for the whole file with status 200 if it has changed since the partial file was
      // begun.
      request.setRawHeader("If-Range", validator.toUtf8());
    } else {
      offset = 0;
    }
    // Reset here because restart() sends a second request through the same worker.
    headersDone = false;
    body = 0;
    reply = nam->get(request);
    reply->setReadBufferSize(kReadBuffer);
    QObject::connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
      if (isHttpScheme(to)) {
        emit reply->redirectAllowed();
      } else {
        // Must come before abort(), which can emit finished() before it returns.
        badRedirect = true;
        reply->abort();
      }
    });
    // Each handler remembers its own reply and compares it with the current one, so signals from a
    // reply that restart() dropped are ignored.
    QNetworkReply* r = reply;
    QObject::connect(r, &QNetworkReply::readyRead, this, [this, r] {
      if (r == reply) readBody();
    });
    QObject::connect(r, &QNetworkReply::finished, this, [this, r] {
      if (r == reply) finished();
    });
  }

  // False when the answer ended the transfer (failed or restarted).
  bool takeHeaders() {
    // The checks below run until one answer has been accepted; later calls for the same reply
    // return here.
    if (headersDone) return true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) return false;  // a redirect being followed
    // The second request carries no range, so a 416 answer to it is an ordinary bad status and
    // cannot cause a loop.
    if (status == 416 && rangeAsked && !restarted) {
      // The partial file does not fit the file any more: start again.
      restart();
      return false;
    }
    if (status != 200 && status != 206) {
      fail(OVHPURLDownload::BadServerResponse,
           QStringLiteral("the server answered with status %1").arg(status), true);
      return false;
    }
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    bodyExpected = known && length >= 0 ? length : -1;
    if (status == 206) {
      // bytes first-last/total, beginning where the partial file ends.
      const QByteArray range = reply->rawHeader("Content-Range").trimmed();
      qint64 first = -1, last = -1, whole = -1;
      bool okRange = false;
      if (range.startsWith("bytes ")) {
        // For "bytes 1000-4999/5000" the text after the unit has its dash at 4 and its slash at 9,
        // giving first 1000, last 4999 and whole 5000. A "*" as the total leaves whole at -1, for
        // unknown.
        const QByteArray bytes = range.mid(6);
        const qsizetype dash = bytes.indexOf('-'), slash = bytes.indexOf('/');
        if (dash > 0 && slash > dash) {
          bool a = false, b = false, c = true;
          first = bytes.left(dash).toLongLong(&a);
          last = bytes.mid(dash + 1, slash - dash - 1).toLongLong(&b);
          const QByteArray t = bytes.mid(slash + 1);
          whole = t == "*" ? -1 : t.toLongLong(&c);
          okRange = a && b && c && last >= first;
        }
      }
      // The range must start right where the partial file ends, agree with Content-Length (4999 -
      // 1000 + 1 = 4000) and lie inside the whole. Otherwise the joined file would have a gap or
      // an overlap.
      if (!rangeAsked || !okRange || first != offset ||
          (bodyExpected >= 0 && bodyExpected != last - first + 1) ||
          (whole >= 0 && last >= whole)) {
        fail(OVHPURLDownload::BadServerResponse,
             QStringLiteral("the server answered the range with \"%1\"")
                 .arg(QString::fromLatin1(range)),
             true);
        return false;
      }
      // The rest of another version (a server or a cache that honours the
      // range but not If-Range) would make a file of two: start again.
      if (!isSameVersion(reply, validator)) {
        IM_Logger::share().info(
            QStringLiteral("the rest of %1 is of another version than its partial file; "
                           "starting again")
                .arg(urlText));
        restart();
        return false;
      }
      bodyExpected = last - first + 1;
      total = whole >= 0 ? whole : -1;
    } else {
      // The whole file: a range that was asked for was not honoured (or the
      // file changed), so it starts from byte 0.
      offset = 0;
      total = bodyExpected;
      validator = QString::fromUtf8(reply->rawHeader("ETag").trimmed());
      // A weak or unquoted tag cannot vouch for identical bytes, so the date is used instead. With
      // neither, the validator stays empty and resumeData() gives nothing.
      if (validator.startsWith(QLatin1String("W/")) || !validator.startsWith(u'"'))
        validator.clear();
      if (validator.isEmpty())
        validator = QString::fromUtf8(reply->rawHeader("Last-Modified").trimmed());
    }
    // An unknown length (-1) counts as 0 here; readBody() then enforces the limit as the bytes
    // come in.
    if ((total >= 0 && total > maxBytes) || offset + std::max<qint64>(bodyExpected, 0) > maxBytes) {
      fail(OVHPURLDownload::DataLengthExceedsMaximum,
           QStringLiteral("the file is larger than %1 bytes").arg(maxBytes), false);
      return false;
    }
    if (destination.isEmpty()) {
      const QString name =
          OVHPURLDownload::suggestedFileName(reply->rawHeader("Content-Disposition"), url);
      destination = OVHPURLDownload::unreservedPath(folder, name, reserved);
      post(KindDestination, 0, destination);
    }
    // Resumed: append to the partial file (cut to the offset); else a new one.
    file.setFileName(partPath());
    bool opened;
    if (status == 206) {
      // The size is checked before resize(), which would fill a shorter file up with zeros. A
      // longer file is cut: 1200 bytes with offset 1000 lose the last 200, as resume data handed
      // out at the begin may be older than the file. Unbuffered writing lets resumeData() see the
      // true size on disk.
      opened = file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) && file.size() >= offset &&
               file.resize(offset) && file.seek(offset);
    } else {
      opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    }
    if (!opened) {
      // Taken before close(), which can clear it.
      const QString why = file.errorString();
      file.close();
      fail(OVHPURLDownload::CannotCreateFile,
           QStringLiteral("cannot write %1: %2").arg(partPath(), why), true);
      return false;
    }
    headersDone = true;
    // The buffer can hold almost one chunk when the next read adds up to another, so two chunks
    // avoid growing it during the transfer.
    buffer.reserve(2 * kWriteChunk);
    sinceWrite.start();
    if (status == 206) {
      post(KindResponse, total);
      post(KindResume, offset);
    } else {
      post(KindResponse, total);
    }
    // The file is open by now and holds just the bytes before this body, so the resume data names
    // that size.
    post(KindBegin, 0, destination, resumeData());
    return true;
  }

  void restart() {
    restarted = true;
    QNetworkReply* old = reply;
    // Cleared before abort() so that the old reply's finished signal no longer counts as the
    // current one. The old reply is deleted later because this may run inside one of its signals.
    reply = nullptr;
    old->abort();
    old->deleteLater();
    offset = 0;
    sendRequest(false);
  }

  // Drains what Qt holds into the buffer in steps of at most one chunk. It runs on readyRead and
  // once more from finished(), and may end the transfer, so callers check ended afterwards.
  void readBody() {
    if (ended || !takeHeaders()) return;
    for (;;) {
      const qint64 available = reply->bytesAvailable();
      if (available <= 0) break;
      const qint64 at = buffer.size();
      const qint64 want = std::min<qint64>(available, kWriteChunk);
      buffer.resize(at + want);
      const qint64 n = reply->read(buffer.data() + at, want);
      // Trims the buffer to what was really read; a read error gives -1 and leaves it as it was.
      buffer.resize(at + std::max<qint64>(n, 0));
      if (n <= 0) break;
      body += n;
      unreported += n;
      // Checked before the flush, and the partial file is not kept: a body that breaks its
      // announced length or the limit is no base for a resume.
      if ((bodyExpected >= 0 && body > bodyExpected) || offset + body > maxBytes) {
        const bool overLength = bodyExpected >= 0 && body > bodyExpected;
        fail(overLength ? OVHPURLDownload::BadServerResponse
                        : OVHPURLDownload::DataLengthExceedsMaximum,
             overLength ? QStringLiteral("the body is longer than announced")
                        : QStringLiteral("the file is larger than %1 bytes").arg(maxBytes),
             false);
        return;
      }
      if ((buffer.size() >= kWriteChunk || sinceWrite.hasExpired(kWriteIntervalMs)) && !flush())
        return;
    }
    // While a message is still waiting, the bytes just add up. If 64 KiB was posted and two more
    // reads of 64 KiB come before delivery, the next message carries those 128 KiB plus whatever
    // has come since. This keeps a busy main thread from being flooded.
    if (unreported > 0 && !dataPending->exchange(true)) {
      post(KindData, unreported);
      unreported = 0;
    }
  }

  bool flush() {
    // Restarted even for an empty buffer, so the interval counts from the last attempt to write.
    sinceWrite.start();
    if (buffer.isEmpty()) return true;
    if (file.write(buffer) != buffer.size()) {
      fail(OVHPURLDownload::CannotWriteToFile,
           QStringLiteral("cannot write %1: %2").arg(partPath(), file.errorString()), true);
      return false;
    }
    buffer.resize(0);  // keeps its memory for the next chunk
    return true;
  }

  void finished() {
    if (ended) return;
    if (!headersDone) {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // Status 0 means that no HTTP answer came, so the error of the reply itself tells the
      // reason.
      if (status == 0 || badRedirect) {
        failFromReply(reply->error());
        return;
      }
      // Qt ended the request on a redirect it would not follow. Location may be relative, so it is
      // resolved against the reply's address before its scheme is judged.
      if (status >= 300 && status < 400) {
        const QUrl target(QString::fromUtf8(reply->rawHeader("Location").trimmed()));
        if (target.isValid() && !isHttpScheme(reply->url().resolved(target))) {
          fail(OVHPURLDownload::UnsupportedURL,
               QStringLiteral("a redirect to a place other than http or https"), true);
          return;
        }
        fail(OVHPURLDownload::BadServerResponse,
             QStringLiteral("a redirect (status %1) that could not be followed").arg(status), true);
        return;
      }
      // A body of 0 bytes may never signal readyRead, so the headers are taken here. False means
      // that the transfer failed or that a new request is on its way.
      if (!takeHeaders()) return;
    }
    readBody();  // what arrived before a cut stays in the partial file
    if (ended) return;
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
      failFromReply(error);
      return;
    }
    if (!flush()) return;
    const qint64 have = offset + body;
    // A short body keeps its bytes for a resume: with offset 1000 and 3000 of 4000 bytes received,
    // the partial file holds 4000 and the next range starts there, unless failures delete the
    // file.
    if (bodyExpected >= 0 && body != bodyExpected) {
      fail(OVHPURLDownload::NetworkConnectionLost,
           QStringLiteral("the body ended after %1 of %2 bytes").arg(body).arg(bodyExpected), true);
      return;
    }
    // A resumed transfer has an offset above 0, so this concerns whole files only.
    if (have == 0) {
      fail(OVHPURLDownload::ZeroByteResource, QStringLiteral("the file is empty"), false);
      return;
    }
    file.close();
    // Both names are in the same folder, so this is a rename within one file system that replaces
    // an existing destination in one step.
    if (::rename(QFile::encodeName(partPath()).constData(),
                 QFile::encodeName(destination).constData()) != 0) {
      fail(OVHPURLDownload::CannotWriteToFile,
           QStringLiteral("cannot move the download to %1").arg(destination), true);
      return;
    }
    // Sent whether or not a message is waiting, so the reported lengths add up to the whole body
    // before the finish.
    if (unreported > 0) {
      post(KindData, unreported);
      unreported = 0;
    }
    end();
    post(KindFinish);
  }

  void failFromReply(QNetworkReply::NetworkError error) {
    int code = OVHPURLDownload::NetworkConnectionLost;
    switch (error) {
      case QNetworkReply::ConnectionRefusedError:
        code = OVHPURLDownload::CannotConnectToHost;
        break;
      case QNetworkReply::HostNotFoundError:
        code = -1003;
        break;
      // Qt reports its transfer timeout as a cancelled operation. The worker's other aborts never
      // get here, except the one for a bad redirect, which is sorted out below.
      case QNetworkReply::TimeoutError:
      case QNetworkReply::OperationCanceledError:
        code = OVHPURLDownload::TimedOut;
        break;
      case QNetworkReply::TooManyRedirectsError:
        code = -1007;
        break;
      case QNetworkReply::SslHandshakeFailedError:
        code = -1200;
        break;
      case QNetworkReply::ProtocolUnknownError:
      case QNetworkReply::InsecureRedirectError:
        code = OVHPURLDownload::UnsupportedURL;
        break;
      default:
        break;
    }
    QString text = reply->errorString();
    if (badRedirect) {
      code = OVHPURLDownload::UnsupportedURL;
      text = QStringLiteral("a redirect to a place other than http or https");
    }
    fail(code, text, true);
  }

  // The resume data for the partial file as it is on disk now.
  QByteArray resumeData() const {
    if (validator.isEmpty() || destination.isEmpty()) return QByteArray();
    const QFileInfo part(partPath());
    if (!part.exists()) return QByteArray();
    // The offset is the size on disk and not offset + body, so bytes still in the buffer are not
    // promised; callers flush first when that matters.
    return OVHPURLDownload::makeResumeData({urlText, validator, part.size()});
  }

  void end() {
    ended = true;
    // Both may be inside a signal of the reply: deleted by the event loop
    // (at the latest when the thread ends).
    if (reply) {
      QNetworkReply* r = reply;
      reply = nullptr;
      // Disconnected before abort(), so that its finished signal does not come back into this
      // worker.
      r->disconnect(this);
      r->abort();
      r->deleteLater();
    }
    if (nam) nam->deleteLater();
    nam = nullptr;
    buffer.clear();
    buffer.squeeze();
  }

  // Ends the transfer with an error. keepPartial says whether the bytes so far could be continued;
  // the file survives only if deletesOnFailure is also false, and is removed otherwise.
  void fail(int code, const QString& text, bool keepPartial) {
    if (ended) return;
    if (keepPartial && file.isOpen()) flush();
    file.close();
    end();
    QByteArray data;
    if (keepPartial && !deletesOnFailure) {
      data = resumeData();
    } else if (!destination.isEmpty()) {
      QFile::remove(partPath());
    }
    {
      // Stored before KindFail is posted, so a delegate that calls resumeData() from its failure
      // callback finds it.
      std::lock_guard<std::mutex> l(*lock);
      *resumeOut = data;
    }
    if (unreported > 0) {
      post(KindData, unreported);
      unreported = 0;
    }
    post(KindFail, 0, text, QByteArray(), code);
  }

  // From the main thread (blocking): stop now, close the partial file.
  void abortAndClose() {
    // After a failure the resume data stored by fail() stays as it is.
    if (ended) return;
    if (file.isOpen()) flush();
    file.close();
    // Taken after the flush and close. deletesOnFailure is not consulted: a cancel keeps the
    // partial file.
    const QByteArray data = resumeData();
    end();
    std::lock_guard<std::mutex> l(*lock);
    *resumeOut = data;
  }
};

// ---- the download, on the main thread --------------------------------------

struct OVHPURLDownload::Impl {
  // Not owned and may be null; deliver() checks it before each call.
  OVHPURLDownloadDelegate* delegate = nullptr;
  bool valid = false;
  QString url;
  QString destination;
  QString folder;
  QStringList reserved;
  bool resuming = false;
  ResumeInfo resumeInfo;
  bool deletesOnFailure = true;
  qint64 maxBytes = kDefaultMaxBytes;
  int stallSeconds = 0;

  // Set from start() until cancel(), also after a finish or failure, when the thread merely idles
  // in its event loop.
  QThread* thread = nullptr;
  OVHPURLDownloadWorker* worker = nullptr;
  std::atomic<bool> dataPending{false};
  mutable std::mutex lock;
  // Written by the worker's thread, so it is read and cleared under the lock.
  QByteArray resumeData;
  bool running = false;
  bool stopped = false;  // cancelled: nothing more is reported
  QByteArray beganResumeData;
};

QByteArray OVHPURLDownload::makeResumeData(const ResumeInfo& info) {
  const QVariantMap map{{QStringLiteral("URL"), info.url},
                        {QStringLiteral("Validator"), info.validator},
                        {QStringLiteral("Offset"), info.offset}};
  return platform::PropertyList::toData(map, platform::PropertyList::Format::Xml);
}

std::optional<OVHPURLDownload::ResumeInfo> OVHPURLDownload::parseResumeData(
    const QByteArray& data) {
  if (data.isEmpty()) return std::nullopt;
  platform::PropertyList::Format format;
  const auto value = platform::PropertyList::fromData(data, &format);
  // Accepts only the XML form that makeResumeData() writes.
  if (!value || format != platform::PropertyList::Format::Xml) return std::nullopt;
  const QVariantMap map = value->toMap();
  const QVariant url = map.value(QStringLiteral("URL"));
  const QVariant validator = map.value(QStringLiteral("Validator"));
  const QVariant offset = map.value(QStringLiteral("Offset"));
  // The types must match exactly: an offset stored as text is refused, not converted.
  if (url.typeId() != QMetaType::QString || validator.typeId() != QMetaType::QString ||
      offset.typeId() != QMetaType::LongLong)
    return std::nullopt;
  ResumeInfo info{url.toString(), validator.toString(), offset.toLongLong()};
  if (info.url.isEmpty() || info.validator.isEmpty() || info.offset < 0) return std::nullopt;
  return info;
}

QString OVHPURLDownload::suggestedFileName(const QByteArray& contentDisposition, const QUrl& url) {
  const QString suggested = baseName(dispositionFileName(contentDisposition));
  if (isUsableFileName(suggested)) return suggested;
  // Cut once more because a decoded component can hold a backslash that was written as %5C.
  const QString last = baseName(url.fileName(QUrl::FullyDecoded));
  if (isUsableFileName(last)) return last;
  return QStringLiteral("download");
}

QString OVHPURLDownload::unreservedPath(const QString& folder, const QString& name,
                                        const QStringList& reserved) {
  // A download is its file and its partial file: neither may be another's.
  QStringList taken;
  // Each reserved path takes two names: "/d/a.dmg" also blocks "/d/a.dmg.part". Only this list is
  // consulted, not what is on disk, so an existing file of that name can be replaced.
  for (const QString& path : reserved)
    taken << QDir::cleanPath(path) << QDir::cleanPath(path) + QStringLiteral(".part");
  const auto free = [&](const QString& path) {
    const QString clean = QDir::cleanPath(path);
    return !taken.contains(clean) && !taken.contains(clean + QStringLiteral(".part"));
  };
  const QString plain = folder + u'/' + name;
  if (free(plain)) return plain;
  // The number goes before the ending, which the unpacker goes by
  // ("update-2.dmg", "update-2.tar.gz").
  qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) {
    const qsizetype tar = name.lastIndexOf(QLatin1String(".tar."), -1, Qt::CaseInsensitive);
    // For "update.tar.gz" the last dot is at 10 and ".tar." at 6; 6 + 4 = 10, so the number goes
    // in at 6.
    if (tar > 0 && tar + 4 == dot) dot = tar;
  } else {
    dot = name.size();
  }
  const QString ending = name.mid(dot);
  for (int n = 2;; ++n) {
    const QString number = QStringLiteral("-%1").arg(n);
    // Taken afresh for each number, as going from "-9" to "-10" may leave room for a shorter stem.
    QString stem = name.left(dot);
    // Within the longest name a folder takes.
    while (!stem.isEmpty() && (stem + number + ending).toUtf8().size() > 255) stem.chop(1);
    const QString path = folder + u'/' + stem + number + ending;
    if (free(path)) return path;
  }
}

// Falls back when the key is missing, not a number or not positive. A download does not read this
// by itself; the value has to be passed to setMaxBytes().
qint64 OVHPURLDownload::defaultMaxBytes() {
  bool ok = false;
  const qint64 value = platform::Bundle::main()
                           .objectForInfoDictionaryKey(QStringLiteral("Download Max Bytes"))
                           .toLongLong(&ok);
  return ok && value > 0 ? value : kDefaultMaxBytes;
}

OVHPURLDownload::OVHPURLDownload(const QString& url, const QString& destination,
                                 OVHPURLDownloadDelegate* delegate)
    : d(std::make_unique<Impl>()) {
  d->delegate = delegate;
  d->url = url;
  d->destination = destination;
  // The address is not examined here; start() does that and reports a bad one.
  d->valid = true;
}

OVHPURLDownload::OVHPURLDownload(const QByteArray& resumeData, const QString& destination,
                                 OVHPURLDownloadDelegate* delegate)
    : d(std::make_unique<Impl>()) {
  d->delegate = delegate;
  d->destination = destination;
  const auto info = parseResumeData(resumeData);
  // The destination is required because the resume data does not name the file, and the partial
  // file is found through it.
  if (info && !destination.isEmpty()) {
    d->resuming = true;
    d->resumeInfo = *info;
    d->url = info->url;
    d->valid = true;
  }
}

// The worker holds pointers into d, so its thread must be stopped before d is destroyed.
OVHPURLDownload::~OVHPURLDownload() { cancel(); }

bool OVHPURLDownload::isValid() const { return d->valid; }
void OVHPURLDownload::setSuggestedFolder(const QString& folder) { d->folder = folder; }
void OVHPURLDownload::setReservedPaths(const QStringList& paths) { d->reserved = paths; }
void OVHPURLDownload::setDeletesFileUponFailure(bool deletes) { d->deletesOnFailure = deletes; }
void OVHPURLDownload::setMaxBytes(qint64 bytes) {
  d->maxBytes = bytes > 0 ? bytes : kDefaultMaxBytes;
}
void OVHPURLDownload::setStallTimeout(int seconds) { d->stallSeconds = std::max(0, seconds); }
QString OVHPURLDownload::destination() const { return d->destination; }
QString OVHPURLDownload::partialPath() const {
  return d->destination.isEmpty() ? QString() : d->destination + QStringLiteral(".part");
}
bool OVHPURLDownload::isRunning() const { return d->running; }
QByteArray OVHPURLDownload::beganResumeData() const { return d->beganResumeData; }

QByteArray OVHPURLDownload::resumeData() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->resumeData;
}

bool OVHPURLDownload::start() {
  // A download starts once: the thread remains after a finish or failure, and a second call
  // returns false without reporting a failure.
  if (d->running || d->thread) return false;
  const QUrl url(d->url);
  // The failure is queued so that the delegate is not called from inside start().
  auto refuse = [this](int code, const QString& text) {
    QPointer<OVHPURLDownload> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, code, text] {
          if (self) self->deliver(KindFail, 0, text, QByteArray(), code);
        },
        Qt::QueuedConnection);
    return false;
  };
  if (!d->valid || !url.isValid()) return refuse(BadURL, QStringLiteral("not a usable address"));
  if (!isHttpScheme(url))
    return refuse(UnsupportedURL, QStringLiteral("only http and https addresses are fetched"));
  if (d->destination.isEmpty() && !QFileInfo(d->folder).isDir())
    return refuse(CannotCreateFile, QStringLiteral("no folder for the download"));
  if (!d->destination.isEmpty() && !QFileInfo(QFileInfo(d->destination).absolutePath()).isDir())
    return refuse(CannotCreateFile, QStringLiteral("no folder for %1").arg(d->destination));

  // Has no parent, since Qt does not move an object with a parent to another thread. The fields
  // are filled before the thread runs, so they need no lock, and later changes to the settings do
  // not reach this transfer.
  auto* worker = new OVHPURLDownloadWorker;
  worker->owner = this;
  worker->dataPending = &d->dataPending;
  worker->url = url;
  worker->urlText = d->url;
  worker->destination = d->destination;
  worker->folder = d->folder;
  worker->reserved = d->reserved;
  worker->resuming = d->resuming;
  worker->resumeInfo = d->resumeInfo;
  worker->maxBytes = d->maxBytes;
  worker->stallMs = d->stallSeconds * 1000;
  worker->deletesOnFailure = d->deletesOnFailure;
  worker->lock = &d->lock;
  worker->resumeOut = &d->resumeData;
  d->thread = new QThread;
  d->thread->setObjectName(QStringLiteral("URL download"));
  worker->moveToThread(d->thread);
  d->worker = worker;
  // The worker is the context object, so begin() runs on its thread and not on this one.
  QObject::connect(d->thread, &QThread::started, worker, [worker] { worker->begin(); });
  d->running = true;
  d->thread->start();
  return true;
}

void OVHPURLDownload::cancel() {
  if (!d->thread) return;
  // Set first, so that messages already queued for this object are dropped by deliver().
  d->stopped = true;
  d->running = false;
  OVHPURLDownloadWorker* worker = d->worker;
  // Waits until the partial file is closed. The lock must not be held here, because
  // abortAndClose() takes it, and the call must not come from the worker's own thread, which would
  // wait for itself.
  QMetaObject::invokeMethod(
      worker, [worker] { worker->abortAndClose(); }, Qt::BlockingQueuedConnection);
  d->thread->quit();
  d->thread->wait();
  // Deleted only after wait(), when no thread can be running its code.
  delete d->worker;
  d->worker = nullptr;
  delete d->thread;
  d->thread = nullptr;
}

// Runs on the owner's thread. Each case updates the state before calling the delegate, so the
// getters already agree with the news being delivered.
void OVHPURLDownload::deliver(int kind, qint64 number, const QString& text, const QByteArray& bytes,
                              int code) {
  if (d->stopped) return;
  OVHPURLDownloadDelegate* delegate = d->delegate;
  switch (kind) {
    case KindDestination:
      d->destination = text;
      if (delegate) delegate->urlDownloadDecideDestination(this, text);
      break;
    case KindResponse:
      if (delegate) delegate->urlDownloadDidReceiveResponse(this, number);
      break;
    case KindResume:
      if (delegate) delegate->urlDownloadWillResume(this, number);
      break;
    case KindBegin:
      d->beganResumeData = bytes;
      if (delegate) delegate->urlDownloadDidBegin(this);
      break;
    case KindData:
      // Cleared before the delegate is called, so the worker may post the next amount while this
      // one is being handled.
      d->dataPending = false;
      if (delegate) delegate->urlDownloadDidReceiveData(this, number);
      break;
    case KindFinish:
      d->running = false;
      {
        std::lock_guard<std::mutex> l(d->lock);
        d->resumeData.clear();
      }
      if (delegate) delegate->urlDownloadDidFinish(this);
      break;
    case KindFail:
      d->running = false;
      if (delegate) delegate->urlDownloadDidFail(this, OVHPWebError::network(code, text));
      break;
    default:
      break;
  }
}
