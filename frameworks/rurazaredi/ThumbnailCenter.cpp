#include "ThumbnailCenter.h"

#include "DVDFunctions.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaDecoder.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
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

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Cached pictures are named
//   <source>_<time ms>_<program>_<W>x<H>[_a].jpg
// where <source> is a hash of the source path, its size and its change time
// (so a changed file is never answered with an old picture), and "_a" marks
// a picture taken at the time the center chose itself.
//
// The folder is read once per process into an index by source; a lookup
// asks the index and then checks the one file it names (the media list may
// have moved it away). The folder is kept under a size limit: when a new
// picture takes it over, the pictures used least recently are removed. A
// picture's last use is its access time, set when it is looked up, so the
// order survives a restart.

namespace {

constexpr int kDecodeTimeLimitMs = 20000;
constexpr int kJpegQuality = 85;
constexpr qint64 kDefaultCacheLimit = qint64(256) << 20;
// A use is written to the file's access time at most this often.
constexpr qint64 kUseStampIntervalMs = 60000;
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

// "" when the source cannot be found. FIFOs, sockets and devices get a key
// too: the decoder refuses them at once, without waiting on them.
QString sourceKey(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo fi = versionFile(path);
  if (!fi.exists()) return {};
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(path.toUtf8());
  hash.addData(QByteArray("\n") + QByteArray::number(fi.size()) + '\n' +
               QByteArray::number(fi.lastModified().toMSecsSinceEpoch()));
  return QString::fromLatin1(hash.result().toHex().left(24));
}

struct CacheName {
  QString source;
  qint64 ms = 0;
  int program = -1;
  QString size;  // "<W>x<H>"
  bool chosenTime = false;
};

// Parses "<source>_<ms>_<program>_<W>x<H>[_a].jpg".
bool parseName(const QString& fileName, CacheName* out) {
  if (!fileName.endsWith(QLatin1String(".jpg"))) return false;
  const QStringList parts = fileName.chopped(4).split(QLatin1Char('_'));
  if (parts.size() < 4 || parts.size() > 5) return false;
  if (parts.size() == 5 && parts[4] != QLatin1String("a")) return false;
  bool ok1 = false, ok2 = false;
  out->source = parts[0];
  out->ms = parts[1].toLongLong(&ok1);
  out->program = parts[2].toInt(&ok2);
  out->size = parts[3];
  out->chosenTime = parts.size() == 5;
  return ok1 && ok2 && !out->source.isEmpty();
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

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
qint64 msOf(const struct timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

// The pictures of the cache folder, shared by every center of the process.
// Reading the folder takes only the names; a picture's size, change and
// access times are read when a lookup considers it, and for all pictures
// once, off the lock, before the first eviction.
class CacheIndex {
 public:
  static CacheIndex& shared() {
    static auto* index = new CacheIndex;  // workers may still use it at the end of the process
    return *index;
  }

  void setLimit(qint64 bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = bytes;
  }
  qint64 limit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
  }

  // An existing picture for the request, "" when none. `chosenMs` receives
  // the time of a picture taken at the center's choice.
  QString find(const QString& source, double time, int program, const QSize& size, qint64* chosenMs) {
    const QString dir = cacheDir();
    const QString sizeName = sizeText(size);
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked(dir);
    const qint64 wantedMs = time >= 0 ? toMs(time) : -1;
    auto matches = [&](const Entry& e) {
      if (e.name.program != program || e.name.size != sizeName) return false;
      return wantedMs >= 0 ? e.name.ms == wantedMs : e.name.chosenTime;
    };
    if (Entry* e = bestLocked(source, matches)) {
      if (chosenMs) *chosenMs = e->name.ms;
      return pathOf(e->file);
    }
    if (wantedMs < 0) return {};
    // Written by another process since the folder was read: its name is known.
    const QString base = QStringLiteral("%1_%2_%3_%4").arg(source).arg(wantedMs).arg(program).arg(sizeName);
    for (const QString& file : {base + QStringLiteral(".jpg"), base + QStringLiteral("_a.jpg")}) {
      struct stat st;
      if (!statFile(file, &st)) continue;
      if (Entry* e = insertLocked(file, st)) useLocked(*e);
      return pathOf(file);
    }
    return {};
  }

  // The newest picture of the source at the time (any for -1) and program
  // (any for -1); "" when none.
  QString pick(const QString& source, double time, int program) {
    const QString dir = cacheDir();
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked(dir);
    const qint64 wantedMs = time >= 0 ? toMs(time) : -1;
    Entry* e = bestLocked(source, [&](const Entry& e) {
      return (wantedMs < 0 || e.name.ms == wantedMs) && (program == -1 || e.name.program == program);
    });
    return e ? pathOf(e->file) : QString();
  }

  // A picture just written to the folder; when the folder is over its limit
  // the pictures used least recently are removed (never this one).
  void added(const QString& file) {
    const QString dir = cacheDir();
    struct stat st;
    if (::stat(QFile::encodeName(dir + QLatin1Char('/') + file).constData(), &st) != 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    loadLocked(dir);
    if (Entry* e = insertLocked(file, st)) useLocked(*e);
    if (!sizesKnown_) {
      if (sizing_) return;  // another worker reads them; it evicts
      readAllSizes(lock, dir);
    }
    const std::vector<QString> victims = evictLocked(file);
    lock.unlock();
    for (const QString& victim : victims) ::unlink(QFile::encodeName(dir + QLatin1Char('/') + victim).constData());
  }

 private:
  struct Entry {
    QString file;
    CacheName name;
    bool known = false;      // size and times read
    qint64 bytes = 0;
    qint64 modifiedMs = 0;
    qint64 usedMs = 0;       // last use: the access time, or a use in this process
    quint64 usedOrder = 0;   // uses in this process, in order (0: none)
    qint64 stampedMs = 0;    // when a use was last written to the file
  };

  QString pathOf(const QString& file) const { return dir_ + QLatin1Char('/') + file; }
  bool statFile(const QString& file, struct stat* st) const {
    return ::stat(QFile::encodeName(pathOf(file)).constData(), st) == 0 && S_ISREG(st->st_mode);
  }

  void setFacts(Entry& e, const struct stat& st) {
    if (e.known && sizesKnown_) total_ -= e.bytes;
    e.bytes = qint64(st.st_size);
    e.modifiedMs = msOf(st.st_mtim);
    if (e.usedOrder == 0) {
      e.usedMs = msOf(st.st_atim);
      e.stampedMs = e.usedMs;
    }
    e.known = true;
    if (sizesKnown_) total_ += e.bytes;
  }

  // Reads the folder's names once (again when the folder changed, as in
  // tests that move the caches).
  void loadLocked(const QString& dir) {
    if (loaded_ && dir == dir_) return;
    bySource_.clear();
    total_ = 0;
    sizesKnown_ = false;
    dir_ = dir;
    loaded_ = true;
    ++generation_;
    DIR* folder = ::opendir(QFile::encodeName(dir).constData());
    if (!folder) {
      sizesKnown_ = true;  // nothing there yet
      return;
    }
    while (const dirent* item = ::readdir(folder)) {
      if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN) continue;
      const size_t length = std::strlen(item->d_name);
      if (length < 5 || std::strcmp(item->d_name + length - 4, ".jpg") != 0) continue;
      const QString file = QFile::decodeName(item->d_name);
      CacheName name;
      if (parseName(file, &name)) bySource_[name.source].append(Entry{file, name});
    }
    ::closedir(folder);
  }

  // Reads size and times of every picture not yet read, without holding the
  // lock (a lookup may come in meanwhile), then evicts from then on.
  void readAllSizes(std::unique_lock<std::mutex>& lock, const QString& dir) {
    sizing_ = true;
    const quint64 generation = generation_;
    std::vector<QString> files;
    for (const QList<Entry>& entries : std::as_const(bySource_))
      for (const Entry& e : entries)
        if (!e.known) files.push_back(e.file);
    lock.unlock();
    std::vector<std::pair<bool, struct stat>> facts(files.size());
    const QByteArray folder = QFile::encodeName(dir);
    if (const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
      for (size_t i = 0; i < files.size(); ++i)
        facts[i].first = ::fstatat(dirFd, QFile::encodeName(files[i]).constData(), &facts[i].second, 0) == 0 &&
                         S_ISREG(facts[i].second.st_mode);
      ::close(dirFd);
    }
    lock.lock();
    sizing_ = false;
    if (generation != generation_) return;
    for (size_t i = 0; i < files.size(); ++i) {
      CacheName name;
      if (!parseName(files[i], &name)) continue;
      auto found = bySource_.find(name.source);
      if (found == bySource_.end()) continue;
      for (qsizetype j = 0; j < found->size(); ++j) {
        Entry& e = (*found)[j];
        if (e.file != files[i] || e.known) continue;
        if (facts[i].first)
          setFacts(e, facts[i].second);
        else
          found->removeAt(j);
        break;
      }
      if (found->isEmpty()) bySource_.erase(found);
    }
    total_ = 0;
    for (const QList<Entry>& entries : std::as_const(bySource_))
      for (const Entry& e : entries) total_ += e.bytes;
    sizesKnown_ = true;
  }

  Entry* insertLocked(const QString& file, const struct stat& st) {
    CacheName name;
    if (!parseName(file, &name)) return nullptr;
    QList<Entry>& entries = bySource_[name.source];
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.file == file; });
    if (it == entries.end()) {
      entries.append(Entry{file, name});
      it = std::prev(entries.end());
    }
    setFacts(*it, st);
    return &*it;
  }

