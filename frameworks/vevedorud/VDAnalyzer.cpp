/*
 * Turns one address into a VDAnalysis by chaining asynchronous steps on the event loop: an
 * optional question to the server, a yt-dlp run, then ffprobe runs that fill in what the formats
 * lack. Each step starts the next from its own completion handler, and the state they share sits
 * in Private. A run ends through fail() or finish(), which stop whatever still runs and set done
 * before the callback, so that one outcome is reported. One deadline covers the whole chain; when
 * it passes during the probes, the analysis is delivered as far as it has come.
 */
#include "VDAnalyzer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "IM_Logger.h"
#include "VDAddress.h"
#include "VDHeadProbe.h"
#include "VDTools.h"

namespace {

// Upper limit of ffprobe processes at one time; further formats wait in probeQueue.
constexpr int kParallelProbes = 4;

// Searches from the end, first for a line marked "ERROR:", then for any line with text. "ERROR: no
// formats\nbye\n" gives "no formats", while "bye\n" alone gives "bye".
QString lastErrorLine(const QByteArray& err) {
  const QList<QByteArray> lines = err.split('\n');
  for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
    const QByteArray line = it->trimmed();
    if (line.startsWith("ERROR:")) return QString::fromUtf8(line.mid(6).trimmed());
  }
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if (!it->trimmed().isEmpty()) return QString::fromUtf8(it->trimmed());
  // An empty result means that the tool wrote nothing but blanks; errorFromTool has its own
  // message for that.
  return {};
}

}  // namespace

// tool, headProbe and probes are non-null or filled just while that step runs; the deadline
// handler reads them to tell how far the analysis has come.
struct VDAnalyzer::Private {
  VDAnalyzer* q = nullptr;
  Request request;
  QProcess* tool = nullptr;
  VDHeadProbe* headProbe = nullptr;
  QByteArray out, err;
  QTimer deadline;
  // Holds the cookie file that yt-dlp gets by path, so it has to outlive cookieFile(); the
  // directory is removed along with this object.
  std::unique_ptr<QTemporaryDir> cookieDir;
  std::shared_ptr<VDAnalysis> analysis;
  QList<int> probeQueue;  // indexes into analysis->formats
  QList<QProcess*> probes;
  // Length of the queue when the probes began, kept as the divisor for the progress.
  int probesTotal = 0;
  // Once true, no callback runs any more. Nothing sets it back, so each further analysis needs a
  // new VDAnalyzer.
  bool done = false;

  void progress(double p) {
    if (q->onProgress && !done) q->onProgress(p);
  }

  // done is set before the callback, so a cancel() or a late event coming out of it cannot report
  // a second outcome.
  void fail(const OVDownloadError& e) {
    if (done) return;
    stop();
    done = true;
    if (q->onFailed) q->onFailed(e);
  }

  void finish() {
    if (done) return;
    stop();
    done = true;
    if (q->onFinished) q->onFinished(analysis);
  }

  // Ends each step that may be running and may be called when none is. Handlers are detached
  // before the kill, because waitForFinished() can emit finished() and would otherwise start the
  // next step from here. The wait is at most two seconds for each process.
  void stop() {
    deadline.stop();
    if (headProbe) {
      // Cleared before cancel(), so that giving up the request cannot come back as an answer.
      headProbe->onAnswer = nullptr;
      headProbe->cancel();
      headProbe->deleteLater();
      headProbe = nullptr;
    }
    if (tool) {
      tool->disconnect(q);
      tool->kill();
      tool->waitForFinished(2000);
      tool->deleteLater();
      tool = nullptr;
    }
    for (QProcess* p : probes) {
      p->disconnect(q);
      p->kill();
      p->waitForFinished(2000);
      p->deleteLater();
    }
    probes.clear();
    probeQueue.clear();
  }

  // An empty path stands for no cookies as well as for a file that could not be written; runTool()
  // then leaves out the --cookies option.
  QString cookieFile() {
    if (request.cookies.trimmed().isEmpty()) return {};
    cookieDir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vevedorud-XXXXXX"));
    if (!cookieDir->isValid()) return {};
    const QString path = cookieDir->filePath(QStringLiteral("cookies.txt"));
    return writeCookieFile(request.url, request.cookies, path) ? path : QString();
  }

