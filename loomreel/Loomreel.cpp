#include "Loomreel.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FileUtils.h"
#include "IM_Logger.h"
#include "MenuMovieWriter.h"
#include "OVQTMenuElement.h"
#include "OVTextMenuElement.h"
#include "Process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The music is cut at this length whatever the menu's ("-t" "15").
const char* const kMusicSeconds = "15";
// How long ffmpeg gets to end after a stop before it is killed.
constexpr auto kStopGrace = std::chrono::seconds(5);

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// "Stop" texts of a failed run that the caller shows as they are.
QString cancelledText() {
  return QStringLiteral("The menu movie was stopped before it was finished.");
}

// A file name part for the current time: no spaces, colons or slashes.
QString dateTextForFileName() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
}

}  // namespace

struct Loomreel::Impl {
  Impl(const QString& imagePath, const QImage& picture, double menuLength)
      : backgroundPath(imagePath), background(picture), length(menuLength) {}

  // Everything a run works with, taken at start().
  struct Job {
    QString output;
    QString music;
    QString ffmpeg;
    float frameRate = 24.0f;
    std::vector<std::shared_ptr<MenuVideoElement>> elements;
  };
  struct Outcome {
    bool ok = false;
    QString error;
  };

  Loomreel* owner = nullptr;
  const QString backgroundPath;
  const QImage background;  // as loaded
  const double length;

  mutable std::mutex lock;  // the settings, elements and results below
  QString musicPath;
  QString ffmpegProgram = QStringLiteral("ffmpeg");
  QString outputPath;
  float frameRate = 24.0f;
  std::vector<std::shared_ptr<MenuVideoElement>> elements;
  QString tempPath;
  bool running = false;
  bool succeeded = false;
  QString errorText;

  std::atomic<bool> paused{false};
  std::atomic<bool> cancelled{false};
  std::mutex waitLock;
  std::condition_variable wake;  // a resume or a cancel during a pause

  // Held during every report, so that once setDelegate() or the destructor
  // has replaced the delegate no report reaches the old one. Recursive: a
  // delegate may change the delegate or destroy the renderer in a report.
  mutable std::recursive_mutex delegateLock;
  LoomreelDelegate* delegate = nullptr;

  std::mutex threadLock;
  std::thread thread;

  QString tempPathNow() const {
    std::lock_guard<std::mutex> l(lock);
    return tempPath;
  }

  void wakeUp() {
    std::lock_guard<std::mutex> l(waitLock);
    wake.notify_all();
  }

  void reportComposite(int64_t composed, int64_t duration) {
    std::lock_guard<std::recursive_mutex> g(delegateLock);
    if (delegate) delegate->didCompositeMovieDuraiton(composed, duration);
  }
  void reportExport(double percent) {
    if (cancelled) return;
    std::lock_guard<std::recursive_mutex> g(delegateLock);
    if (delegate) delegate->exportProgress(percent);
  }

  static void run(std::shared_ptr<Impl> self, Job job);
  Outcome renderMovie(const Job& job);
  Outcome mergeMusic(const QString& output, const QString& music, const QString& program);
  QString createTempFile(const QString& output, QString* error);
};

// ---- the run -------------------------------------------------------------

