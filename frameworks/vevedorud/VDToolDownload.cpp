/*
 * Runs one yt-dlp process per download and turns its output into callbacks. start() builds the
 * arguments and connects the signals; readOut() picks the progress lines out of standard output,
 * while standard error is kept for the error message. Failing to start, finishing and being
 * stopped all lead to end(), which reports a single outcome. stop() asks the process to end and
 * kills it if it takes too long.
 */
#include "VDToolDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "IM_Logger.h"
#include "VDAnalyzer.h"
#include "VDTools.h"

namespace {
constexpr char kMarker[] = "VDPROGRESS ";

qint64 whole(const QJsonValue& v) {
  const double d = v.toDouble();
  return std::isfinite(d) && d > 0 ? qint64(d) : 0;
}
}  // namespace

struct VDToolDownload::Private {
  VDToolDownload* q = nullptr;
  Request request;
  QProcess* process = nullptr;
  QByteArray line, err;
  QTimer killTimer;
  std::unique_ptr<QTemporaryDir> cookieDir;
  bool stopping = false;
  bool ended = false;

  void end(bool ok, bool stopped, const OVDownloadError& e) {
    // Only the first outcome counts. The flag is set before the callback, so a stop() called from
    // inside it does nothing.
    if (ended) return;
    ended = true;
    if (q->onEnded) q->onEnded(ok, stopped, e);
  }

  // Output arrives in arbitrary pieces, so an unfinished line stays in the buffer for the next
  // call. The marker has 11 characters and sizeof counts 12 with the closing zero: for a marker at
  // 0 the JSON starts at 11.
  void readOut() {
    line += process->readAllStandardOutput();
    int nl;
    while ((nl = line.indexOf('\n')) >= 0) {
      const QByteArray one = line.left(nl).trimmed();
      line.remove(0, nl + 1);
      const int at = one.indexOf(kMarker);
      if (at < 0) continue;
      const QJsonObject o = QJsonDocument::fromJson(one.mid(at + int(sizeof kMarker) - 1)).object();
      if (o.isEmpty()) continue;
      qint64 total = whole(o.value(QStringLiteral("total_bytes")));
      if (total == 0) total = whole(o.value(QStringLiteral("total_bytes_estimate")));
      if (q->onProgress)
        q->onProgress(whole(o.value(QStringLiteral("downloaded_bytes"))), total,
                      whole(o.value(QStringLiteral("speed"))));
    }
    // Bounds the memory that output without line breaks can take.
    if (line.size() > (1 << 20)) line.clear();
  }
};

VDToolDownload::VDToolDownload(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {
  d->q = this;
}

VDToolDownload::~VDToolDownload() {
  // Silences the callbacks before the kill: waitForFinished() would otherwise emit finished() into
  // the handlers while the object is being destroyed.
  d->ended = true;
  if (d->process) {
    d->process->disconnect(this);
    d->process->kill();
    d->process->waitForFinished(3000);
  }
}

QStringList VDToolDownload::leftovers(const QString& output) {
  QStringList out{output, output + QStringLiteral(".part"), output + QStringLiteral(".ytdl")};
  // The fragments ("<name>.part-Frag<n>", and their own ".part") are found by
  // comparing names, not by a pattern: a title may hold "[", "*" or "?".
  const QFileInfo info(output);
  const QDir dir = info.absoluteDir();
  const QString prefix = info.fileName() + QStringLiteral(".part-Frag");
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.startsWith(prefix)) continue;
    const QStringView rest = QStringView(name).mid(prefix.size());
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].isDigit()) ++digits;
    // After the prefix, "12" and "12.part" are accepted, "12x" and a name without digits are not.
    if (digits > 0 && (digits == rest.size() || rest.mid(digits) == QLatin1String(".part")))
      out << dir.filePath(name);
  }
  return out;
}

