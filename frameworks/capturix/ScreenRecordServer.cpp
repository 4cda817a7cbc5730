#include "ScreenRecordServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThreadPool>
#include <cstring>
#include <memory>

#include "Bundle.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "Process.h"
#include "RecordAreaWindow.h"
#include "RecordControlWindow.h"
#include "RecordingFiles.h"
#include "ScreenCastPortal.h"
#include "ScreenRecordServerDelegate.h"
#include "SoundMonitorSource.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

QString ffmpegProgram() { return platform::Process::findExecutable(QStringLiteral("ffmpeg")); }

// After terminate() the child gets this long before it is killed.
constexpr int kKillAfterMs = 4000;

}  // namespace

ScreenRecordServer* ScreenRecordServer::sharedScreenRecordServer() {
  static ScreenRecordServer* shared = new ScreenRecordServer;
  return shared;
}

ScreenRecordServer::ScreenRecordServer() {
  fileWatch_.setInterval(500);
  connect(&fileWatch_, &QTimer::timeout, this, &ScreenRecordServer::watchCaptureFile);
  stopTimer_.setSingleShot(true);
  connect(&stopTimer_, &QTimer::timeout, this, [this] {
    if (!capture_ || capture_->state() == QProcess::NotRunning) return;
    if (state_ == State::Stopping) {
      IM_Logger::share().error("screen recorder: ffmpeg did not finish after Stop; terminating it");
      state_ = State::Finishing;  // the next timeout kills
      capture_->terminate();
      stopTimer_.start(kKillAfterMs);
    } else {
      capture_->kill();
    }
  });
}

ScreenRecordServer::~ScreenRecordServer() {
  closeWindows();
  for (QProcess* p : {capture_, remux_}) {
    if (p && p->state() != QProcess::NotRunning) {
      p->disconnect(this);
      p->kill();
      p->waitForFinished(2000);
    }
  }
}

void ScreenRecordServer::setDelegate(ScreenRecordServerDelegate* delegate) {
  std::lock_guard<std::mutex> lock(delegateMutex_);
  delegate_ = delegate;
}

void ScreenRecordServer::disConnection() { setDelegate(nullptr); }

ScreenRecordServerDelegate* ScreenRecordServer::delegate() const {
  std::lock_guard<std::mutex> lock(delegateMutex_);
  return delegate_;
}

void ScreenRecordServer::notifyStarted() {
  if (auto* d = delegate()) d->screenRecordIsStartNeedUpdateButtonState();
}
void ScreenRecordServer::notifyFailed() {
  if (auto* d = delegate()) d->screenRecordIsFailed();
}
void ScreenRecordServer::notifyOver(const QString& path) {
  if (auto* d = delegate()) d->screenRecordIsOverNeedAddFileToResource(path);
}
void ScreenRecordServer::notifyStopped() {
  if (auto* d = delegate()) d->screenRecordIsStoppedNeedUpdateButtonState();
}

ScreenRecordServer::Session ScreenRecordServer::currentSession() {
  const QByteArray type = qgetenv("XDG_SESSION_TYPE").toLower();
  const bool hasX = !qgetenv("DISPLAY").isEmpty();
  const bool hasWayland = !qgetenv("WAYLAND_DISPLAY").isEmpty() || type == "wayland";
  // An X server on a Wayland desktop (Xwayland) shows only X clients, so the
  // portal is the way there unless the session says it is X11.
  if (hasX && (!hasWayland || type == "x11")) return Session::X11;
  if (hasWayland) return Session::Wayland;
  return Session::None;
}

QString ScreenRecordServer::outputFolder() const {
  return outputFolder_.isEmpty() ? platform::Paths::movies() : outputFolder_;
}

qint64 ScreenRecordServer::captureProcessId() const {
  return capture_ && capture_->state() != QProcess::NotRunning ? capture_->processId() : 0;
}

