#include "ThumbnailCenter.h"

#include "DVDFunctions.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaDecoder.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRunnable>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_map>

#include <sys/stat.h>

// Cached pictures are named
//   <source>_<time ms>_<program>_<W>x<H>[_a].jpg
// where <source> is a hash of the source path, its size and its change time
// (so a changed file is never answered with an old picture), and "_a" marks
// a picture taken at the time the center chose itself.

namespace {

constexpr int kDecodeTimeLimitMs = 20000;
constexpr int kJpegQuality = 85;
const QSize kLevelZeroSize(240, 135);

std::mutex g_centersMutex;
// Never destroyed: targets may go away during the end of the process.
std::set<ThumbnailCenter*>& liveCenters() {
  static auto* centers = new std::set<ThumbnailCenter*>;
  return *centers;
}

qint64 toMs(double seconds) { return qint64(std::llround(seconds * 1000.0)); }

// What identifies one version of a source: for a DVD title its DVD, for a
// DVD folder its information file.
QFileInfo versionFile(const QString& path) {
  QFileInfo fi(path);
  if (!fi.exists()) {
    QString dvd;
    int title = 0;
    if (SplitDVDTitlePath(path, &dvd, &title)) fi = QFileInfo(dvd);
  }
  if (fi.isDir()) {
    for (const QString& ifo : {QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS.IFO"),
                               QStringLiteral("video_ts/video_ts.ifo"), QStringLiteral("video_ts.ifo")}) {
      QFileInfo inner(fi.absoluteFilePath() + QLatin1Char('/') + ifo);
      if (inner.isFile()) return inner;
    }
  }
  return fi;
}

// Whether the path names something a picture may be read from: a regular
// file, or a DVD title on a folder, an image or a drive. FIFOs, sockets and
// character devices are never opened (reading one could wait for ever).
bool isPictureSource(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
  QString dvd;
  int title = 0;
  if (!SplitDVDTitlePath(path, &dvd, &title) || ::stat(QFile::encodeName(dvd).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

// "" when the source cannot be found or read.
QString sourceKey(const QString& path) {
  if (path.isEmpty() || !isPictureSource(path)) return {};
  const QFileInfo fi = versionFile(path);
  if (!fi.exists()) return {};
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(path.toUtf8());
  hash.addData(QByteArray("\n") + QByteArray::number(fi.size()) + '\n' +
               QByteArray::number(fi.lastModified().toMSecsSinceEpoch()));
  return QString::fromLatin1(hash.result().toHex().left(24));
}

struct CacheName {
  qint64 ms = 0;
  int program = -1;
  bool chosenTime = false;
};

// Parses "<source>_<ms>_<program>_<W>x<H>[_a].jpg".
bool parseName(const QString& fileName, CacheName* out) {
  if (!fileName.endsWith(QLatin1String(".jpg"))) return false;
  const QStringList parts = fileName.chopped(4).split(QLatin1Char('_'));
  if (parts.size() < 4 || parts.size() > 5) return false;
  bool ok1 = false, ok2 = false;
  out->ms = parts[1].toLongLong(&ok1);
  out->program = parts[2].toInt(&ok2);
  out->chosenTime = parts.size() == 5 && parts[4] == QLatin1String("a");
  return ok1 && ok2;
}

QString sizeText(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

}  // namespace

ThumbnailTarget::~ThumbnailTarget() {
  std::lock_guard<std::mutex> lock(g_centersMutex);
  for (ThumbnailCenter* center : liveCenters()) center->detachTarget(this);
}

struct ThumbnailCenter::Impl {
  // State shared with workers and queued answers, which may outlive a turn
  // of the center's own life.
  struct Shared {
    std::mutex mutex;
    std::unordered_map<quint64, ThumbnailTarget*> live;  // request id -> target still waiting
    int outstanding = 0;                                 // answers not yet delivered
    std::atomic<bool> stopping{false};
    std::atomic<quint64> decodes{0};
  };

  struct Waiter {
    quint64 id;
    int program;   // as the caller named it
    double time;   // as requested; < 0: the center's choice
  };

  struct Job {
    QString key;         // pending-table key
    QString path;
    QString source;      // source hash
    double time = -1;    // < 0: the center chooses
    int program = -1;
    int videoStreamID = -1;
    QSize size;
    QList<Waiter> waiters;
  };

  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  QHash<QString, std::shared_ptr<Job>> pending;  // guarded by shared->mutex
  quint64 nextId = 1;                            // guarded by shared->mutex
  std::unique_ptr<QThreadPool> pool;

  class Runner;
  void request(const QString& path, ThumbnailTarget* target, const QSize& size, double time, int program,
               int videoStreamID);

  static void deliver(const std::shared_ptr<Shared>& shared, quint64 id, const QString& path, double time,
                      int program) {
    platform::MainThread::post([shared, id, path, time, program] {
      ThumbnailTarget* target = nullptr;
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        auto it = shared->live.find(id);
        if (it != shared->live.end()) {
          target = it->second;
          shared->live.erase(it);
        }
        --shared->outstanding;
      }
      if (target) target->onThumbnailEnd(path, time, program);
    });
  }
};

namespace {

QString cacheDir() { return platform::Paths::caches() + QStringLiteral("/Razodev/Thumbnails"); }

// An existing picture for the job, "" when none. `chosenMs` receives the
// time of a picture taken at the center's choice.
QString findCached(const QString& source, double time, int program, const QSize& size, qint64* chosenMs) {
  const QString dir = cacheDir();
  const QString tail = QStringLiteral("_%1_%2").arg(program).arg(sizeText(size));
  if (time >= 0) {
    const QString base = dir + QLatin1Char('/') + source + QLatin1Char('_') + QString::number(toMs(time)) + tail;
    for (const QString& candidate : {base + QStringLiteral(".jpg"), base + QStringLiteral("_a.jpg")})
      if (QFileInfo(candidate).isFile()) return candidate;
    return {};
  }
  const QStringList names = QDir(dir).entryList({source + QStringLiteral("_*") + tail + QStringLiteral("_a.jpg")},
                                                QDir::Files, QDir::Time);
  for (const QString& name : names) {
    CacheName parsed;
    if (!parseName(name, &parsed)) continue;
    if (chosenMs) *chosenMs = parsed.ms;
    return dir + QLatin1Char('/') + name;
  }
  return {};
}

}  // namespace

class ThumbnailCenter::Impl::Runner : public QRunnable {
 public:
  Runner(ThumbnailCenter::Impl* center, std::shared_ptr<ThumbnailCenter::Impl::Job> job)
      : center_(center), shared_(center->shared), job_(std::move(job)) {}

  void run() override {
    double answerTime = job_->time;
    if (!shared_->stopping.load()) answerTime = make();
    QList<ThumbnailCenter::Impl::Waiter> waiters;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      waiters = job_->waiters;
      center_->pending.remove(job_->key);
    }
    // A center that is going away answers no more (its targets may be gone).
    if (shared_->stopping.load()) return;
    for (const auto& w : waiters)
      ThumbnailCenter::Impl::deliver(shared_, w.id, job_->path, w.time >= 0 ? w.time : answerTime, w.program);
  }

 private:
  // Makes (or finds) the picture; answers the time it shows.
  double make() {
    const Job& job = *job_;
    qint64 chosenMs = -1;
    if (!findCached(job.source, job.time, job.program, job.size, &chosenMs).isEmpty())
      return job.time >= 0 ? job.time : chosenMs / 1000.0;

    MediaDecoder decoder;
    decoder.setCancelFlag(&shared_->stopping);
    decoder.setTimeLimit(kDecodeTimeLimitMs);
    decoder.setThreadCount(1);  // the pool decodes many sources side by side
    decoder.setFastSeek(true);
    const bool chooseTime = job.time < 0;
    double time = std::max(0.0, job.time);
    if (!decoder.open(job.path)) {
      IM_Logger::share().info("ThumbnailCenter: %s", qPrintable(decoder.errorString()));
      return time;
    }
    const double length = decoder.duration();
    if (chooseTime) time = toMs(length > 0 ? std::min(length / 10.0, 10.0) : 0.0) / 1000.0;
    if (!decoder.openVideo(job.videoStreamID, job.size)) {
      IM_Logger::share().debug("ThumbnailCenter: no picture of %s: %s", qPrintable(job.path),
                               qPrintable(decoder.errorString()));
      return time;
    }
    if (chooseTime && time > 0) {
      // A key frame near the chosen time needs no other frame decoded.
      const double key = decoder.keyFrameNear(time, time / 2, std::min(length, time * 1.5 + 0.5));
      if (key >= 0) time = key;
    }
    double shown = time;
    const QImage image = decoder.frameAt(time, job.size, &shown);
    if (image.isNull()) {
      IM_Logger::share().info("ThumbnailCenter: no picture of %s at %.3f: %s", qPrintable(job.path), time,
                              qPrintable(decoder.errorString()));
      return time;
    }
    if (chooseTime) time = toMs(std::max(0.0, shown)) / 1000.0;  // the time the picture shows
    ++shared_->decodes;
    const QString dir = cacheDir();
    QDir().mkpath(dir);
    const QString name = QStringLiteral("%1_%2_%3_%4%5.jpg")
                             .arg(job.source)
                             .arg(toMs(time))
                             .arg(job.program)
                             .arg(sizeText(job.size), job.time < 0 ? QStringLiteral("_a") : QString());
    QSaveFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", kJpegQuality) || !file.commit())
      IM_Logger::share().error("ThumbnailCenter: cannot write %s: %s", qPrintable(file.fileName()),
                               qPrintable(file.errorString()));
    return time;
  }

  using Job = ThumbnailCenter::Impl::Job;
  ThumbnailCenter::Impl* center_;
  std::shared_ptr<ThumbnailCenter::Impl::Shared> shared_;
  std::shared_ptr<Job> job_;
};

ThumbnailCenter& ThumbnailCenter::defaultThumbnailCenter() {
  static ThumbnailCenter center;
  return center;
}

ThumbnailCenter::ThumbnailCenter() : d(std::make_unique<Impl>()) {
  IM_Logger::share();  // made first, so it outlives the center's workers
  d->pool = std::make_unique<QThreadPool>();
  d->pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  d->pool->setExpiryTimeout(30000);
  std::lock_guard<std::mutex> lock(g_centersMutex);
  liveCenters().insert(this);
}

ThumbnailCenter::~ThumbnailCenter() {
  {
    std::lock_guard<std::mutex> lock(g_centersMutex);
    liveCenters().erase(this);
  }
  d->shared->stopping = true;
  d->pool->clear();
  d->pool->waitForDone();
  // Jobs that never ran leave their waiters unanswered; drop them.
  std::lock_guard<std::mutex> lock(d->shared->mutex);
  d->pending.clear();
  d->shared->live.clear();
}

QString ThumbnailCenter::cacheFolder() const { return cacheDir(); }

quint64 ThumbnailCenter::decodeCount() const { return d->shared->decodes.load(); }

void ThumbnailCenter::Impl::request(const QString& path, ThumbnailTarget* target, const QSize& size, double time,
                                    int program, int videoStreamID) {
  Impl* d = this;
  const QSize box = size.isEmpty() ? kLevelZeroSize : size;
  const QString source = sourceKey(path);
  std::unique_lock<std::mutex> lock(d->shared->mutex);
  const quint64 id = d->nextId++;
  if (target) d->shared->live.emplace(id, target);
  ++d->shared->outstanding;
  if (source.isEmpty() || d->shared->stopping.load()) {
    lock.unlock();
    IM_Logger::share().info("ThumbnailCenter: no source at %s", qPrintable(path));
    Impl::deliver(d->shared, id, path, std::max(0.0, time), program);
    return;
  }
  const QString key = QStringLiteral("%1_%2_%3_%4_%5")
                          .arg(source, time >= 0 ? QString::number(toMs(time)) : QStringLiteral("a"))
                          .arg(program)
                          .arg(videoStreamID)
                          .arg(sizeText(box));
  const Impl::Waiter waiter{id, program, time};
  if (auto it = d->pending.find(key); it != d->pending.end()) {
    (*it)->waiters.append(waiter);  // the same picture is already being made
    return;
  }
  auto job = std::make_shared<Impl::Job>();
  job->key = key;
  job->path = path;
  job->source = source;
  job->time = time;
  job->program = program;
  job->videoStreamID = videoStreamID;
  job->size = box;
  job->waiters.append(waiter);
  d->pending.insert(key, job);
  lock.unlock();
  d->pool->start(new Runner(d, job));
}

void ThumbnailCenter::thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, const QSize& picSize) {
  d->request(path, target, picSize, -1, -1, -1);
}

void ThumbnailCenter::thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, int level,
                                             double thumbnailTime) {
  // Each level above 0 doubles the standard size.
  const int factor = 1 << std::clamp(level, 0, 3);
  d->request(path, target, kLevelZeroSize * factor, thumbnailTime >= 0 ? thumbnailTime : -1, -1, -1);
}

