/*
 * Finds out from response headers alone whether an address is a single media file. start() arms
 * the timer and send() issues a HEAD; answered() takes the headers as soon as they arrive and
 * follows a redirect, falls back to a one-byte GET, or classifies type and name through
 * isMediaFile(). Results and errors go through finish(), which uses done to let one answer out;
 * cancel() and the destructor set done themselves, so nothing is reported after them.
 */
#include "VDHeadProbe.h"

#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "IM_Logger.h"
#include "VDAddress.h"
#include "VDCookies.h"

namespace {

// Types of single media files, and the extension of each.
const QHash<QString, QString>& videoTypes() {
  // Keys are lower case and without parameters, the form typeOnly() delivers; a key in another
  // form would never match.
  static const QHash<QString, QString> types = {
      {"video/mp4", "mp4"},       {"video/x-m4v", "m4v"},      {"video/quicktime", "mov"},
      {"video/webm", "webm"},     {"video/x-matroska", "mkv"}, {"video/matroska", "mkv"},
      {"video/x-msvideo", "avi"}, {"video/avi", "avi"},        {"video/msvideo", "avi"},
      {"video/x-flv", "flv"},     {"video/mpeg", "mpg"},       {"video/mp2t", "ts"},
      {"video/3gpp", "3gp"},      {"video/3gpp2", "3g2"},      {"video/ogg", "ogv"},
      {"video/x-ms-wmv", "wmv"},  {"application/mp4", "mp4"},  {"application/ogg", "ogg"},
  };
  return types;
}

const QHash<QString, QString>& audioTypes() {
  static const QHash<QString, QString> types = {
      {"audio/mpeg", "mp3"},  {"audio/mp3", "mp3"},     {"audio/mp4", "m4a"},
      {"audio/x-m4a", "m4a"}, {"audio/m4a", "m4a"},     {"audio/aac", "aac"},
      {"audio/x-aac", "aac"}, {"audio/aacp", "aac"},    {"audio/ogg", "ogg"},
      {"audio/opus", "opus"}, {"audio/webm", "weba"},   {"audio/wav", "wav"},
      {"audio/x-wav", "wav"}, {"audio/wave", "wav"},    {"audio/vnd.wave", "wav"},
      {"audio/flac", "flac"}, {"audio/x-flac", "flac"}, {"audio/x-matroska", "mka"},
      {"audio/aiff", "aiff"}, {"audio/x-aiff", "aiff"}, {"audio/x-ms-wma", "wma"},
      {"audio/3gpp", "3gp"},  {"audio/amr", "amr"},
  };
  return types;
}

// Types that say nothing of the content: the file's name decides.
const QSet<QString>& genericTypes() {
  static const QSet<QString> types = {
      "",
      "application/octet-stream",
      "binary/octet-stream",
      "application/binary",
      "application/x-download",
      "application/download",
      "application/force-download",
  };
  return types;
}

// Playlist and manifest extensions such as m3u8 and mpd are absent, so a generic type under such a
// name is left to the page analyser.
const QSet<QString>& mediaExtensions() {
  static const QSet<QString> exts = {"mp4", "m4v",  "mov", "webm", "mkv", "avi", "flv",
                                     "mpg", "mpeg", "ts",  "m2ts", "3gp", "3g2", "ogv",
                                     "wmv", "mp3",  "m4a", "aac",  "ogg", "oga", "opus",
                                     "wav", "flac", "mka", "aiff", "wma", "amr", "weba"};
  return exts;
}

// Reduces a Content-Type to the bare type the tables are keyed by: "Video/MP4; codecs=avc1"
// becomes "video/mp4".
QString typeOnly(const QByteArray& header) {
  QString type = QString::fromLatin1(header).trimmed().toLower();
  const qsizetype semicolon = type.indexOf(QLatin1Char(';'));
  if (semicolon >= 0) type.truncate(semicolon);
  return type.trimmed();
}

// The parameters of a header value ("a; name=value; name2=\"v; 2\""), names
// in lower case; quoted values unquoted.
QList<std::pair<QString, QString>> headerParameters(const QByteArray& header) {
  QList<std::pair<QString, QString>> out;
  const QString text = QString::fromLatin1(header);
  // The text before the first semicolon is the main value and is skipped; a header without a
  // semicolon gives an empty list.
  qsizetype i = text.indexOf(QLatin1Char(';'));
  while (i >= 0 && i < text.size()) {
    ++i;
    while (i < text.size() && text[i].isSpace()) ++i;
    const qsizetype eq = text.indexOf(QLatin1Char('='), i);
    const qsizetype nextSemi = text.indexOf(QLatin1Char(';'), i);
    // A piece with no "=" before the next semicolon is no parameter and is stepped over. When no
    // semicolon is left either, i becomes -1 and the loop ends.
    if (eq < 0 || (nextSemi >= 0 && nextSemi < eq)) {
      i = nextSemi;
      continue;
    }
    const QString name = text.mid(i, eq - i).trimmed().toLower();
    i = eq + 1;
    while (i < text.size() && text[i].isSpace()) ++i;
    QString value;
    if (i < text.size() && text[i] == QLatin1Char('"')) {
      ++i;
      // Inside quotes a semicolon belongs to the value and a backslash makes the next character
      // literal, so filename="a;b.mp4" gives a;b.mp4. Without a closing quote the value runs to
      // the end of the text.
      while (i < text.size() && text[i] != QLatin1Char('"')) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) ++i;
        value += text[i];
        ++i;
      }
      i = text.indexOf(QLatin1Char(';'), i);
    } else {
      const qsizetype end = text.indexOf(QLatin1Char(';'), i);
      value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
      i = end;
    }
    out.append({name, value});
  }
  return out;
}