void Loomreel::Impl::run(std::shared_ptr<Impl> self, Job job) {
  Outcome outcome;
  {
    IM_LogScope scope("Loomreel render");
    try {
      outcome = self->renderMovie(job);
      if (outcome.ok && !job.music.isEmpty() && FileUtils::pathExists(job.music) &&
          !self->cancelled && !isOSOfMountainLion())
        outcome = self->mergeMusic(job.output, job.music, job.ffmpeg);
    } catch (const std::exception& e) {
      outcome = {
          false,
          QStringLiteral("The menu movie cannot be made: %1.").arg(QString::fromUtf8(e.what()))};
      const QString temp = self->tempPathNow();
      if (!temp.isEmpty()) QFile::remove(temp);
    } catch (...) {
      outcome = {false, QStringLiteral("The menu movie cannot be made: an unexpected error.")};
      const QString temp = self->tempPathNow();
      if (!temp.isEmpty()) QFile::remove(temp);
    }
    if (outcome.ok && self->cancelled) {
      // Stopped after the movie was complete: this run leaves nothing either.
      QFile::remove(job.output);
      outcome = {false, cancelledText()};
    }
    job.elements.clear();  // the renderer may go in the end report
    if (outcome.ok)
      IM_Logger::share().info(QStringLiteral("Loomreel: menu movie %1 written").arg(job.output));
    else
      IM_Logger::share().error(QStringLiteral("Loomreel: %1").arg(outcome.error));
  }
  {
    std::lock_guard<std::mutex> l(self->lock);
    self->succeeded = outcome.ok;
    self->errorText = outcome.ok ? QString() : outcome.error;
    self->running = false;
  }
  // The renderer may be destroyed from inside this report; after it only
  // this thread's own reference to the shared state is let go.
  std::lock_guard<std::recursive_mutex> g(self->delegateLock);
  if (self->delegate) self->delegate->videoCreatorDidFinish(self->owner);
}

QString Loomreel::Impl::createTempFile(const QString& output, QString* error) {
  const QFileInfo info(output);
  const QString folder = info.absolutePath();
  const QString date = dateTextForFileName();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const QString stamp = attempt == 1 ? date : QStringLiteral("%1-%2").arg(date).arg(attempt);
    const QString path =
        QStringLiteral("%1/%2_MenuCreator_%3.mov").arg(folder, info.completeBaseName(), stamp);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      *error = QStringLiteral(
                   "The menu movie cannot be made: the temporary file %1 cannot be created (%2). "
                   "Check that the folder exists and can be written to.")
                   .arg(path, systemError(errno));
      return QString();
    }
  }
  *error = QStringLiteral("The menu movie cannot be made: no free temporary file name in %1.")
               .arg(folder);
  return QString();
}