  // The server says what the address is: a media file is analysed from its
  // answer, anything else by yt-dlp.
  void askServer() {
    headProbe = new VDHeadProbe(q);
    VDHeadProbe::Request r;
    r.url = QUrl(request.url);
    r.cookies = request.cookies;
    r.timeoutMs = std::max(1000, request.stallMs);
    headProbe->onAnswer = [this](const VDHeadProbe::Answer& a) {
      // The pointer is cleared before anything else: fail() and finish() call stop(), which would
      // otherwise empty the onAnswer function that is being executed here. deleteLater() is used
      // because the probe is still on the call stack.
      headProbe->deleteLater();
      headProbe = nullptr;
      if (a.kind == VDHeadProbe::Answer::Kind::Failed) {
        fail(a.error);
        return;
      }
      if (a.kind == VDHeadProbe::Answer::Kind::NotMedia) {
        IM_Logger::share().info(QStringLiteral("vevedorud: %1 is not a media file (%2)")
                                    .arg(request.url, a.contentType.isEmpty()
                                                          ? QStringLiteral("no type")
                                                          : a.contentType));
        // The deadline armed for the question keeps running, so yt-dlp gets what is left of the
        // time and not a fresh allowance.
        runTool();
        return;
      }
      analysis = std::make_shared<VDAnalysis>(mediaFileAnalysis(
          request.url, a.fileName, a.ext, a.audioOnly, a.length, request.cookies));
      IM_Logger::share().info(
          QStringLiteral("vevedorud: %1 is a media file (%2, %3 bytes): no page analysis")
              .arg(request.url, a.contentType)
              .arg(a.length));
      progress(60);
      // Without probing, the one-format analysis goes out as built from the server's answer.
      if (request.probeMediaFile) {
        probeAll();
      } else {
        progress(100);
        finish();
      }
    };
    armDeadline();
    IM_Logger::share().info(QStringLiteral("vevedorud: asking what %1 is").arg(request.url));
    headProbe->start(r);
    progress(2);
  }

  void runTool() {
    // yt-dlp takes its socket time-out in seconds, so milliseconds are rounded up: 1500 becomes
    // (1500 + 999) / 1000 = 2, and 0 is raised to 1.
    QStringList args{QStringLiteral("--ignore-config"), QStringLiteral("--no-warnings"),
                     QStringLiteral("-J"), QStringLiteral("--socket-timeout"),
                     QString::number(std::max(1, (request.stallMs + 999) / 1000))};
    // A single wanted entry takes precedence over the playlist flag. With --flat-playlist the
    // entries are listed without each of their pages being analysed.
    if (request.playlistItem > 0) {
      args << QStringLiteral("--playlist-items") << QString::number(request.playlistItem);
    } else if (request.playlist) {
      args << QStringLiteral("--flat-playlist");
    } else {
      args << QStringLiteral("--no-playlist");
    }
    const QString cookies = cookieFile();
    if (!cookies.isEmpty()) args << QStringLiteral("--cookies") << cookies;
    // The "--" ends the options, so an address that begins with a dash is still read as an
    // address.
    args << QStringLiteral("--") << request.url;

    tool = new QProcess(q);
    QObject::connect(tool, &QProcess::readyReadStandardOutput, q,
                     [this] { out += tool->readAllStandardOutput(); });
    QObject::connect(tool, &QProcess::readyReadStandardError, q, [this] {
      err += tool->readAllStandardError();
      // Past 256 KiB just the last 128 KiB are kept; lastErrorLine() reads from the end, so the
      // lines it prefers survive.
      if (err.size() > (256 << 10)) err = err.right(128 << 10);
    });
    QObject::connect(tool, &QProcess::errorOccurred, q, [this](QProcess::ProcessError e) {
      // Other errors, such as a crash, are followed by finished() and are handled there; a process
      // that never started emits no finished().
      if (e != QProcess::FailedToStart) return;
      fail({OVDownloadError::kErrTool,
            QStringLiteral(
                "The page analyser (%1) could not be started: install yt-dlp or set its path "
                "in the preferences.")
                .arg(request.program)});
    });
    QObject::connect(tool, &QProcess::finished, q, [this](int code, QProcess::ExitStatus status) {
      // Takes what arrived after the last readyRead signal; without it the JSON could lack its
      // end.
      out += tool->readAllStandardOutput();
      err += tool->readAllStandardError();
      tool->deleteLater();
      // With tool cleared, stop() no longer touches the ended process, and the deadline handler
      // sees that this step is over.
      tool = nullptr;
      if (status != QProcess::NormalExit) {
        fail({OVDownloadError::kErrTool,
              QStringLiteral(
                  "The page analyser (yt-dlp) stopped unexpectedly: try again; update yt-dlp if it "
                  "keeps happening.")});
        return;
      }
      // yt-dlp answers 1 when some entries of a playlist failed but still
      // prints the others: the JSON decides.
      QString why;
      std::optional<VDAnalysis> a =
          out.trimmed().isEmpty() ? std::nullopt : VDAnalysis::fromYtDlpJson(out, &why);
      if (!a) {
        if (code != 0) {
          fail(errorFromTool(QStringLiteral("yt-dlp"), code, err));
        } else {
          fail({OVDownloadError::kErrAnalysis,
                QStringLiteral("The page analyser gave an answer that could not "
                               "be read (%1): update yt-dlp, then retry.")
                    .arg(why)});
        }
        return;
      }
      analysis = std::make_shared<VDAnalysis>(std::move(*a));
      // Playlist entries are handed over without probes; startProbes() serves an entry whose own
      // analysis came along.
      if (analysis->isPlaylist) {
        if (analysis->entries.isEmpty()) {
          fail({OVDownloadError::kErrAnalysis,
                QStringLiteral("The playlist holds no entries that can be downloaded.")});
          return;
        }
        progress(100);
        finish();
        return;
      }
      if (analysis->formats.isEmpty()) {
        fail({OVDownloadError::kErrAnalysis,
              QStringLiteral("The page holds no video or audio that can be downloaded.")});
        return;
      }
      progress(60);
      probeAll();
    });
    // Still active when askServer() came first; arming again would restart the count.
    if (!deadline.isActive()) armDeadline();
    IM_Logger::share().info(QStringLiteral("vevedorud: analysing %1").arg(request.url));
    VDTools::endWithUs(tool);
    tool->start(request.program, args);
    progress(5);
  }