// A name without any folder part; empty for names that are no file's.
QString baseName(const QString& name) {
  QString base = name;
  // Both kinds of slash part folders, so "dir\sub/clip.mp4" becomes "clip.mp4"; a name that ends
  // in a slash becomes empty.
  const qsizetype slash =
      std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
  if (slash >= 0) base = base.mid(slash + 1);
  base = base.trimmed();
  if (base == QLatin1String(".") || base == QLatin1String("..")) return {};
  return base;
}


}  // namespace

QString VDHeadProbe::userAgent() {
  return QStringLiteral(
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/120.0.0.0 Safari/537.36");
}

// The type decides whether it is media, and the name then decides the extension: video/mp4 for
// "clip.mov" gives "mov", audio/mpeg for "talk" gives "mp3", and text/html for "clip.mp4" is
// refused. *audioOnly follows the type alone, so application/octet-stream for "song.mp3" is media
// with *audioOnly false. On false neither output is written; either pointer may be null.
bool VDHeadProbe::isMediaFile(const QString& contentType, const QString& fileName, QString* ext,
                              bool* audioOnly) {
  const QString type = contentType.trimmed().toLower();
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  const bool mediaName = mediaExtensions().contains(suffix);
  QString found;
  bool sound = false;
  if (videoTypes().contains(type)) {
    found = videoTypes().value(type);
  } else if (audioTypes().contains(type)) {
    found = audioTypes().value(type);
    sound = true;
  } else if (!(genericTypes().contains(type) && mediaName)) {
    // Web pages, playlists and manifests (HLS, DASH), pictures, text, and
    // whatever else a type says: the page analyser reads them.
    return false;
  }
  // The file's own name says best what it is called; the type when it does not.
  if (mediaName) found = suffix;
  if (ext) *ext = found;
  if (audioOnly) *audioOnly = sound;
  return true;
}

// Keeps the first non-empty value of each form and chooses between them after the loop, so the
// order of the two in the header does not matter.
QString VDHeadProbe::fileNameOfDisposition(const QByteArray& header) {
  QString plain, extended;
  for (const auto& [name, value] : headerParameters(header)) {
    if (name == QLatin1String("filename*") && extended.isEmpty()) {
      // charset'language'percent-encoded bytes
      const QStringList parts = value.split(QLatin1Char('\''));
      // A value without exactly three parts is ignored, which leaves the plain filename to be
      // used. "UTF-8''a%20b.mp4" splits into the charset, an empty language and the bytes of "a
      // b.mp4".
      if (parts.size() != 3) continue;
      const QByteArray bytes = QByteArray::fromPercentEncoding(parts[2].toLatin1());
      extended = parts[0].compare(QLatin1String("iso-8859-1"), Qt::CaseInsensitive) == 0
                     ? QString::fromLatin1(bytes)
                     : QString::fromUtf8(bytes);
    } else if (name == QLatin1String("filename") && plain.isEmpty()) {
      plain = value;
    }
  }
  return baseName(!extended.isEmpty() ? extended : plain);
}

struct VDHeadProbe::Private {
  VDHeadProbe* q = nullptr;
  Request request;
  QNetworkAccessManager* nam = nullptr;
  QNetworkReply* reply = nullptr;
  QTimer deadline;
  // The address of the latest request: relative redirects resolve against it, the GET fallback
  // repeats it, and finish() reports it as finalUrl.
  QUrl current;
  // Counted over the HEAD and the GET together; tryGet() does not reset it.
  int redirects = 0;
  bool usingGet = false;  // HEAD was refused: the first byte is asked for
  bool done = false;

  // The page's cookies, scoped as every other fetch of the task scopes them.
  VDCookies cookies;

  // Lets go of the current reply, often from inside one of its own signals. Disconnecting comes
  // first so that the abort cannot call answered() again. The abort is queued rather than called,
  // and is posted ahead of deleteLater(), so it runs while the reply still exists.
  void dropReply() {
    if (!reply) return;
    reply->disconnect(q);
    if (reply->isRunning())
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    reply->deleteLater();
    reply = nullptr;
  }

  void send(const QUrl& url) {
    dropReply();
    current = url;
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", userAgent().toLatin1());
    req.setRawHeader("Accept", "*/*");
    // Lengths count the bytes as they are on the server.
    req.setRawHeader("Accept-Encoding", "identity");
    const QByteArray cookie = cookies.headerFor(url);
    if (!cookie.isEmpty()) req.setRawHeader("Cookie", cookie);
    // Redirects come back to answered(), which checks each target before it is requested; send()
    // then works out the cookies anew for that address.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (usingGet) {
      req.setRawHeader("Range", "bytes=0-0");
      reply = nam->get(req);
      // The body is never read: a server that ignores the range must not
      // fill memory meanwhile.
      reply->setReadBufferSize(4096);
    } else {
      reply = nam->head(req);
    }
    // Headers are enough to answer, so metaDataChanged usually settles the probe. finished covers
    // a reply that ends without any status. Once either has led to an answer or a new request,
    // dropReply() has cut the old reply's connections.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, q, [this] { answered(); });
    QObject::connect(reply, &QNetworkReply::finished, q, [this] { answered(); });
  }

  void finish(Answer answer) {
    if (done) return;
    // Set before the callback, which comes last, when the timer is stopped and the reply is gone.
    done = true;
    deadline.stop();
    dropReply();
    answer.finalUrl = current;
    if (q->onAnswer) q->onAnswer(answer);
  }

  void fail(int code, const QString& message) {
    // The query is kept out of the log line.
    IM_Logger::share().error(QStringLiteral("vevedorud: asking %1 what it is failed: %2")
                                 .arg(request.url.toString(QUrl::RemoveQuery), message));
    Answer a;
    a.kind = Answer::Kind::Failed;
    a.error = {code, message};
    finish(a);
  }

  void notMedia(const QString& type = QString()) {
    Answer a;
    a.kind = Answer::Kind::NotMedia;
    a.contentType = type;
    finish(a);
  }

  // The GET of the first byte, with a fresh time limit.
  void tryGet() {
    // Must be set before send(), which picks the method from it. Callers check that it is still
    // false, so the fallback happens once at most and a GET that fails is final.
    usingGet = true;
    deadline.start(request.timeoutMs);
    send(current);
  }

  void answered() {
    if (done || !reply) return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) {
      // Still running without a status: a later signal brings it.
      if (!reply->isFinished()) return;
      // No answer at all (refused, closed, not found, secure connection
      // failed): HEAD may be what the server does not take; after that the
      // page analyser tries, and says what it met.
      IM_Logger::share().info(QStringLiteral("vevedorud: %1 %2: %3")
                                  .arg(usingGet ? QStringLiteral("GET") : QStringLiteral("HEAD"),
                                       current.toString(QUrl::RemoveQuery), reply->errorString()));
      if (!usingGet)
        tryGet();
      else
        notMedia();
      return;
    }
    const int status = statusValue.toInt();
    // 304 carries no new address, so it is handled with the refusals below.
    if (status >= 300 && status < 400 && status != 304) {
      const QByteArray location = reply->rawHeader("Location").trimmed();
      if (location.isEmpty()) {
        notMedia();
        return;
      }
      // Location may be relative: from /v/a.mp4, "b.mp4" leads to /v/b.mp4.
      const QUrl to = current.resolved(QUrl::fromEncoded(location));
      if (!VDAddress::isFetchable(to)) {
        fail(OVDownloadError::kErrUnsupportedAddress,
             QStringLiteral("The server sent the address on to one that is not http or https "
                            "(%1); it was not followed.")
                 .arg(to.scheme().isEmpty() ? QStringLiteral("none") : to.scheme()));
        return;
      }
      // With maxRedirects at 10, ten redirects are followed and the eleventh ends the probe.
      if (++redirects > request.maxRedirects) {
        fail(OVDownloadError::kErrNetwork,
             QStringLiteral("The server sent more than %1 redirects (a redirect loop): the media "
                            "cannot be downloaded from this address.")
                 .arg(request.maxRedirects));
        return;
      }
      send(to);
      return;
    }
    if (status < 200) return;  // an interim answer: the real one follows
    if (status >= 300) {
      // Refused or not there: HEAD may be what is refused; after the GET the
      // page analyser tries and reports the server's answer.
      if (!usingGet)
        tryGet();
      else
        notMedia();
      return;
    }
    Answer a;
    a.contentType = typeOnly(reply->rawHeader("Content-Type"));
    a.fileName = fileNameOfDisposition(reply->rawHeader("Content-Disposition"));
    if (a.fileName.isEmpty()) a.fileName = baseName(current.path(QUrl::FullyDecoded));
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // With a content encoding, Content-Length counts encoded bytes and not those of the file, so
    // the length then stays -1.
    const bool plainBytes = encoding.isEmpty() || encoding == "identity";
    bool lengthOk = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&lengthOk);
    if (status == 206) {
      static const QRegularExpression whole(QStringLiteral("^bytes\\s+\\d+-\\d+/(\\d+)$"));
      const QRegularExpressionMatch m =
          whole.match(QString::fromLatin1(reply->rawHeader("Content-Range")).trimmed());
      if (m.hasMatch()) a.length = m.captured(1).toLongLong();
    } else if (status == 200 && lengthOk && length >= 0 && plainBytes) {
      a.length = length;
    }
    // Other successes, such as 204, bring no whole file to describe; the type is still passed on.
    if (status != 200 && status != 206) {
      notMedia(a.contentType);
      return;
    }
    a.kind = isMediaFile(a.contentType, a.fileName, &a.ext, &a.audioOnly) ? Answer::Kind::Media
                                                                          : Answer::Kind::NotMedia;
    finish(a);
  }
};