QString ScreenRecordServer::recordingStem() const {
  return QStringLiteral("Screen Recording ") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

QStringList ScreenRecordServer::captureArguments(const QString& display, const QRect& area,
                                                 const QString& monitor, const QString& output) {
  QStringList a{QStringLiteral("-hide_banner"),  QStringLiteral("-loglevel"),
                QStringLiteral("error"),         QStringLiteral("-nostats"),
                QStringLiteral("-progress"),     QStringLiteral("pipe:1"),
                QStringLiteral("-stats_period"), QStringLiteral("0.25")};
  a << QStringLiteral("-thread_queue_size") << QStringLiteral("1024") << QStringLiteral("-f")
    << QStringLiteral("x11grab") << QStringLiteral("-framerate") << QStringLiteral("30");
  if (area.isEmpty()) {
    // Without a size x11grab takes the whole screen.
    a << QStringLiteral("-i") << display;
  } else {
    a << QStringLiteral("-video_size")
      << QStringLiteral("%1x%2").arg(area.width()).arg(area.height()) << QStringLiteral("-i")
      << QStringLiteral("%1+%2,%3").arg(display).arg(area.x()).arg(area.y());
  }
  if (!monitor.isEmpty()) {
    // The sound starts on the picture's clock. ffmpeg starts each input's
    // timestamps at its own first one; the sound source opens a moment after
    // the screen (up to seconds on a busy machine), and ffmpeg 7 keeps the
    // pictures of that moment, so the sound came early by as much. Both
    // devices stamp with the wall clock: -isync keeps their distance.
    a << QStringLiteral("-isync") << QStringLiteral("0") << QStringLiteral("-thread_queue_size")
      << QStringLiteral("1024") << QStringLiteral("-f") << QStringLiteral("pulse")
      << QStringLiteral("-i") << monitor;
  }
  a << QStringLiteral("-map") << QStringLiteral("0:v");
  if (!monitor.isEmpty()) a << QStringLiteral("-map") << QStringLiteral("1:a");
  // 4:2:0 needs even sides; a whole screen of odd size loses its last line.
  if (area.isEmpty())
    a << QStringLiteral("-vf") << QStringLiteral("crop=trunc(iw/2)*2:trunc(ih/2)*2");
  a << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
    << QStringLiteral("ultrafast") << QStringLiteral("-tune") << QStringLiteral("zerolatency")
    << QStringLiteral("-crf") << QStringLiteral("23") << QStringLiteral("-pix_fmt")
    << QStringLiteral("yuv420p");
  if (!monitor.isEmpty())
    a << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
      << QStringLiteral("160k");
  // Every packet reaches the file at once and clusters stay short, so a
  // killed recorder leaves all but the last moment readable.
  a << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("-f")
    << QStringLiteral("matroska") << QStringLiteral("-cluster_time_limit")
    << QStringLiteral("1000");
  // The output is the recorder's own fresh, empty file, made and locked
  // before ffmpeg starts (RecordingFiles::createCapture()): ffmpeg writes
  // into it, as the same file, rather than refusing it for existing.
  a << QStringLiteral("-y") << output;
  return a;
}

void ScreenRecordServer::launchScreenRecordClient() {
  IM_Logger::share().info("%s Enter", __func__);
  if (state_ != State::Idle) {
    IM_Logger::share().error("screen recorder: a recording is already running");
    if (areaWindow_) areaWindow_->raise();
    // This launch ends here, so its client is not left waiting.
    notifyStopped();
    return;
  }
  recoverAbandonedRecordings();
  if (currentSession() == Session::Wayland) {
    startWayland();
    return;
  }
  state_ = State::Choosing;
  areaWindow_ = new RecordAreaWindow(
      [this](const QRect& area) {
        state_ = State::Idle;
        startRecording(area);
      },
      [this] {
        if (state_ != State::Choosing) return;
        IM_Logger::share().info("screen recorder: area choice cancelled");
        state_ = State::Idle;
        notifyStopped();
      });
  areaWindow_->showOnScreen();
}

bool ScreenRecordServer::startRecording(const QRect& area) {
  if (state_ != State::Idle) {
    IM_Logger::share().error("screen recorder: busy, not starting another recording");
    return false;
  }
  lastError_.clear();
  switch (currentSession()) {
    case Session::X11:
      return startX11(area);
    case Session::Wayland:
      return startWayland();
    case Session::None:
      break;
  }
  fail(
      localized("Screen recording needs a desktop session (X11 or Wayland): start Razodev from "
                "your desktop and try again."));
  return false;
}

bool ScreenRecordServer::startX11(const QRect& requested) {
  const QString ffmpeg = ffmpegProgram();
  if (ffmpeg.isEmpty()) {
    fail(
        localized("Screen recording needs the ffmpeg program: install the package \"ffmpeg\" "
                  "and try again."));
    return false;
  }
  QRect area = requested.normalized();
  if (!area.isEmpty()) {
    // 4:2:0 video needs even sides.
    area.setWidth(std::max(2, area.width() & ~1));
    area.setHeight(std::max(2, area.height() & ~1));
    area.moveTo(std::max(0, area.x()), std::max(0, area.y()));
  }
  stopBy_ = StopBy::QuitKey;
  soundSource_.clear();
  if (recordsSound_) {
    QString why;
    soundSource_ = SoundMonitorSource::defaultMonitor(&why);
    if (soundSource_.isEmpty())
      IM_Logger::share().error("screen recorder: recording without sound: %s", qPrintable(why));
  }
  folder_ = outputFolder();
  if (!QDir().mkpath(folder_)) {
    fail(localized("The folder for recordings cannot be made: ") + folder_);
    return false;
  }
  captureFile_ = RecordingFiles::createCapture(folder_);
  if (!captureFile_.isHeld()) {
    fail(localized("The screen recording could not start: ") +
         QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  capturePath_ = captureFile_.path();
  return launchCapture(ffmpeg,
                       captureArguments(QString::fromLocal8Bit(qgetenv("DISPLAY")), area,
                                        soundSource_, capturePath_),
                       area);
}

bool ScreenRecordServer::launchCapture(const QString& program, const QStringList& args,
                                       const QRect& area, int inheritedFd) {
  capture_ = new QProcess(this);
  // The capture's file is named relative to its folder (GStreamer's road).
  capture_->setWorkingDirectory(QFileInfo(capturePath_).absolutePath());
  const pid_t parent = ::getpid();
  const int lockFd = captureFile_.fd();
  capture_->setChildProcessModifier([inheritedFd, lockFd, parent] {
    // The PipeWire remote and the lock on the capture file are the
    // descriptors the child inherits. With the lock, a capture that finishes
    // its file after this program died (below) is still known to be written;
    // no other child gets it.
    if (inheritedFd >= 0) ::fcntl(inheritedFd, F_SETFD, 0);
    if (lockFd >= 0) ::fcntl(lockFd, F_SETFD, 0);
    // The capture never outlives the program: when the program dies (a
    // crash, a kill) the child gets the interrupt on which ffmpeg and
    // gst-launch -e finish the file and end, instead of recording on.
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    if (::getppid() != parent) ::raise(SIGINT);  // it died before the line above
  });
  progress_.clear();
  errorTail_.clear();
  stopRequested_ = false;
  // Output arrives a few lines at a time (the progress report, four times a
  // second); nothing polls it.
  connect(capture_, &QProcess::readyReadStandardOutput, this, &ScreenRecordServer::onCaptureOutput);
  connect(capture_, &QProcess::readyReadStandardError, this, [this] {
    errorTail_ += capture_->readAllStandardError();
    if (errorTail_.size() > 4096) errorTail_ = errorTail_.right(4096);
  });
  connect(capture_, &QProcess::finished, this, &ScreenRecordServer::onCaptureFinished);
  IM_Logger::share().info("screen recorder: %s %s", qPrintable(program),
                          qPrintable(args.join(QLatin1Char(' '))));
  state_ = State::Starting;
  capture_->start(program, args);
  const bool started = capture_->waitForStarted(10000);
  if (inheritedFd >= 0) ::close(inheritedFd);
  if (stopBy_ == StopBy::Interrupt && started) {
    captureStartMs_ = QDateTime::currentMSecsSinceEpoch();
    fileWatch_.start();
  }
  if (!started) {
    const QString why = capture_->errorString();
    capture_->deleteLater();
    capture_ = nullptr;
    state_ = State::Idle;
    QFile::remove(capturePath_);
    captureFile_.release();
    fail(localized("The screen recording could not start: ") + why);
    return false;
  }
  if (showsWindows_) {
    control_ = new RecordControlWindow([this] { stopRecording(); });
    control_->setAttribute(Qt::WA_DeleteOnClose);
    control_->showBeside(area);
  }
  return true;
}

void ScreenRecordServer::onCaptureOutput() {
  progress_ += capture_->readAllStandardOutput();
  qint64 outTimeUs = -1;
  qsizetype end;
  while ((end = progress_.indexOf('\n')) >= 0) {
    const QByteArray line = progress_.left(end).trimmed();
    progress_.remove(0, end + 1);
    if (line.startsWith("out_time_us=")) outTimeUs = line.mid(12).toLongLong();
  }
  if (outTimeUs <= 0) return;
  if (control_) control_->setElapsedSeconds(outTimeUs / 1000000);
  if (state_ == State::Starting) {
    state_ = State::Recording;
    IM_Logger::share().info("screen recorder: capturing into %s", qPrintable(capturePath_));
    notifyStarted();
  }
}

void ScreenRecordServer::stopRecording() {
  switch (state_) {
    case State::Choosing:
      if (areaWindow_) areaWindow_->close();
      if (portal_) {
        // Still asking the desktop: no recording.
        portal_->deleteLater();
        portal_ = nullptr;
        state_ = State::Idle;
        notifyStopped();
      }
      return;
    case State::Starting:
    case State::Recording:
      break;
    default:
      return;
  }
  state_ = State::Stopping;
  stopRequested_ = true;
  if (control_) control_->setStopping();
  // ffmpeg finishes its file on 'q'; a child that does not is terminated.
  if (stopBy_ == StopBy::Interrupt) {
    // gst-launch -e ends the stream on an interrupt and closes the file.
    // (Its number is its own while QProcess has not reaped it, which is
    // while processId() is not 0; 0 would be this whole process group.)
    if (const qint64 pid = capture_->processId(); pid > 0) ::kill(pid_t(pid), SIGINT);
  } else {
    capture_->write("q");
    capture_->closeWriteChannel();
  }
  stopTimer_.start(stopTimeoutMs_);
}

void ScreenRecordServer::onCaptureFinished() {
  stopTimer_.stop();
  fileWatch_.stop();
  if (portal_) {
    portal_->close();
    portal_->deleteLater();
    portal_ = nullptr;
  }
  const bool crashed = capture_->exitStatus() == QProcess::CrashExit;
  const int code = capture_->exitCode();
  errorTail_ += capture_->readAllStandardError();
  capture_->deleteLater();
  capture_ = nullptr;
  const QString tail = QString::fromLocal8Bit(errorTail_).trimmed().right(600);
  const bool requested = stopRequested_;
  if (!requested || crashed || code != 0)
    IM_Logger::share().error("screen recorder: capture ended %s (exit %d%s): %s",
                             requested ? "after Stop" : "by itself", code,
                             crashed ? ", crashed" : "", qPrintable(tail));
  const QFileInfo file(capturePath_);
  if (!file.exists() || file.size() == 0) {
    QFile::remove(capturePath_);
    captureFile_.release();
    closeWindows();
    state_ = State::Idle;
    fail(localized("The screen recording could not start: ") +
         (tail.isEmpty() ? localized("the recorder ended at once.") : tail));
    return;
  }
  if (!requested) {
    // The capture broke off; what it wrote is still kept.
    lastError_ = localized("The screen recording stopped unexpectedly; what was recorded is kept.");
    notifyFailed();
  }
  state_ = State::Finishing;
  if (control_) control_->setStopping();
  remux();
}

void ScreenRecordServer::remux() {
  const QString ffmpeg = ffmpegProgram();
  const QString out = RecordingFiles::remuxPath(capturePath_);
  QFile::remove(out);  // our own hidden leftover of this very capture, if any
  remux_ = new QProcess(this);
  connect(remux_, &QProcess::finished, this, &ScreenRecordServer::onRemuxFinished);
  remux_->setProcessChannelMode(QProcess::MergedChannels);
  remux_->start(ffmpeg,
                {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                 QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                 capturePath_, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                 QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                 QStringLiteral("-f"), QStringLiteral("mp4"), QStringLiteral("-n"), out});
}

void ScreenRecordServer::onRemuxFinished(int exitCode, QProcess::ExitStatus status) {
  const QString log = QString::fromLocal8Bit(remux_->readAll()).trimmed().right(600);
  remux_->deleteLater();
  remux_ = nullptr;
  const QString out = RecordingFiles::remuxPath(capturePath_);
  if (status != QProcess::NormalExit || exitCode != 0 || QFileInfo(out).size() == 0) {
    QFile::remove(out);
    keepCaptureAfterFailure(log);
    return;
  }
  const QString final = RecordingFiles::claim(out, folder_, recordingStem(), QStringLiteral("mp4"));
  if (final.isEmpty()) {
    QFile::remove(out);
    keepCaptureAfterFailure(QString::fromLocal8Bit(strerror(errno)));
    return;
  }
  // The MP4 is complete and named: the capture has served.
  QFile::remove(capturePath_);
  captureFile_.release();
  closeWindows();
  state_ = State::Idle;
  IM_Logger::share().info("screen recorder: recorded %s", qPrintable(final));
  notifyOver(final);
  notifyStopped();
}

void ScreenRecordServer::keepCaptureAfterFailure(const QString& why) {
  IM_Logger::share().error("screen recorder: remux failed: %s", qPrintable(why));
  closeWindows();
  state_ = State::Idle;
  // The capture is a playable file: give it a visible name rather than lose it.
  const QString kept =
      RecordingFiles::claim(capturePath_, folder_, recordingStem(), QStringLiteral("mkv"));
  // Kept under its hidden name when it cannot be named: the next start
  // recovers it.
  captureFile_.release();
  fail(localized("The recording could not be saved as MP4; it is kept as ") +
       (kept.isEmpty() ? capturePath_ : kept));
}

void ScreenRecordServer::fail(const QString& message) {
  lastError_ = message;
  IM_Logger::share().error("screen recorder: %s", qPrintable(message));
  if (showsWindows_) {
    auto* box = new QMessageBox(QMessageBox::Warning, localized("Screen Recording"), message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  }
  notifyFailed();
  notifyStopped();
}

void ScreenRecordServer::closeWindows() {
  if (control_) {
    control_->setStopping();  // closing must not stop again
    control_->close();
  }
  if (areaWindow_) areaWindow_->deleteLater();
}

void ScreenRecordServer::recoverAbandonedRecordings(
    std::function<void(const QString& path)> recovered) {
  const QString folder = outputFolder();
  // The search touches the disk (a folder of many videos, a slow mount):
  // never on the main thread.
  QThreadPool::globalInstance()->start([this, folder, recovered = std::move(recovered)] {
    // The captures' locks travel with them to the main thread.
    auto captures = std::make_shared<std::vector<CaptureLock>>();
    for (CaptureLock& capture : RecordingFiles::abandonedCaptures(folder)) {
      // An empty capture holds nothing to keep (its lock is held here).
      if (capture.size() == 0)
        QFile::remove(capture.path());
      else
        captures->push_back(std::move(capture));
    }
    if (captures->empty()) return;
    // The recorder lives as long as the process.
    QMetaObject::invokeMethod(
        this,
        [this, folder, captures, recovered] {
          recoverCaptures(folder, std::move(*captures), recovered);
        },
        Qt::QueuedConnection);
  });
}

void ScreenRecordServer::recoverCaptures(const QString& folder, std::vector<CaptureLock> captures,
                                         const std::function<void(const QString&)>& recovered) {
  const QString ffmpeg = ffmpegProgram();
  if (ffmpeg.isEmpty()) {
    IM_Logger::share().error("screen recorder: %lld recordings to recover, but no ffmpeg",
                             qlonglong(captures.size()));
    return;
  }
  for (CaptureLock& lock : captures) {
    // Held until the capture is removed or renamed, or the remux is given up.
    auto held = std::make_shared<CaptureLock>(std::move(lock));
    const QString capture = held->path();
    IM_Logger::share().info("screen recorder: recovering %s", qPrintable(capture));
    const QString out = RecordingFiles::remuxPath(capture);
    QFile::remove(out);
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::MergedChannels);
    connect(p, &QProcess::errorOccurred, this, [p](QProcess::ProcessError error) {
      // No finished() follows: the process and its lock go here.
      if (error == QProcess::FailedToStart) p->deleteLater();
    });
    connect(p, &QProcess::finished, this,
            [p, held, capture, out, folder, recovered](int code, QProcess::ExitStatus st) {
              p->deleteLater();
              const QString stem =
                  QStringLiteral("Recovered Recording ") +
                  QFileInfo(capture).lastModified().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
              QString kept;
              if (st == QProcess::NormalExit && code == 0 && QFileInfo(out).size() > 0)
                kept = RecordingFiles::claim(out, folder, stem, QStringLiteral("mp4"));
              if (!kept.isEmpty()) {
                QFile::remove(capture);
              } else {
                QFile::remove(out);
                kept = RecordingFiles::claim(capture, folder, stem, QStringLiteral("mkv"));
              }
              held->release();
              IM_Logger::share().info("screen recorder: recovered recording kept as %s",
                                      qPrintable(kept));
              if (!kept.isEmpty() && recovered) recovered(kept);
            });
    p->start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                      QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                      capture, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"),
                      QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("mp4"),
                      QStringLiteral("-n"), out});
  }
}

QStringList ScreenRecordServer::pipewireCaptureArguments(int fd, quint32 node,
                                                         const QString& monitor,
                                                         const QString& output) {
  QStringList a{QStringLiteral("-e"),
                QStringLiteral("-q"),
                QStringLiteral("pipewiresrc"),
                QStringLiteral("fd=%1").arg(fd),
                QStringLiteral("path=%1").arg(node),
                QStringLiteral("do-timestamp=true"),
                QStringLiteral("!"),
                QStringLiteral("videoconvert"),
                QStringLiteral("!"),
                QStringLiteral("video/x-raw,format=I420"),
                QStringLiteral("!"),
                QStringLiteral("x264enc"),
                QStringLiteral("tune=zerolatency"),
                QStringLiteral("speed-preset=ultrafast"),
                QStringLiteral("!"),
                QStringLiteral("queue"),
                QStringLiteral("!"),
                QStringLiteral("matroskamux"),
                QStringLiteral("name=mux"),
                QStringLiteral("!"),
                QStringLiteral("filesink"),
                // The bare name of our own file: the folder never enters the
                // pipeline's text, whatever quotes or backslashes it holds.
                QStringLiteral("location=") + QFileInfo(output).fileName()};
  if (!monitor.isEmpty()) {
    a << QStringLiteral("pulsesrc") << QStringLiteral("device=") + monitor
      << QStringLiteral("do-timestamp=true") << QStringLiteral("!")
      << QStringLiteral("audioconvert") << QStringLiteral("!") << QStringLiteral("audioresample")
      << QStringLiteral("!") << QStringLiteral("avenc_aac") << QStringLiteral("!")
      << QStringLiteral("aacparse") << QStringLiteral("!") << QStringLiteral("queue")
      << QStringLiteral("!") << QStringLiteral("mux.");
  }
  return a;
}

bool ScreenRecordServer::startWayland() {
  const QString gst = platform::Process::findExecutable(QStringLiteral("gst-launch-1.0"));
  const QString inspect = platform::Process::findExecutable(QStringLiteral("gst-inspect-1.0"));
  bool elements = !gst.isEmpty() && !inspect.isEmpty();
  for (const char* e : {"pipewiresrc", "x264enc", "matroskamux", "pulsesrc", "avenc_aac"}) {
    if (!elements) break;
    elements =
        platform::Process::run(inspect, {QStringLiteral("--exists"), QString::fromLatin1(e)}, 10000)
            .succeeded();
  }
  if (!elements || ffmpegProgram().isEmpty()) {
    fail(localized(
        "Screen recording on this Wayland desktop needs GStreamer's PipeWire recording "
        "and ffmpeg: install the packages \"gstreamer1.0-tools\", \"gstreamer1.0-pipewire\", "
        "\"gstreamer1.0-plugins-good\", \"gstreamer1.0-plugins-ugly\", \"gstreamer1.0-libav\" "
        "and \"ffmpeg\", or log in to an X11 session, then record again."));
    return false;
  }
  auto* portal = new ScreenCastPortal(QDBusConnection::sessionBus(), this);
  if (!portal->isAvailable()) {
    delete portal;
    fail(
        localized("Screen recording needs the desktop's screen-cast portal on Wayland: install "
                  "\"xdg-desktop-portal\" with the portal of your desktop (GNOME, KDE or wlroots), "
                  "or log in to an X11 session, then record again."));
    return false;
  }
  folder_ = outputFolder();
  if (!QDir().mkpath(folder_)) {
    delete portal;
    fail(localized("The folder for recordings cannot be made: ") + folder_);
    return false;
  }
  portal_ = portal;
  state_ = State::Choosing;  // the desktop's dialog picks the screen
  portal_->start([this](int fd, quint32 node) { onPortalReady(fd, node); },
                 [this](const QString& why) {
                   if (portal_) portal_->deleteLater();
                   portal_ = nullptr;
                   state_ = State::Idle;
                   fail(localized("The desktop did not share the screen: ") + why);
                 });
  return true;
}

void ScreenRecordServer::onPortalReady(int fd, quint32 node) {
  if (state_ != State::Choosing || fd < 0) {
    if (fd >= 0) ::close(fd);
    return;
  }
  state_ = State::Idle;
  stopBy_ = StopBy::Interrupt;
  soundSource_.clear();
  if (recordsSound_) {
    QString why;
    soundSource_ = SoundMonitorSource::defaultMonitor(&why);
    if (soundSource_.isEmpty())
      IM_Logger::share().error("screen recorder: recording without sound: %s", qPrintable(why));
  }
  captureFile_ = RecordingFiles::createCapture(folder_);
  if (!captureFile_.isHeld()) {
    const QString why = QString::fromLocal8Bit(strerror(errno));
    ::close(fd);
    if (portal_) {
      portal_->close();
      portal_->deleteLater();
      portal_ = nullptr;
    }
    fail(localized("The screen recording could not start: ") + why);
    return;
  }
  capturePath_ = captureFile_.path();
  launchCapture(platform::Process::findExecutable(QStringLiteral("gst-launch-1.0")),
                pipewireCaptureArguments(fd, node, soundSource_, capturePath_), QRect(), fd);
}

void ScreenRecordServer::watchCaptureFile() {
  // Twice a second while the capture runs: started, and the time so far.
  if (!capture_) {
    fileWatch_.stop();
    return;
  }
  if (state_ == State::Starting && QFileInfo(capturePath_).size() > 0) {
    state_ = State::Recording;
    captureStartMs_ = QDateTime::currentMSecsSinceEpoch();
    notifyStarted();
  }
  if (control_ && state_ == State::Recording)
    control_->setElapsedSeconds((QDateTime::currentMSecsSinceEpoch() - captureStartMs_) / 1000);
}