void VDToolDownload::start(const Request& request) {
  d->request = request;
  QString output = request.output;
  output.replace(QLatin1Char('%'), QStringLiteral("%%"));  // yt-dlp reads the name as a template
  // --newline puts each progress report on its own line, as readOut() needs. The time-out is
  // rounded up to whole seconds and is at least 1: 30000 ms gives 30, 30001 gives 31, 0 gives 1.
  QStringList args{
      QStringLiteral("--ignore-config"),
      QStringLiteral("--no-warnings"),
      QStringLiteral("--newline"),
      QStringLiteral("--no-mtime"),
      QStringLiteral("--no-playlist"),
      QStringLiteral("--continue"),
      QStringLiteral("--progress-template"),
      QStringLiteral("download:") + QLatin1String(kMarker) + QStringLiteral("%(progress)j"),
      QStringLiteral("--socket-timeout"),
      QString::number(std::max(1, (request.stallMs + 999) / 1000)),
      QStringLiteral("-f"),
      request.formatId,
      QStringLiteral("-o"),
      output};
  if (request.playlistItem > 0)
    args << QStringLiteral("--playlist-items") << QString::number(request.playlistItem);
  // A bare program name is not passed on, so yt-dlp then looks for ffmpeg itself.
  if (!request.ffmpeg.isEmpty() && request.ffmpeg.contains(QLatin1Char('/')))
    args << QStringLiteral("--ffmpeg-location") << request.ffmpeg;
  // The cookie file must last as long as the process reads it, so the folder is a member and goes
  // with the object. If the file cannot be written, the download runs without cookies.
  if (!request.cookies.trimmed().isEmpty()) {
    d->cookieDir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vevedorud-XXXXXX"));
    const QString path = d->cookieDir->filePath(QStringLiteral("cookies.txt"));
    if (d->cookieDir->isValid() &&
        VDAnalyzer::writeCookieFile(request.pageUrl, request.cookies, path))
      args << QStringLiteral("--cookies") << path;
  }
  args << QStringLiteral("--") << request.pageUrl;
  d->process = new QProcess(this);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Python would otherwise hold back output to a pipe, and progress would come in late bursts.
  env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
  d->process->setProcessEnvironment(env);
  d->process->setStandardInputFile(QProcess::nullDevice());
  connect(d->process, &QProcess::readyReadStandardOutput, this, [this] { d->readOut(); });
  connect(d->process, &QProcess::readyReadStandardError, this, [this] {
    d->err += d->process->readAllStandardError();
    if (d->err.size() > (256 << 10)) d->err = d->err.right(128 << 10);
  });
  // A process that failed to start never emits finished(), so it is reported here; a crash is left
  // to the handler below.
  connect(d->process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    d->end(false, false,
           {OVDownloadError::kErrTool,
            QStringLiteral("yt-dlp (%1) could not be started: install yt-dlp or set "
                           "its path in the preferences.")
                .arg(d->request.program)});
  });
  connect(d->process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    d->readOut();
    d->err += d->process->readAllStandardError();
    d->killTimer.stop();
    // Tested before the exit status, because a process that was asked to end may look crashed or
    // failed.
    if (d->stopping) {
      d->end(false, true, {});
      return;
    }
    if (status != QProcess::NormalExit) {
      d->end(false, false,
             {OVDownloadError::kErrTool,
              QStringLiteral("yt-dlp stopped unexpectedly while downloading: resume to "
                             "continue; the part already downloaded is kept.")});
      return;
    }
    // Exit code 0 without the output file still counts as a failure.
    if (code != 0 || !QFileInfo::exists(d->request.output)) {
      d->end(false, false, VDAnalyzer::errorFromTool(QStringLiteral("yt-dlp"), code, d->err));
      return;
    }
    d->end(true, false, {});
  });
  IM_Logger::share().info(QStringLiteral("vevedorud: yt-dlp downloads format %1 of %2")
                              .arg(request.formatId, request.pageUrl));
  VDTools::endWithUs(d->process);
  d->process->start(request.program, args);
}

void VDToolDownload::stop() {
  if (!d->process || d->ended || d->stopping) return;
  d->stopping = true;
  // No finished() will follow for a process that is not running, so the end is reported at once.
  if (d->process->state() == QProcess::NotRunning) {
    d->end(false, true, {});
    return;
  }
  // yt-dlp leaves its partial files whole when asked to end.
  d->process->terminate();
  d->killTimer.setSingleShot(true);
  connect(&d->killTimer, &QTimer::timeout, this, [this] {
    if (d->process) d->process->kill();
  });
  d->killTimer.start(3000);
}