VDHeadProbe::VDHeadProbe(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {
  d->q = this;
  d->deadline.setSingleShot(true);
  // One timer serves both phases: the first expiry switches from HEAD to GET, the second is an
  // error. send() does not restart it, so the redirects of a phase share that phase's limit.
  QObject::connect(&d->deadline, &QTimer::timeout, this, [this] {
    if (!d->usingGet) {
      // A server that keeps HEAD waiting may still answer a GET.
      d->tryGet();
      return;
    }
    // The limit is shown in seconds, with one decimal only when needed: 30000 gives "30" and 1500
    // gives "1.5".
    d->fail(OVDownloadError::kErrNetwork,
            QStringLiteral("The server %1 gave no whole answer within %2 s: check the address "
                           "and the connection, then retry.")
                .arg(d->current.host())
                .arg(d->request.timeoutMs / 1000.0, 0, 'f', d->request.timeoutMs % 1000 ? 1 : 0));
  });
}

VDHeadProbe::~VDHeadProbe() {
  d->done = true;
  d->deadline.stop();
  d->dropReply();
}

// Meant for one call per object, since done, usingGet and redirects are not reset here.
void VDHeadProbe::start(const Request& request) {
  d->request = request;
  d->cookies.addHandOver(request.cookies, request.url);
  // Limits under 100 ms are raised to 100. The default of 30000 gives the HEAD 10000 ms and a
  // following GET a fresh 30000 ms.
  d->request.timeoutMs = std::max(100, request.timeoutMs);
  d->nam = new QNetworkAccessManager(this);
  // A HEAD that gets no answer soon is given up for a GET.
  d->deadline.start(std::max(100, d->request.timeoutMs / 3));
  d->send(request.url);
}

void VDHeadProbe::cancel() {
  d->done = true;
  d->deadline.stop();
  d->dropReply();
}