  void removeLocked(QList<Entry>& entries, qsizetype index) {
    if (sizesKnown_ && entries[index].known) total_ -= entries[index].bytes;
    entries.removeAt(index);
  }

  // The newest matching picture that is still there, marked as used;
  // entries whose file is gone are dropped on the way. Pictures whose
  // times are known cost no stat but the one of the answer.
  template <typename Match>
  Entry* bestLocked(const QString& source, Match match) {
    auto found = bySource_.find(source);
    if (found == bySource_.end()) return nullptr;
    QList<Entry>& entries = *found;
    Entry* answer = nullptr;
    while (!answer) {
      qsizetype best = -1;
      bool checked = false;  // the best one was read just now
      for (qsizetype i = 0; i < entries.size();) {
        Entry& e = entries[i];
        if (!match(e)) {
          ++i;
          continue;
        }
        bool fresh = false;
        if (!e.known) {
          struct stat st;
          if (!statFile(e.file, &st)) {
            removeLocked(entries, i);
            if (best > i) --best;
            continue;
          }
          setFacts(e, st);
          fresh = true;
        }
        if (best < 0 || e.modifiedMs > entries[best].modifiedMs) {
          best = i;
          checked = fresh;
        }
        ++i;
      }
      if (best < 0) break;
      struct stat st;
      if (checked || statFile(entries[best].file, &st)) {
        if (!checked) setFacts(entries[best], st);
        answer = &entries[best];
      } else {
        removeLocked(entries, best);  // moved away or removed: look again
      }
    }
    if (entries.isEmpty()) {
      bySource_.erase(found);
      return nullptr;
    }
    if (answer) useLocked(*answer);
    return answer;
  }