Loomreel::Impl::Outcome Loomreel::Impl::renderMovie(const Job& job) {
  // Movie time in units of 1/30000 s: one frame lasts D, the movie T.
  const double frameUnits = double(MenuMovieWriter::kTimeScale) / double(job.frameRate);
  if (!(frameUnits >= 1.0 && frameUnits <= 1e9))
    return {false,
            QStringLiteral("The menu movie cannot be made: the frame rate %1 is out of range.")
                .arg(double(job.frameRate))};
  const int64_t D = int64_t(frameUnits);
  const double totalUnits = double(D) * length * double(job.frameRate);
  if (!(totalUnits >= 1.0 && totalUnits <= 9e15))
    return {false, QStringLiteral("The menu movie cannot be made: the length %1 s is out of range.")
                       .arg(length)};
  const int64_t T = int64_t(totalUnits);

  QString error;
  const QString temp = createTempFile(job.output, &error);
  if (temp.isEmpty()) return {false, error};
  {
    std::lock_guard<std::mutex> l(lock);
    tempPath = temp;
  }
  const auto removeTemp = [&] { QFile::remove(temp); };

  // The frame: the background picture, its width and height made even for
  // the encoder (a spare column or row at the right or top stays black, so
  // the lower-left origin of the elements' frames stays where it is).
  const QSize pictureSize = background.size();
  const QSize frameSize((pictureSize.width() + 1) & ~1, (pictureSize.height() + 1) & ~1);
  QImage base(frameSize, QImage::Format_RGB32);
  base.fill(Qt::black);
  {
    QPainter p(&base);
    p.drawImage(QPoint(0, frameSize.height() - pictureSize.height()), background);
  }
  QImage canvas(frameSize, QImage::Format_RGB32);
  if (base.isNull() || canvas.isNull()) {
    removeTemp();
    return {false, QStringLiteral("The menu movie cannot be made: out of memory.")};
  }

  MenuMovieWriter writer;
  if (!writer.open(temp, frameSize, int(D), T)) {
    removeTemp();
    return {false, QStringLiteral("The menu movie cannot be written to %1: %2.")
                       .arg(temp, writer.errorString())};
  }

  int64_t composed = 0;
  while (composed < T) {
    if (cancelled) break;
    if (paused) {
      std::unique_lock<std::mutex> l(waitLock);
      wake.wait_for(l, std::chrono::milliseconds(100), [&] { return !paused || cancelled; });
      continue;
    }
    // Each frame starts from the background picture as loaded.
    std::memcpy(canvas.bits(), base.constBits(), size_t(base.sizeInBytes()));
    {
      QPainter painter(&canvas);
      for (const auto& element : job.elements) element->drawInBackgroundImage(painter, true);
    }
    if (!writer.writeFrame(canvas, composed)) {
      writer.abort();
      removeTemp();
      return {false, QStringLiteral("The menu movie cannot be written to %1: %2.")
                         .arg(temp, writer.errorString())};
    }
    composed = std::min(composed + D, T);
    reportComposite(composed, T);
  }
  if (cancelled) {
    writer.abort();
    removeTemp();
    return {false, cancelledText()};
  }

  reportExport(0.0);
  if (!writer.finish()) {
    writer.abort();
    removeTemp();
    return {false, QStringLiteral("The menu movie cannot be written to %1: %2.")
                       .arg(temp, writer.errorString())};
  }
  if (cancelled) {
    removeTemp();
    return {false, cancelledText()};
  }
  // The output path is the caller's work file: a movie an earlier run left
  // there is replaced at once, never half.
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(job.output).constData()) !=
      0) {
    const int e = errno;
    removeTemp();
    return {false, QStringLiteral("The finished menu movie cannot be moved to %1 (%2).")
                       .arg(job.output, systemError(e))};
  }
  reportExport(100.0);
  return {true, QString()};
}

