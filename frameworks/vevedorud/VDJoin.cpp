/*
 * Runs one ffmpeg process and reports its end once through onEnded. start() turns the request into
 * arguments and returns; the process signals bring the outcome later. stop() and the timeout only
 * set a flag and kill a running process, and the finished handler reads the flags to choose the
 * report. end() removes the output unless the run succeeded.
 */
#include "VDJoin.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>

#include "IM_Logger.h"

struct VDJoin::Private {
  VDJoin* q = nullptr;
  Request request;
  QProcess* process = nullptr;
  // The tail of ffmpeg's error output, from which the finished handler takes the reason for a
  // failure.
  QByteArray err;
  QTimer deadline;
  bool stopping = false;
  bool timedOut = false;
  bool ended = false;

  void end(bool ok, bool stopped, const OVDownloadError& e) {
    if (ended) return;
    ended = true;
    // The inputs are left alone, so a retry can use them again. The output path must not hold a
    // file worth keeping, as a failed start removes it too.
    if (!ok) QFile::remove(request.output);
    if (q->onEnded) q->onEnded(ok, stopped, e);
  }
};

VDJoin::VDJoin(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) { d->q = this; }

// Ends without calling onEnded. The output is removed even after a successful run if it is still
// under that name, so the owner must have moved it away before.
VDJoin::~VDJoin() {
  d->ended = true;
  if (d->process) {
    d->process->disconnect(this);
    d->process->kill();
    d->process->waitForFinished(3000);
    QFile::remove(d->request.output);
  }
}

void VDJoin::start(const Request& request) {
  d->request = request;
  // The muxer is named explicitly for these extensions; for others ffmpeg chooses by the output's
  // name.
  static const QHash<QString, QString> kMuxers = {
      {"mp4", "mp4"},      {"m4a", "ipod"}, {"webm", "webm"}, {"mkv", "matroska"},
      {"mka", "matroska"}, {"mp3", "mp3"},  {"mov", "mov"}};
  const QString ext = QFileInfo(request.output).suffix().toLower();
  // -y lets a leftover output be overwritten instead of ending the run, and the "error" level
  // keeps progress chatter out of the text that is later searched for a reason.
  QStringList args{QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                   QStringLiteral("error")};
  for (const QString& in : request.inputs) args << QStringLiteral("-i") << in;
  switch (request.kind) {
    case Kind::Join:
      // Takes the first video stream of input 0 and the first audio stream of input 1, so the
      // inputs must come in that order; sound inside the video file is ignored.
      args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
           << QStringLiteral("1:a:0") << QStringLiteral("-c") << QStringLiteral("copy");
      break;
    case Kind::ExtractAudio:
      args << QStringLiteral("-map") << QStringLiteral("0:a:0") << QStringLiteral("-vn")
           << QStringLiteral("-c:a") << QStringLiteral("copy");
      break;
    case Kind::ToMp3:
      args << QStringLiteral("-map") << QStringLiteral("0:a:0") << QStringLiteral("-vn")
           << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
           << QStringLiteral("320k");
      break;
  }
  // Moves the index to the front of the file, so that playback can begin before all of it is read.
  if (ext == QLatin1String("mp4") || ext == QLatin1String("m4a") || ext == QLatin1String("mov"))
    args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
  if (kMuxers.contains(ext)) args << QStringLiteral("-f") << kMuxers.value(ext);
  args << request.output;

  d->process = new QProcess(this);
  d->process->setStandardInputFile(QProcess::nullDevice());
  d->process->setStandardOutputFile(QProcess::nullDevice());
  connect(d->process, &QProcess::readyReadStandardError, this, [this] {
    d->err += d->process->readAllStandardError();
    // Past 64 KiB only the last 32 KiB stay; the deciding message comes at the end.
    if (d->err.size() > (64 << 10)) d->err = d->err.right(32 << 10);
  });
  connect(d->process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // Other errors, a kill included, are followed by finished, which reports them with the exit
    // status.
    if (e != QProcess::FailedToStart) return;
    d->end(false, false,
           {OVDownloadError::kErrTool,
            QStringLiteral("ffmpeg (%1) could not be started to join the video and its "
                           "sound: install ffmpeg or set its path, then retry; the parts "
                           "are kept.")
                .arg(d->request.ffmpeg)});
  });
  connect(d->process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    d->err += d->process->readAllStandardError();
    d->deadline.stop();
    // A stop wins over the result: a run that succeeded just before the kill is still reported as
    // stopped.
    if (d->stopping) {
      d->end(false, true, {});
      return;
    }
    const bool ok =
        status == QProcess::NormalExit && code == 0 && QFileInfo(d->request.output).size() > 0;
    if (ok) {
      d->end(true, false, {});
      return;
    }
    // The last line of the trimmed output; an empty output gives an empty string, and the exit
    // status is shown instead.
    const QString why = QString::fromUtf8(d->err.trimmed()).split(QLatin1Char('\n')).last();
    IM_Logger::share().error(QStringLiteral("vevedorud: ffmpeg failed (%1): %2")
                                 .arg(code)
                                 .arg(QString::fromUtf8(d->err)));
    if (why.contains(QLatin1String("No space left"), Qt::CaseInsensitive)) {
      d->end(false, false,
             {OVDownloadError::kErrDiskFull,
              QStringLiteral("The disk is full: free some space, then resume; the part already "
                             "downloaded is kept.")});
      return;
    }
    const QString what = d->request.kind == Kind::Join
                             ? QStringLiteral("The video and its sound could not be joined")
                             : QStringLiteral("The sound could not be taken from the download");
    d->end(false, false,
           {OVDownloadError::kErrMerge,
            QStringLiteral("%1 (%2): retry; the downloaded parts are kept.")
                .arg(what, d->timedOut     ? QStringLiteral("ffmpeg took too long")
                           : why.isEmpty() ? QStringLiteral("ffmpeg ended with status %1").arg(code)
                                           : why)});
  });
  d->deadline.setSingleShot(true);
  connect(&d->deadline, &QTimer::timeout, this, [this] {
    d->timedOut = true;
    d->process->kill();
  });
  d->deadline.start(request.timeoutMs);
  d->process->start(request.ffmpeg, args);
}

void VDJoin::stop() {
  if (!d->process || d->ended || d->stopping) return;
  d->stopping = true;
  // No process is running, so no finished signal would come to report the stop.
  if (d->process->state() == QProcess::NotRunning) {
    d->end(false, true, {});
    return;
  }
  d->process->kill();
}