void ThumbnailCenter::thumbnailWithDVDPath(const QString& titlePath, ThumbnailTarget* target, double thumbnailTime,
                                           int programID, int videoStreamID) {
  d->request(titlePath, target, kLevelZeroSize, std::max(0.0, thumbnailTime), programID, videoStreamID);
}

QString ThumbnailCenter::pickThumbnailWithMediaPath(const QString& path, double thumbnailTime, int programID) const {
  const QString source = sourceKey(path);
  if (source.isEmpty()) return {};
  const QString dir = cacheDir();
  const QStringList names = QDir(dir).entryList({source + QStringLiteral("_*.jpg")}, QDir::Files, QDir::Time);
  const qint64 wantedMs = thumbnailTime >= 0 ? toMs(thumbnailTime) : -1;
  for (const QString& name : names) {
    CacheName parsed;
    if (!parseName(name, &parsed)) continue;
    if (wantedMs >= 0 && parsed.ms != wantedMs) continue;
    if (programID != -1 && parsed.program != programID) continue;
    return dir + QLatin1Char('/') + name;
  }
  return {};
}

void ThumbnailCenter::detachTarget(ThumbnailTarget* target) {
  if (!target) return;
  std::lock_guard<std::mutex> lock(d->shared->mutex);
  for (auto it = d->shared->live.begin(); it != d->shared->live.end();) {
    if (it->second == target)
      it = d->shared->live.erase(it);
    else
      ++it;
  }
}

bool ThumbnailCenter::waitUntilIdle(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (true) {
    {
      std::lock_guard<std::mutex> lock(d->shared->mutex);
      if (d->shared->outstanding <= 0) return true;
    }
    if (deadline.hasExpired()) return false;
    if (platform::MainThread::isMainThread())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    else
      QThread::msleep(5);
  }
}