// The silent movie at `output` gets the music with the ffmpeg program. The
// movie is replaced only by a complete result; when ffmpeg fails (or is not
// there) the menu keeps its silent movie.
Loomreel::Impl::Outcome Loomreel::Impl::mergeMusic(const QString& output, const QString& music,
                                                   const QString& program) {
  IM_LogScope scope("Loomreel ffmpeMergeAudio");
  const QString merged = output + QStringLiteral(".mp4");
  // The program the caller chose (the conversion engine's), by path or by
  // name in PATH.
  const QString ffmpeg = platform::Process::findExecutable(program);
  if (ffmpeg.isEmpty()) {
    IM_Logger::share().error(
        QStringLiteral(
            "Loomreel: the ffmpeg program %1 is not there; the menu %2 goes without music")
            .arg(program, output));
    return {true, QString()};
  }
  // Only the menu's own pictures and the music's sound: a video file given
  // as the music must not lend the movie its pictures (ffmpeg would take the
  // larger picture of the two on its own). Music without sound makes ffmpeg
  // fail, and the menu stays silent.
  const QStringList arguments{QStringLiteral("-i"),      music,
                              QStringLiteral("-i"),      output,
                              QStringLiteral("-map"),    QStringLiteral("1:v:0"),
                              QStringLiteral("-map"),    QStringLiteral("0:a:0"),
                              QStringLiteral("-t"),      QString::fromLatin1(kMusicSeconds),
                              QStringLiteral("-strict"), QStringLiteral("-2"),
                              QStringLiteral("-y"),      merged};
  platform::ChildProcess child;
  platform::ChildProcess::Options options;
  options.discardOutput = true;
  QString startError;
  if (!child.start(ffmpeg, arguments, options, &startError)) {
    IM_Logger::share().error(
        QStringLiteral("Loomreel: %1; the menu %2 goes without music").arg(startError, output));
    return {true, QString()};
  }
  QByteArray messages;  // the end of ffmpeg's messages, for the log
  bool stopSent = false;
  Clock::time_point stopAt;
  const auto stopIfCancelled = [&] {
    if (cancelled && !stopSent) {
      child.signal(SIGTERM);
      stopSent = true;
      stopAt = Clock::now();
    } else if (stopSent && Clock::now() - stopAt > kStopGrace) {
      child.signal(SIGKILL);
    }
  };
  while (!child.atEnd(platform::ChildProcess::Channel::Error)) {
    messages += child.read(platform::ChildProcess::Channel::Error, 100);
    if (messages.size() > 8192) messages = messages.right(4096);
    stopIfCancelled();
  }
  while (!child.waitForFinished(100)) stopIfCancelled();

  if (cancelled) {
    QFile::remove(merged);
    QFile::remove(output);  // the movie of this run; nothing is left after a stop
    return {false, cancelledText()};
  }
  const bool exited = child.exitedNormally() && child.exitStatus() == 0;
  const QFileInfo result(merged);
  if (exited && result.isFile() && result.size() > 0) {
    if (::rename(QFile::encodeName(merged).constData(), QFile::encodeName(output).constData()) == 0)
      return {true, QString()};
    IM_Logger::share().error(QStringLiteral("Loomreel: %1 cannot replace %2 (%3); the menu goes "
                                            "without music")
                                 .arg(merged, output, systemError(errno)));
  } else {
    const QString how = child.exitedNormally()
                            ? QStringLiteral("exit status %1").arg(child.exitStatus())
                            : QStringLiteral("signal %1").arg(child.termSignal());
    IM_Logger::share().error(
        QStringLiteral("Loomreel: ffmpeg could not add the music %1 to %2 (%3): %4; the menu "
                       "goes without music")
            .arg(music, output, how, QString::fromUtf8(messages.right(1024)).trimmed()));
  }
  QFile::remove(merged);
  return {true, QString()};
}

// ---- the renderer --------------------------------------------------------

std::unique_ptr<Loomreel> Loomreel::initWithBackGroundImage(const QString& imagePath,
                                                            double length) {
  IM_LogScope scope("Loomreel initWithBackGroundImage");
  if (!FileUtils::pathExists(imagePath) || !(length > 0)) return nullptr;
  QImageReader reader(imagePath);
  reader.setAutoTransform(true);
  const QImage picture = reader.read();
  if (picture.isNull()) {
    IM_Logger::share().error(
        QStringLiteral("Loomreel: the background picture %1 cannot be read (%2)")
            .arg(imagePath, reader.errorString()));
    return nullptr;
  }
  return std::unique_ptr<Loomreel>(new Loomreel(imagePath, picture, length));
}

Loomreel::Loomreel(const QString& imagePath, const QImage& picture, double length)
    : d(std::make_shared<Impl>(imagePath, picture, length)) {
  d->owner = this;
}

Loomreel::~Loomreel() {
  d->cancelled = true;
  d->wakeUp();
  {
    // Waits for a report in progress on another thread; none follows.
    std::lock_guard<std::recursive_mutex> g(d->delegateLock);
    d->delegate = nullptr;
  }
  std::lock_guard<std::mutex> l(d->threadLock);
  if (d->thread.joinable()) {
    // From a report on the render thread: the thread ends by itself and
    // holds its own reference to the shared state until then.
    if (d->thread.get_id() == std::this_thread::get_id())
      d->thread.detach();
    else
      d->thread.join();
  }
}

void Loomreel::addVideoElement(const QString& moviePath, const QRectF& area, float opacity,
                               double startAt) {
  (void)startAt;  // every element plays from its first frame
  auto element = std::make_shared<OVQTMenuElement>(moviePath, OVMenuElementBase::Video);
  element->setFrame(area);
  element->setOpcatiy(opacity);
  element->setCancelFlag(&d->cancelled);
  std::lock_guard<std::mutex> l(d->lock);
  d->elements.push_back(std::move(element));
}