  void armDeadline() {
    deadline.setSingleShot(true);
    // The function can run more than once on the same timer, so the former connection is removed
    // first; otherwise one time-out would call several handlers.
    QObject::disconnect(&deadline, nullptr, q, nullptr);
    QObject::connect(&deadline, &QTimer::timeout, q, [this] {
      // While yt-dlp or the server question is pending, or without an analysis, there is nothing
      // to deliver and the time-out is a failure. With the default 180000 ms the message says 180
      // s.
      if (tool || headProbe || !analysis) {
        fail({OVDownloadError::kErrNetwork,
              QStringLiteral("The analysis of the page took longer than %1 s: check the "
                             "connection, then retry.")
                  .arg(request.timeoutMs / 1000)});
        return;
      }
      // Probes only add facts: what is known so far is the answer.
      finish();
    });
    deadline.start(request.timeoutMs);
  }

  // Queues the formats that need a look and have a fetchable address, then fills the free places.
  // With six such formats, four probes start here and two wait for a finished() handler to take
  // them. Needs analysis to be set; with nothing to probe it finishes at once.
  void probeAll() {
    for (int i = 0; i < analysis->formats.size(); ++i)
      if (analysis->formats[i].needsProbe() &&
          VDAddress::isFetchable(QUrl(analysis->formats[i].url)))
        probeQueue << i;
    probesTotal = int(probeQueue.size());
    if (probeQueue.isEmpty()) {
      progress(100);
      finish();
      return;
    }
    // Not yet running when startProbes() led here, as no earlier step armed it.
    if (!deadline.isActive()) armDeadline();
    while (probes.size() < kParallelProbes && !probeQueue.isEmpty())
      startProbe(probeQueue.takeFirst());
  }