  void useLocked(Entry& e) {
    const qint64 now = nowMs();
    e.usedMs = std::max(now, e.usedMs);
    e.usedOrder = ++useClock_;
    if (now - e.stampedMs < kUseStampIntervalMs) return;
    e.stampedMs = now;
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, QFile::encodeName(pathOf(e.file)).constData(), times, 0);
  }

  // Takes the least recently used pictures out of the index until the
  // folder is back under nine tenths of its limit; `keep` stays. Answers the
  // files to remove.
  std::vector<QString> evictLocked(const QString& keep) {
    std::vector<QString> victims;
    if (!sizesKnown_ || limit_ <= 0 || total_ <= limit_) return victims;
    struct Candidate {
      qint64 usedMs;
      quint64 usedOrder;
      QString source, file;
    };
    std::vector<Candidate> candidates;
    for (auto it = bySource_.cbegin(); it != bySource_.cend(); ++it)
      for (const Entry& e : *it)
        if (e.file != keep) candidates.push_back({e.usedMs, e.usedOrder, it.key(), e.file});
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      return a.usedMs != b.usedMs ? a.usedMs < b.usedMs : a.usedOrder < b.usedOrder;
    });
    const qint64 target = limit_ - limit_ / 10;
    for (const Candidate& c : candidates) {
      if (total_ <= target) break;
      auto found = bySource_.find(c.source);
      for (qsizetype i = 0; i < found->size(); ++i) {
        if ((*found)[i].file != c.file) continue;
        removeLocked(*found, i);
        break;
      }
      if (found->isEmpty()) bySource_.erase(found);
      victims.push_back(c.file);
    }
    return victims;
  }

  mutable std::mutex mutex_;
  QString dir_;
  bool loaded_ = false;
  quint64 generation_ = 0;                 // folder readings
  QHash<QString, QList<Entry>> bySource_;  // source hash -> its pictures
  bool sizesKnown_ = false;                // every entry's size is read and in total_
  bool sizing_ = false;                    // a worker is reading them
  qint64 total_ = 0;                       // bytes of the indexed pictures
  qint64 limit_ = kDefaultCacheLimit;
  quint64 useClock_ = 0;
};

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
    if (!CacheIndex::shared().find(job.source, job.time, job.program, job.size, &chosenMs).isEmpty())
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
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", kJpegQuality) || !file.commit()) {
      IM_Logger::share().error("ThumbnailCenter: cannot write %s: %s", qPrintable(file.fileName()),
                               qPrintable(file.errorString()));
      return time;
    }
    CacheIndex::shared().added(name);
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
  static std::once_flag exitHook;
  std::call_once(exitHook, [] { qAddPostRoutine(&ThumbnailCenter::stopAllAtApplicationExit); });
  std::lock_guard<std::mutex> lock(g_centersMutex);
  liveCenters().insert(this);
}

void ThumbnailCenter::stopAllAtApplicationExit() {
  std::set<ThumbnailCenter*> centers;
  {
    std::lock_guard<std::mutex> lock(g_centersMutex);
    centers = liveCenters();
  }
  for (ThumbnailCenter* center : centers) {
    center->d->shared->stopping = true;
    center->d->pool->clear();
    center->d->pool->waitForDone();
  }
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

void ThumbnailCenter::setCacheSizeLimit(qint64 bytes) { CacheIndex::shared().setLimit(bytes); }
qint64 ThumbnailCenter::cacheSizeLimit() { return CacheIndex::shared().limit(); }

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
  return CacheIndex::shared().pick(source, thumbnailTime, programID);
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