void Loomreel::addImageElement(const QString& imagePath, const QRectF& area, float opacity,
                               double startAt) {
  (void)startAt;
  auto element = std::make_shared<OVQTMenuElement>(imagePath, OVMenuElementBase::StillImage);
  element->setFrame(area);
  element->setOpcatiy(opacity);
  std::lock_guard<std::mutex> l(d->lock);
  d->elements.push_back(std::move(element));
}

void Loomreel::addTextElement(const QString& title, const QRectF& area, float opacity,
                              double startAt, const QVariantMap& attributes) {
  (void)startAt;
  auto element = std::make_shared<OVTextMenuElement>(title, OVMenuElementBase::Text);
  element->setFrame(area);
  element->setOpcatiy(opacity);
  element->setAttributes(attributes);
  std::lock_guard<std::mutex> l(d->lock);
  d->elements.push_back(std::move(element));
}

void Loomreel::setBackgroundAudio(const QString& musicPath, const QVariantMap& extraInfo) {
  (void)extraInfo;
  std::lock_guard<std::mutex> l(d->lock);
  d->musicPath = musicPath;
}

void Loomreel::setFFmpegProgram(const QString& program) {
  std::lock_guard<std::mutex> l(d->lock);
  d->ffmpegProgram = program;
}

void Loomreel::setOutputPath(const QString& path) {
  std::lock_guard<std::mutex> l(d->lock);
  d->outputPath = path;
}

void Loomreel::setFramerate(float fps) {
  std::lock_guard<std::mutex> l(d->lock);
  d->frameRate = fps;
}

void Loomreel::setDelegate(LoomreelDelegate* delegate) {
  std::lock_guard<std::recursive_mutex> g(d->delegateLock);
  d->delegate = delegate;
}

LoomreelDelegate* Loomreel::delegate() const {
  std::lock_guard<std::recursive_mutex> g(d->delegateLock);
  return d->delegate;
}

QString Loomreel::tempFilePath() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->tempPath;
}

void Loomreel::start() {
  IM_LogScope scope("Loomreel start");
  std::lock_guard<std::mutex> t(d->threadLock);
  Impl::Job job;
  {
    std::lock_guard<std::mutex> l(d->lock);
    if (!(d->frameRate > 0)) throw std::invalid_argument("帧率不是正数");
    if (!(d->length > 0)) throw std::invalid_argument("输出时长不是正数");
    if (d->outputPath.isEmpty()) throw std::invalid_argument("输出路径为空");
    if (d->running) throw std::logic_error("the menu movie is already being rendered");
    job.output = d->outputPath;
    job.music = d->musicPath;
    job.ffmpeg = d->ffmpegProgram;
    job.frameRate = d->frameRate;
    job.elements = d->elements;
    d->running = true;
    d->succeeded = false;
    d->errorText.clear();
    d->tempPath.clear();
  }
  if (d->thread.joinable()) {
    // The last run has reported its end; its thread is ending.
    if (d->thread.get_id() == std::this_thread::get_id())
      d->thread.detach();  // started again from that report
    else
      d->thread.join();
  }
  d->paused = false;
  d->cancelled = false;
  d->thread = std::thread(&Impl::run, d, std::move(job));
}

void Loomreel::pause() { d->paused = true; }

void Loomreel::resume() {
  d->paused = false;
  d->wakeUp();
}

void Loomreel::cancel() {
  d->cancelled = true;
  d->wakeUp();
}

bool Loomreel::succeeded() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->succeeded;
}

QString Loomreel::errorText() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->errorText;
}

bool Loomreel::isOSOfMountainLion() { return false; }

std::optional<std::pair<int, int>> Loomreel::GetPipe() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) return std::make_pair(fds[0], fds[1]);
  }
  return std::nullopt;
}