  void startProbe(int index) {
    const VDFormat& f = analysis->formats[index];
    // ffprobe's -rw_timeout counts microseconds: 30000 ms becomes 30000000, computed as qint64
    // because larger waits would overflow an int. The protocol list leaves out "file", so a
    // manifest from the network cannot lead ffprobe to local files.
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-rw_timeout"),
                     QString::number(qint64(std::max(1000, request.stallMs)) * 1000),
                     QStringLiteral("-protocol_whitelist"),
                     QStringLiteral("http,https,tcp,tls,crypto"),
                     QStringLiteral("-show_entries"),
                     QStringLiteral("format=duration,size:stream=codec_type,height"),
                     QStringLiteral("-of"),
                     QStringLiteral("json")};
    QString headers;
    for (auto it = f.headers.cbegin(); it != f.headers.cend(); ++it) {
      // The user agent has an option of its own; the other headers are joined into one text with a
      // line end after each. A value that holds a line break is left out, since the rest of it
      // would become a header line of its own.
      if (it.key().compare(QLatin1String("User-Agent"), Qt::CaseInsensitive) == 0) {
        args << QStringLiteral("-user_agent") << it.value();
      } else if (!it.value().contains(QLatin1Char('\n')) &&
                 !it.value().contains(QLatin1Char('\r'))) {
        headers += it.key() + QStringLiteral(": ") + it.value() + QStringLiteral("\r\n");
      }
    }
    if (!headers.isEmpty()) args << QStringLiteral("-headers") << headers;
    args << f.url;
    auto* p = new QProcess(q);
    probes << p;
    // Limits the whole probe, whereas -rw_timeout limits single waits: 30000 ms gives 32000, 500
    // ms gives 4000. The kill arrives in finished() as a crash, so the result is dropped but the
    // queue moves on. Being a child of the process, the timer goes with it.
    auto* timer = new QTimer(p);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, p, [p] { p->kill(); });
    timer->start(std::max(2000, request.stallMs) + 2000);
    // Shared by the two handlers below, which both outlive this function.
    auto output = std::make_shared<QByteArray>();
    QObject::connect(p, &QProcess::readyReadStandardOutput, p,
                     [p, output] { *output += p->readAllStandardOutput(); });
    QObject::connect(p, &QProcess::finished, q,
                     [this, p, index, output](int code, QProcess::ExitStatus status) {
                       *output += p->readAllStandardOutput();
                       // Removed before the progress is computed, so this probe counts as done:
                       // with six in total, two queued and three running, one is done and the
                       // value is 60 + 40 * 1 / 6, about 66.7.
                       probes.removeOne(p);
                       p->deleteLater();
                       if (status == QProcess::NormalExit && code == 0) apply(index, *output);
                       progress(60 + 40.0 * (probesTotal - probeQueue.size() - probes.size()) /
                                         std::max(1, probesTotal));
                       // Each finished probe hands its place to the next in the queue; the last
                       // one to end with an empty queue delivers the analysis.
                       if (!probeQueue.isEmpty()) {
                         startProbe(probeQueue.takeFirst());
                       } else if (probes.isEmpty()) {
                         progress(100);
                         finish();
                       }
                     });
    QObject::connect(p, &QProcess::errorOccurred, q, [this, p](QProcess::ProcessError e) {
      if (e != QProcess::FailedToStart) return;
      // Without ffprobe the page's own facts are all there is.
      probes.removeOne(p);
      p->deleteLater();
      // The waiting probes would use the same program, so they are dropped. Probes still running
      // keep their chance to answer, and the last of them finishes.
      probeQueue.clear();
      if (probes.isEmpty()) finish();
    });
    // Gives ffprobe an immediate end of input instead of an open pipe.
    p->setStandardInputFile(QProcess::nullDevice());
    VDTools::endWithUs(p);
    p->start(request.ffprobe, args);
  }

  // Merges one ffprobe answer into its format. Text that is not JSON yields an empty object, hence
  // no streams, and the format stays as it was.
  void apply(int index, const QByteArray& json) {
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    VDFormat& f = analysis->formats[index];
    bool video = false, audio = false;
    int height = 0;
    for (const QJsonValue& v : o.value(QStringLiteral("streams")).toArray()) {
      const QJsonObject s = v.toObject();
      const QString type = s.value(QStringLiteral("codec_type")).toString();
      if (type == QLatin1String("video")) {
        // Cover pictures of sound files are video streams of one frame; they
        // carry no duration of their own but a tiny size is no guide either,
        // so a sound extension decides.
        video = true;
        // The tallest picture stream counts: 360 and 720 give 720.
        height = std::max(height, s.value(QStringLiteral("height")).toInt());
      } else if (type == QLatin1String("audio")) {
        audio = true;
      }
    }
    // Without a picture or sound stream nothing was learnt, so probed stays false and the earlier
    // facts stand.
    if (!video && !audio) return;
    f.probed = true;
    f.kindKnown = true;
    f.hasVideo = video;
    f.hasAudio = audio;
    // A height of 0 means that ffprobe named none, and must not wipe out one the page gave.
    if (height > 0) f.height = height;
    const QJsonObject format = o.value(QStringLiteral("format")).toObject();
    const double duration = format.value(QStringLiteral("duration")).toString().toDouble();
    if (std::isfinite(duration) && duration > 0) f.duration = duration;
    const qint64 size = format.value(QStringLiteral("size")).toString().toLongLong();
    // The length the server announced for the whole file.
    if (size > 0 && !f.sizeExact) {
      // Replaces an estimate, but not a length already known to be exact.
      f.fileSize = size;
      f.sizeExact = true;
    }
  }
};

VDAnalyzer::VDAnalyzer(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {
  d->q = this;
}

VDAnalyzer::~VDAnalyzer() {
  // Stops the children here, while Private still exists: their handlers use it, and QObject
  // deletes child objects only after d is gone.
  d->done = true;
  d->stop();
}

namespace {

// The engine's own requests do not go through a proxy; yt-dlp follows the
// proxy of the environment, so with one there the question is yt-dlp's.
bool proxyInEnvironment(const QUrl& url) {
  // For an https address this looks at https_proxy, HTTPS_PROXY, all_proxy and ALL_PROXY; a
  // variable holding just blanks counts as unset.
  const QByteArray scheme = url.scheme().toLower().toLatin1();
  for (const QByteArray& name : {scheme + "_proxy", QByteArray("all_proxy")})
    if (!qgetenv(name.constData()).trimmed().isEmpty() ||
        !qgetenv(name.toUpper().constData()).trimmed().isEmpty())
      return true;
  return false;
}

}  // namespace

// Takes the direct question to the server only if it is asked for, the address is fetchable and no
// proxy is set; otherwise yt-dlp starts at once.
void VDAnalyzer::start(const Request& request) {
  d->request = request;
  const QUrl url(request.url);
  if (request.askServer && VDAddress::isFetchable(url) && !proxyInEnvironment(url))
    d->askServer();
  else
    d->runTool();
}

VDAnalysis VDAnalyzer::mediaFileAnalysis(const QString& url, const QString& fileName,
                                         const QString& ext, bool audioOnly, qint64 length,
                                         const QString& cookies) {
  VDAnalysis a;
  const QFileInfo name(fileName);
  // Drops the last extension only: "talk.part1.mp4" becomes "talk.part1". A name such as ".mp4"
  // leaves nothing, and then the whole file name is the title.
  a.title = name.completeBaseName().trimmed();
  if (a.title.isEmpty()) a.title = fileName.trimmed();
  a.webpageUrl = url;
  VDFormat f;
  f.formatId = QStringLiteral("file");
  f.url = url;
  f.protocol = QUrl(url).scheme().toLower();
  f.ext = ext.isEmpty() ? QStringLiteral("mp4") : ext.toLower();
  // A length of 0 or below means unknown: the size is stored as 0 and not marked exact.
  f.fileSize = std::max<qint64>(0, length);
  f.sizeExact = length > 0;
  if (audioOnly) {
    f.kindKnown = true;
    f.hasAudio = true;
  } else {
    // The kind is a guess until a probe says (as for a page's format whose
    // codecs are not named).
    static const QStringList kSoundExts = {"mp3",  "m4a", "aac",  "oga", "opus", "wav",
                                           "flac", "mka", "aiff", "wma", "amr",  "weba"};
    f.hasAudio = true;
    // With kindKnown left false, "mp3" is taken as sound only and "mp4" as picture with sound.
    f.hasVideo = !kSoundExts.contains(f.ext);
  }
  f.headers.insert(QStringLiteral("User-Agent"), VDHeadProbe::userAgent());
  // The page's cookies belong to the file's own host.
  if (!cookies.trimmed().isEmpty()) f.headers.insert(QStringLiteral("Cookie"), cookies.trimmed());
  a.formats << f;
  return a;
}

// Skips the server and yt-dlp and works on an analysis that must not be null. The pointer is
// shared, so the probes change the caller's own object. The request supplies ffprobe's path and
// the time limits.
void VDAnalyzer::startProbes(const Request& request, std::shared_ptr<VDAnalysis> analysis) {
  d->request = request;
  d->analysis = std::move(analysis);
  d->progress(10);
  // Called from the caller's stack: start on the next turn so that the
  // callbacks never run inside it.
  QTimer::singleShot(0, this, [this] { d->probeAll(); });
}

void VDAnalyzer::cancel() {
  d->done = true;
  d->stop();
}

// Writes one line of seven tab-separated fields for each cookie. For an https page "a=1" gives the
// host with a leading dot, TRUE for its subdomains, the path /, TRUE for secure, 0 for no expiry,
// then a and 1.
bool VDAnalyzer::writeCookieFile(const QString& pageUrl, const QString& cookies,
                                 const QString& path) {
  const QUrl page(pageUrl);
  QByteArray text = "# Netscape HTTP Cookie File\n";
  const QByteArray domain = '.' + page.host().toUtf8();
  const QByteArray secure = page.scheme() == QLatin1String("https") ? "TRUE" : "FALSE";
  for (const QString& pair : cookies.split(QLatin1Char(';'))) {
    // Splits at the first "=", so "k=x=y" keeps "x=y" as its value; a part without a name is
    // skipped.
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QByteArray name = pair.left(eq).trimmed().toUtf8(),
                     value = pair.mid(eq + 1).trimmed().toUtf8();
    // Tabs separate the fields and line ends the records, so a cookie holding either would garble
    // the file.
    if (name.contains('\t') || value.contains('\t') || name.contains('\n') || value.contains('\n'))
      continue;
    text += domain + "\tTRUE\t/\t" + secure + "\t0\t" + name + '\t' + value + '\n';
  }
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
  // The file holds session data, so reading and writing are left to its owner.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

OVDownloadError VDAnalyzer::errorFromTool(const QString& tool, int exitCode,
                                          const QByteArray& stderrText) {
  const QString why = lastErrorLine(stderrText);
  const QString lower = why.toLower();
  IM_Logger::share().error(
      QStringLiteral("vevedorud: %1 failed (%2): %3").arg(tool).arg(exitCode).arg(why));
  // The tests run from specific to general and the first match wins, so a line with an HTTP status
  // that also mentions a urlopen error is reported as the server's answer.
  if (lower.contains(QLatin1String("unsupported url")))
    return {
        OVDownloadError::kErrAnalysis,
        QStringLiteral("The page holds no video or audio that can be downloaded (%1).").arg(why)};
  if (lower.contains(QLatin1String("no space left")))
    return {OVDownloadError::kErrDiskFull,
            QStringLiteral("The disk is full: free some space, then resume; the part already "
                           "downloaded is kept.")};
  // "HTTP Error 404: Not Found (caused by" yields "404" and "Not Found"; the second group stops at
  // the bracket.
  static const QRegularExpression httpError(QStringLiteral("HTTP Error (\\d{3}):?\\s*([^\\n(]*)"));
  const QRegularExpressionMatch m = httpError.match(why);
  if (m.hasMatch())
    return {OVDownloadError::kErrHttp,
            QStringLiteral("The server answered %1 (%2): check the address, or try "
                           "again later.")
                .arg(m.captured(1), m.captured(2).trimmed())};
  if (lower.contains(QLatin1String("timed out")) ||
      lower.contains(QLatin1String("connection refused")) ||
      lower.contains(QLatin1String("name or service not known")) ||
      lower.contains(QLatin1String("network is unreachable")) ||
      lower.contains(QLatin1String("urlopen error")) ||
      lower.contains(QLatin1String("connection reset")) ||
      lower.contains(QLatin1String("remote end closed connection")))
    return {OVDownloadError::kErrNetwork,
            QStringLiteral("The page could not be reached (%1): check the connection, then retry.")
                .arg(why)};
  // An empty text matches none of the tests above and arrives here, where the exit status is all
  // there is to tell.
  if (why.isEmpty())
    return {OVDownloadError::kErrTool,
            QStringLiteral("%1 ended with status %2 without saying why: update it, then retry.")
                .arg(tool)
                .arg(exitCode)};
  return {OVDownloadError::kErrAnalysis,
          QStringLiteral("The page could not be analysed: %1").arg(why)};
}
