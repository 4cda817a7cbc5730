#include "OVMediaLoader.h"

#include "DVDFunctions.h"
#include "DVDSourcePathKind.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaProbe.h"
#include "OVIFOFileInfo.h"
#include "OVMediaFileInfo.h"
#include "PathProblem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// How one load runs (on the loader's own thread):
//
//   didStartLoad (main thread)
//   for each file, in order:
//     didStartLoadFile (main thread), the path question, the name question,
//     then the probe is handed to a bounded pool;
//   as the probes finish, again in file order:
//     the item filter and the failure question, collecting the results;
//   didEndLoad (main thread), exactly once.
//
// A few files are announced ahead of the oldest unfinished probe so that the
// pool stays busy, which is what makes a long list load fast. The questions
// of each kind still come one at a time and in file order.

namespace {

const QString kNameKey = QStringLiteral("name");
const QString kPathKey = QStringLiteral("path");
const QString kFileNameIDKey = QStringLiteral("FileNameID");
const QString kReasonKey = QStringLiteral("reason");

// ---------------------------------------------------------------------------
// Every live loader, so a delegate that goes away can detach from all of
// them. Never freed: delegates may be destroyed during static destruction.
class LoaderCore;
struct LoaderRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<LoaderCore>> loaders;
};

LoaderRegistry& registry() {
  static auto* r = new LoaderRegistry;
  return *r;
}

// ---------------------------------------------------------------------------
// The loader's handle on one delegate. detach() clears it and waits until no
// other thread is inside a call on it, so after detach() returns the delegate
// is never called again. A delegate may detach itself from inside one of its
// own callbacks (the calling thread is not waited for).
class DelegateSlot {
 public:
  explicit DelegateSlot(OVMediaLoaderDelegate* delegate) : original_(delegate), delegate_(delegate) {}

  OVMediaLoaderDelegate* original() const { return original_; }

  bool detached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return original_ && !delegate_;
  }

  void detach() {
    std::unique_lock<std::mutex> lock(mutex_);
    delegate_ = nullptr;
    const auto self = std::this_thread::get_id();
    cv_.wait(lock, [&] {
      return std::all_of(callers_.begin(), callers_.end(), [&](auto id) { return id == self; });
    });
  }

  // Runs fn on the delegate; false (fn not run) when there is none or it detached.
  bool call(const std::function<void(OVMediaLoaderDelegate*)>& fn) {
    OVMediaLoaderDelegate* delegate = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      delegate = delegate_;
      if (!delegate) return false;
      callers_.push_back(std::this_thread::get_id());
    }
    try {
      fn(delegate);
    } catch (const std::exception& e) {
      IM_Logger::share().error("OVMediaLoader: a delegate call failed: %s", e.what());
    } catch (...) {
      IM_Logger::share().error("OVMediaLoader: a delegate call failed");
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find(callers_.begin(), callers_.end(), std::this_thread::get_id());
      if (it != callers_.end()) callers_.erase(it);
    }
    cv_.notify_all();
    return true;
  }

 private:
  OVMediaLoaderDelegate* const original_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  OVMediaLoaderDelegate* delegate_;
  std::vector<std::thread::id> callers_;
};

using DelegateSlotPtr = std::shared_ptr<DelegateSlot>;

// ---------------------------------------------------------------------------
// A fixed-size pool of probing threads, started as work arrives.
class ProbePool {
 public:
  explicit ProbePool(int size) : size_(std::max(1, size)) {}
  ~ProbePool() { stop(); }

  int size() const { return size_; }

  void submit(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;  // the task is dropped; its promise breaks
    tasks_.push_back(std::move(task));
    if (idle_ == 0 && int(threads_.size()) < size_) threads_.emplace_back([this] { work(); });
    cv_.notify_one();
  }

  void stop() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      tasks_.clear();
      threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads)
      if (t.joinable()) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;  // usable again
  }

 private:
  void work() {
    pthread_setname_np(pthread_self(), "MediaLoadProbe");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (stopping_) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
  }

  const int size_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  bool stopping_ = false;
};

// ---------------------------------------------------------------------------
struct Request {
  enum Kind { Files, DVD };
  Kind kind = Files;
  QStringList paths;  // the files, or the one DVD path
  DelegateSlotPtr slot;
  std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
};
using RequestPtr = std::shared_ptr<Request>;

// What reading one source gave.
struct ProbeResult {
  bool isDVD = false;
  bool cancelled = false;
  IM_MediaItemList items;
  QString error;  // why it could not be read; "" when it was read
};

// Where a load ends up.
struct LoadOutcome {
  IM_MediaItemList loaded;
  QVariantList failed;
  QVariantList cancelled;
  bool isCancel = false;
  bool isDVD = false;
  QString dvdPath;  // loadDVD only
};

QString fileString(const QVariant& file) {
  if (file.typeId() == QMetaType::QVariantMap) return file.toMap().value(kPathKey).toString();
  return file.toString();
}

QString defaultLoadPath(const QVariant& file) {
  if (file.typeId() == QMetaType::QString) return file.toString();
  if (file.typeId() == QMetaType::QVariantMap) {
    const QVariant path = file.toMap().value(kPathKey);
    if (path.typeId() == QMetaType::QString) return path.toString();
  }
  return QString();
}

bool isVideoTSFolderName(const QString& name) { return name.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0; }

// True for a source that is read as a DVD: a folder holding VIDEO_TS (or
// VIDEO_TS.IFO), a VIDEO_TS folder, an IFO file, an ISO image, a block device.
bool isDVDSource(const QString& path) {
  const QFileInfo fi(path);
  const DVDSourcePathKind kind = DVDSourcePathKindOf(path);
  if (DVDSourcePathKindIsFolder(kind)) {
    if (isVideoTSFolderName(fi.fileName())) return true;
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
      if (isVideoTSFolderName(e) || e.compare(QLatin1String("VIDEO_TS.IFO"), Qt::CaseInsensitive) == 0) return true;
    return false;
  }
  if (kind == DVDSourcePathKind::Image) return true;
  if (fi.suffix().compare(QLatin1String("ifo"), Qt::CaseInsensitive) == 0) return true;
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

void applyName(const IM_MediaItemList& items, const QString& name) {
  if (name.isNull()) return;
  for (const auto& item : items) {
    if (!item) continue;
    item->setDisplayName(name);
    item->setDstTitle(name);
  }
}

// The items of one media file's programs; the file's info says why when none.
IM_MediaItemList itemsOfFile(const OVMediaFileInfoPtr& info) {
  IM_MediaItemList items;
  if (!info || !info->isValid()) return items;
  for (int c = 0; c < info->childFileCount(); ++c) {
    const OVMediaFileInfoPtr child = info->mediafileInfoAtchildFileIndex(c);
    if (!child) continue;
    const auto& programs = child->programInfos();
    for (int p = 0; p < programs.count(); ++p)
      if (const ProgramInfoPtr program = programs.itemAtIndex(p))
        if (IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(program, child)) items.append(item);
  }
  return items;
}

// Pictures read as one-frame videos; a folder of photos holds no media.
bool isStillImage(const OVMediaFileInfoPtr& info) {
  const QString format = info ? info->formatName() : QString();
  return format == QLatin1String("image2") || format.endsWith(QLatin1String("_pipe"));
}

// A folder holding a DVD's information files is a DVD that lost its
// VIDEO_TS.IFO (or was laid out flat) rather than a folder of media files.
bool holdsDVDInformation(const QStringList& entries) {
  for (const QString& e : entries) {
    const QString ext = QFileInfo(e).suffix().toLower();
    if (ext == QLatin1String("ifo") || ext == QLatin1String("bup")) return true;
  }
  return false;
}

ProbeResult readDVD(const QString& path) {
  ProbeResult r;
  r.isDVD = true;
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(path);
  if (!info || !info->isValid()) {
    r.error = info && !info->errorString().isEmpty() ? info->errorString() : QStringLiteral("The DVD could not be read.");
    return r;
  }
  const auto& titles = info->programInfos();
  for (int t = 0; t < titles.count(); ++t)
    if (const ProgramInfoPtr title = titles.itemAtIndex(t))
      if (IM_MediaItemPtr item = IM_MediaItem::initDVDItemWithTitleInfo(title, info)) r.items.append(item);
  if (r.items.isEmpty()) r.error = QStringLiteral("The DVD holds no title.");
  return r;
}

// A folder that is no DVD gives the media files directly inside it, in name
// order (sub-folders, hidden files, pictures and what is no media are passed
// over). Pipes and devices in it are refused by the probe without opening.
ProbeResult readFolder(const QString& path, const std::atomic_bool& cancel) {
  ProbeResult r;
  const QString shown = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
  if (const QString problem = PathReadProblem(path, QStringLiteral("folder")); !problem.isEmpty()) {
    r.error = problem + QLatin1Char('.');
    return r;
  }
  const QDir dir(path);
  QString dvdError;
  if (holdsDVDInformation(dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))) {
    ProbeResult dvd = readDVD(path);
    if (!dvd.items.isEmpty()) return dvd;
    dvdError = dvd.error;
  }
  for (const QString& entry : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
    if (cancel.load()) break;
    ProbeOptions options;
    options.cancel = &cancel;
    const OVMediaFileInfoPtr info = ProbeMediaFile(dir.absoluteFilePath(entry), options);
    if (!info || !info->isValid() || isStillImage(info)) continue;
    r.items.append(itemsOfFile(info));
  }
  if (cancel.load()) {
    r.items.clear();
    r.cancelled = true;
  } else if (r.items.isEmpty()) {
    r.error = !dvdError.isEmpty() ? dvdError : QStringLiteral("The folder \"%1\" holds no media files.").arg(shown);
  }
  return r;
}

// Reads one source into items. Runs on a probing thread (or the loader's).
ProbeResult probeSource(const QString& path, const QString& name, const std::atomic_bool& cancel) {
  ProbeResult r;
  if (cancel.load()) {
    r.cancelled = true;
    return r;
  }
  try {
    if (isDVDSource(path)) {
      r = readDVD(path);
    } else if (QFileInfo(path).isDir()) {
      r = readFolder(path, cancel);
      if (r.cancelled) return r;
    } else {
      ProbeOptions options;
      options.cancel = &cancel;
      const OVMediaFileInfoPtr info = ProbeMediaFile(path, options);
      if (cancel.load() && (!info || !info->isValid())) {
        r.cancelled = true;
        return r;
      }
      if (!info || !info->isValid()) {
        r.error = info && !info->errorString().isEmpty() ? info->errorString()
                                                         : QStringLiteral("The file could not be read.");
        return r;
      }
      r.items = itemsOfFile(info);
      if (r.items.isEmpty()) r.error = QStringLiteral("No audio or video stream was found in the file.");
    }
    applyName(r.items, name);
  } catch (const std::exception& e) {
    r.items.clear();
    r.error = QStringLiteral("The file could not be read: %1").arg(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    r.items.clear();
    r.error = QStringLiteral("The file could not be read.");
  }
  return r;
}

QVariantMap failureEntry(const QVariant& file, const QString& reason) {
  QVariantMap entry;
  if (file.typeId() == QMetaType::QVariantMap) {
    const QVariantMap m = file.toMap();
    if (m.contains(kNameKey)) entry.insert(kNameKey, m.value(kNameKey));
  }
  entry.insert(kFileNameIDKey, fileString(file));
  entry.insert(kReasonKey, reason);
  return entry;
}

QString failureReason(const ProbeResult& r) {
  if (!r.error.isEmpty()) return r.error;
  return QStringLiteral("No item of the file was kept for import.");
}

}  // namespace

// ===========================================================================

namespace {

class LoaderCore : public std::enable_shared_from_this<LoaderCore> {
 public:
  explicit LoaderCore(OVMediaLoader* o)
      : owner(o), pool(int(std::max(1u, std::thread::hardware_concurrency()))) {}

  OVMediaLoader* const owner;

  std::mutex mutex;
  std::condition_variable cv;  // new work, finished work, delivered callbacks
  std::deque<RequestPtr> queue;
  RequestPtr running;
  std::vector<std::weak_ptr<DelegateSlot>> delegateSlots;
  int pendingPosts = 0;
  std::atomic_bool shutdown{false};
  std::thread worker;
  ProbePool pool;

  // ---- bookkeeping ---------------------------------------------------------
  bool idleLocked() const { return queue.empty() && !running && pendingPosts == 0; }

  DelegateSlotPtr slotFor(OVMediaLoaderDelegate* delegate) {
    auto slot = std::make_shared<DelegateSlot>(delegate);
    delegateSlots.erase(std::remove_if(delegateSlots.begin(), delegateSlots.end(), [](const auto& w) { return w.expired(); }),
                delegateSlots.end());
    delegateSlots.push_back(slot);
    return slot;
  }

  void enqueue(RequestPtr r, OVMediaLoaderDelegate* delegate) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (shutdown) return;
      r->slot = slotFor(delegate);
      queue.push_back(std::move(r));
      if (!worker.joinable()) {
        auto self = shared_from_this();
        worker = std::thread([self] { self->run(); });
      }
    }
    cv.notify_all();
  }

  // ---- main-thread delivery ------------------------------------------------
  // Queues fn for the delegate on the main thread. `whileLocked` runs inside
  // the same critical section that counts the delivery as pending.
  void post(const DelegateSlotPtr& slot, std::function<void(OVMediaLoaderDelegate*)> fn,
            const std::function<void()>& whileLocked = {}) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (whileLocked) whileLocked();
      if (shutdown) {
        cv.notify_all();
        return;
      }
      ++pendingPosts;
    }
    cv.notify_all();
    // Counted as delivered when the queued call is done or thrown away
    // unrun (an application object destroyed with events still queued).
    struct Delivery {
      explicit Delivery(std::shared_ptr<LoaderCore> c) : core(std::move(c)) {}
      Delivery(const Delivery&) = delete;
      Delivery& operator=(const Delivery&) = delete;
      const std::shared_ptr<LoaderCore> core;
      ~Delivery() {
        {
          std::lock_guard<std::mutex> lock(core->mutex);
          --core->pendingPosts;
        }
        core->cv.notify_all();
      }
    };
    auto delivery = std::make_shared<Delivery>(shared_from_this());
    platform::MainThread::post([delivery, slot, fn = std::move(fn)] {
      if (!delivery->core->shutdown) slot->call(fn);
    });
  }

  platform::Notification note(const QString& name, const QVariantMap& info) const {
    platform::Notification n;
    n.name = name;
    n.object = QVariant::fromValue(static_cast<void*>(owner));
    n.userInfo = info;
    return n;
  }

  void postDidStartLoad(const DelegateSlotPtr& slot) {
    auto n = note(QStringLiteral("mediaLoaderDidStartLoad"), {});
    post(slot, [n](OVMediaLoaderDelegate* d) { d->mediaLoaderDidStartLoad(n); });
  }
  void postDidStartAnalysisDVD(const DelegateSlotPtr& slot) {
    auto n = note(QStringLiteral("mediaLoaderDidStartAnalysisDVD"), {});
    post(slot, [n](OVMediaLoaderDelegate* d) { d->mediaLoaderDidStartAnalysisDVD(n); });
  }
  void postDidStartLoadFile(const DelegateSlotPtr& slot, const QVariantMap& info) {
    auto n = note(QStringLiteral("mediaLoaderDidStartLoadFile"), info);
    post(slot, [n](OVMediaLoaderDelegate* d) { d->mediaLoaderDidStartLoadFile(n); });
  }

  // ---- questions (loader thread) -------------------------------------------
  bool stopped(const Request& r) const { return r.cancel->load() || shutdown || r.slot->detached(); }

  QString askLoadPath(const Request& r, const QVariant& file, const QVariantMap& info) {
    QString answer = defaultLoadPath(file);
    r.slot->call([&](OVMediaLoaderDelegate* d) { answer = d->mediaLoaderLoadPathForFile(owner, file, info); });
    return answer;
  }
  QString askMediaName(const Request& r, const QVariant& file, const QVariantMap& info) {
    QString answer;
    r.slot->call([&](OVMediaLoaderDelegate* d) { answer = d->mediaLoaderMediaNameForFile(owner, file, info); });
    return answer;
  }
  IM_MediaItemList askFilter(const Request& r, const IM_MediaItemList& items, const QVariantMap& info) {
    IM_MediaItemList answer = items;
    r.slot->call([&](OVMediaLoaderDelegate* d) { answer = d->mediaLoaderItemsShouldLoadFromItems(owner, items, info); });
    answer.removeAll(nullptr);
    return answer;
  }
  bool askFailed(const Request& r, const QVariant& file, const IM_MediaItemList& items) {
    bool answer = items.isEmpty();
    r.slot->call([&](OVMediaLoaderDelegate* d) { answer = d->mediaLoaderIsLoadingFailedForFile(owner, file, items); });
    return answer;
  }
  bool askShouldAnalyse(const Request& r) {
    bool answer = true;
    r.slot->call([&](OVMediaLoaderDelegate* d) { answer = d->mediaLoaderShouldAnalysisWhenLoadDVD(owner); });
    return answer;
  }

  // The filter and the failure question for one source's items.
  void settle(const Request& r, const QVariant& file, const ProbeResult& result, const QVariantMap& extraInfo,
              LoadOutcome& out) {
    QVariantMap info = extraInfo;
    info.insert(kCurrentFileKey, file);
    info.insert(kIsDVDKey, result.isDVD);
    const IM_MediaItemList kept = askFilter(r, result.items, info);
    if (askFailed(r, file, kept)) {
      out.failed.append(failureEntry(file, failureReason(result)));
      IM_Logger::share().info(QStringLiteral("OVMediaLoader: failed to load %1: %2")
                                  .arg(fileString(file), failureReason(result)));
    } else {
      out.loaded.append(kept);
    }
  }

  // ---- the loader thread -----------------------------------------------------
  void run() {
    pthread_setname_np(pthread_self(), "MediaLoader");
    for (;;) {
      RequestPtr r;
      {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return shutdown || !queue.empty(); });
        if (shutdown) return;
        r = queue.front();
        queue.pop_front();
        running = r;
      }
      LoadOutcome out;
      try {
        if (r->cancel->load()) {
          // Dropped before it started: nothing of it was loaded.
          out.isCancel = true;
          for (const QString& p : r->paths) out.cancelled.append(p);
          if (r->kind == Request::DVD) {
            out.isDVD = true;
            out.dvdPath = r->paths.value(0);
          }
        } else if (r->kind == Request::Files) {
          loadFilesNow(*r, out);
        } else {
          loadDVDNow(*r, out);
        }
      } catch (const std::exception& e) {
        IM_Logger::share().error("OVMediaLoader: load failed: %s", e.what());
      } catch (...) {
        IM_Logger::share().error("OVMediaLoader: load failed");
      }
      if (r->cancel->load()) out.isCancel = true;
      finish(r, out);
    }
  }

  void finish(const RequestPtr& r, const LoadOutcome& out) {
    QVariantMap info;
    info.insert(kLoadedItemsKey, QVariant::fromValue(out.loaded));
    if (!out.failed.isEmpty()) info.insert(kFailLoadFilesKey, out.failed);
    info.insert(kIsCancelKey, out.isCancel);
    info.insert(kIsDVDKey, out.isDVD);
    info.insert(kCancelItemsKey, out.cancelled);
    if (r->kind == Request::DVD) info.insert(kDVDPathKey, out.dvdPath);
    IM_Logger::share().info("OVMediaLoader: load ended: %d loaded, %d failed, %d cancelled%s",
                            int(out.loaded.size()), int(out.failed.size()), int(out.cancelled.size()),
                            out.isCancel ? " (cancelled)" : "");
    auto n = note(QStringLiteral("mediaLoaderDidEndLoad"), info);
    // The loader counts as free before the end notification can be seen.
    post(r->slot, [n](OVMediaLoaderDelegate* d) { d->mediaLoaderDidEndLoad(n); }, [&] { running.reset(); });
  }

  struct Pending {
    int index = 0;
    bool skipped = false;
    std::future<ProbeResult> result;
  };

  void loadFilesNow(Request& r, LoadOutcome& out) {
    const int total = int(r.paths.size());
    IM_Logger::share().info("OVMediaLoader: loading %d files", total);
    postDidStartLoad(r.slot);
    const size_t window = size_t(pool.size()) * 2 + 2;
    std::deque<Pending> inflight;
    int next = 0;
    int dvdSources = 0, fileSources = 0;

    for (;;) {
      // Announce files ahead while the pool has room.
      while (next < total && inflight.size() < window && !stopped(r)) {
        const int i = next++;
        const QVariant file(r.paths.at(i));
        QVariantMap info;
        info.insert(kCurrentFileKey, file);
        info.insert(kLoadedFileCountKey, i);
        info.insert(kAllLoadFiesCountKey, total);
        postDidStartLoadFile(r.slot, info);
        Pending p;
        p.index = i;
        const QString loadPath = askLoadPath(r, file, info);
        if (loadPath.isNull()) {
          p.skipped = true;
        } else {
          const QString name = askMediaName(r, file, info);
          auto cancel = r.cancel;
          auto task = std::make_shared<std::packaged_task<ProbeResult()>>(
              [loadPath, name, cancel] { return probeSource(loadPath, name, *cancel); });
          p.result = task->get_future();
          pool.submit([task] { (*task)(); });
        }
        inflight.push_back(std::move(p));
        // Settle finished files early so results do not wait for the announcing.
        if (inflight.front().skipped ||
            inflight.front().result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
          break;
      }
      if (inflight.empty()) break;

      Pending p = std::move(inflight.front());
      inflight.pop_front();
      if (p.skipped) continue;
      const QVariant file(r.paths.at(p.index));
      ProbeResult result;
      try {
        result = p.result.get();
      } catch (...) {
        result.error = QStringLiteral("The file could not be read.");
        if (r.cancel->load() || shutdown) result.cancelled = true;
      }
      if (result.cancelled || shutdown || r.slot->detached()) {
        out.cancelled.append(file);
        continue;
      }
      (result.isDVD ? dvdSources : fileSources)++;
      settle(r, file, result, {}, out);
    }
    for (int i = next; i < total; ++i) out.cancelled.append(r.paths.at(i));
    out.isDVD = dvdSources > 0 && fileSources == 0;
  }

  void loadDVDNow(Request& r, LoadOutcome& out) {
    const QString path = r.paths.value(0);
    out.isDVD = true;
    out.dvdPath = path;
    IM_Logger::share().info(QStringLiteral("OVMediaLoader: loading DVD %1").arg(path));
    postDidStartLoad(r.slot);
    if (!askShouldAnalyse(r)) return;
    postDidStartAnalysisDVD(r.slot);
    if (stopped(r)) {
      out.cancelled.append(path);
      return;
    }

    OVIFOFileInfoPtr info;
    QString error;
    try {
      info = OVIFOFileInfo::initWithDVDPath(path);
      if (!info || !info->isValid()) {
        error = info && !info->errorString().isEmpty() ? info->errorString()
                                                       : QStringLiteral("The DVD could not be read.");
        info.reset();
      }
    } catch (const std::exception& e) {
      error = QStringLiteral("The DVD could not be read: %1").arg(QString::fromLocal8Bit(e.what()));
      info.reset();
    }
    if (!info) {
      IM_Logger::share().info(QStringLiteral("OVMediaLoader: cannot read DVD %1: %2").arg(path, error));
      out.failed.append(failureEntry(QVariant(path), error));
      return;
    }

    const auto& titles = info->programInfos();
    const int total = titles.count();
    ProbeResult all;
    all.isDVD = true;
    bool anyAsked = false;
    for (int t = 0; t < total; ++t) {
      if (stopped(r)) {
        // A DVD is filtered as a whole: a cancelled one yields nothing.
        out.cancelled.append(path);
        return;
      }
      const ProgramInfoPtr title = titles.itemAtIndex(t);
      if (!title) continue;
      const int number = title->ID();
      const QString titlePath = info->titlePath(number);
      const QString titleName =
          title->name().isEmpty() ? QStringLiteral("Title %1").arg(number) : title->name();
      QVariantMap fileMap;
      fileMap.insert(kNameKey, titleName);
      fileMap.insert(kPathKey, titlePath);
      const QVariant file(fileMap);
      QVariantMap progress;
      progress.insert(kCurrentFileKey, file);
      progress.insert(kLoadedFileCountKey, t);
      progress.insert(kAllLoadFiesCountKey, total);
      postDidStartLoadFile(r.slot, progress);
      const QString loadPath = askLoadPath(r, file, progress);
      if (loadPath.isNull()) continue;
      anyAsked = true;
      const QString name = askMediaName(r, file, progress);

      // The answer normally names this title; another title of this DVD or
      // another source entirely is read as asked.
      ProgramInfoPtr chosen;
      QString answerDvd, ownDvd;
      int answerNumber = 0, ownNumber = 0;
      if (loadPath == titlePath) {
        chosen = title;
      } else if (SplitDVDTitlePath(loadPath, &answerDvd, &answerNumber) &&
                 SplitDVDTitlePath(titlePath, &ownDvd, &ownNumber) && answerDvd == ownDvd) {
        chosen = titles.itemWithID(answerNumber);
      }
      if (chosen) {
        IM_MediaItemList items;
        if (IM_MediaItemPtr item = IM_MediaItem::initDVDItemWithTitleInfo(chosen, info)) items.append(item);
        applyName(items, name);
        all.items.append(items);
      } else {
        const ProbeResult other = probeSource(loadPath, name, *r.cancel);
        all.items.append(other.items);
        if (all.error.isEmpty()) all.error = other.error;
      }
    }
    if (total > 0 && !anyAsked) return;  // every title skipped: neither loaded nor failed
    if (all.items.isEmpty() && all.error.isEmpty())
      all.error = total == 0 ? QStringLiteral("The DVD holds no title.") : QStringLiteral("No title of the DVD was kept.");
    else if (!all.items.isEmpty())
      all.error = QStringLiteral("No title of the DVD was kept.");
    settle(r, QVariant(path), all, {{kDVDPathKey, path}}, out);
  }

  // ---- control -------------------------------------------------------------
  int state() {
    std::lock_guard<std::mutex> lock(mutex);
    return running || !queue.empty() ? 1 : 0;
  }

  void cancelAll() {
    std::lock_guard<std::mutex> lock(mutex);
    if (running) running->cancel->store(true);
    for (auto& r : queue) r->cancel->store(true);
    IM_Logger::share().info("OVMediaLoader: cancel (%d waiting)", int(queue.size()));
  }

  void detach(OVMediaLoaderDelegate* delegate) {
    if (!delegate) return;
    std::vector<DelegateSlotPtr> matches;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (const auto& w : delegateSlots)
        if (auto s = w.lock())
          if (s->original() == delegate) matches.push_back(s);
      // Its loads stop: nobody is left to hear of them.
      if (running && running->slot->original() == delegate) running->cancel->store(true);
      for (auto& r : queue)
        if (r->slot->original() == delegate) r->cancel->store(true);
    }
    for (auto& s : matches) s->detach();
    cv.notify_all();
  }

  bool waitUntilIdle(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    const bool pumpEvents = QCoreApplication::instance() && platform::MainThread::isMainThread();
    std::unique_lock<std::mutex> lock(mutex);
    while (!idleLocked()) {
      if (deadline.hasExpired()) return false;
      if (pumpEvents) {
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        lock.lock();
        if (idleLocked()) break;
        cv.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        cv.wait_for(lock, std::chrono::milliseconds(50));
      }
    }
    return true;
  }

  // ---- shutdown ----------------------------------------------------------------
  // Stops the threads: the running load ends at once (its end is not
  // delivered any more), waiting loads are dropped. A final stop is for the
  // loader's destruction; otherwise a later load starts the threads again.
  void stop(bool final) {
    std::lock_guard<std::mutex> stopping(stopMutex);
    {
      std::lock_guard<std::mutex> lock(mutex);
      shutdown = true;
      if (running) running->cancel->store(true);
      for (auto& r : queue) r->cancel->store(true);
      queue.clear();
    }
    cv.notify_all();
    if (worker.joinable()) {
      if (worker.get_id() == std::this_thread::get_id()) worker.detach();
      else worker.join();
    }
    pool.stop();
    std::lock_guard<std::mutex> lock(mutex);
    running.reset();
    worker = std::thread();
    if (!final) shutdown = false;
    cv.notify_all();
  }

  std::mutex stopMutex;
};

// The application object is going away: no event loop will deliver the
// loaders' callbacks any more, so their threads stop now, while everything
// they use still exists (rather than during static destruction).
void stopLoadersAtApplicationExit() {
  std::vector<std::weak_ptr<LoaderCore>> loaders;
  {
    LoaderRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    loaders = reg.loaders;
  }
  for (const auto& w : loaders)
    if (auto core = w.lock()) core->stop(false);
}

}  // namespace

struct OVMediaLoader::Impl {
  std::shared_ptr<LoaderCore> core;
};

// ===========================================================================

OVMediaLoaderDelegate::~OVMediaLoaderDelegate() {
  std::vector<std::weak_ptr<LoaderCore>> loaders;
  {
    LoaderRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    loaders = reg.loaders;
  }
  for (const auto& w : loaders)
    if (auto core = w.lock()) core->detach(this);
}

QString OVMediaLoaderDelegate::mediaLoaderLoadPathForFile(OVMediaLoader* loader, const QVariant& file,
                                                          const QVariantMap& loadingInfo) {
  (void)loader, (void)loadingInfo;
  return defaultLoadPath(file);
}

OVMediaLoader& OVMediaLoader::defaultMediaLoader() {
  static OVMediaLoader loader;
  return loader;
}

OVMediaLoader::OVMediaLoader() : d(std::make_unique<Impl>()) {
  // Made first, so that it outlives a loader that is a static object.
  IM_Logger::share();
  static std::once_flag exitHook;
  std::call_once(exitHook, [] { qAddPostRoutine(stopLoadersAtApplicationExit); });
  d->core = std::make_shared<LoaderCore>(this);
  LoaderRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.loaders.erase(std::remove_if(reg.loaders.begin(), reg.loaders.end(), [](const auto& w) { return w.expired(); }),
                    reg.loaders.end());
  reg.loaders.push_back(d->core);
}

OVMediaLoader::~OVMediaLoader() {
  {
    LoaderRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.loaders.erase(std::remove_if(reg.loaders.begin(), reg.loaders.end(),
                                     [&](const auto& w) { return w.expired() || w.lock() == d->core; }),
                      reg.loaders.end());
  }
  d->core->stop(true);
}

int OVMediaLoader::mediaLoadState() const { return d->core->state(); }

void OVMediaLoader::loadFiles(const QStringList& paths, int fastLoadType, OVMediaLoaderDelegate* delegate) {
  (void)fastLoadType;  // every type reads the sources fully
  auto r = std::make_shared<Request>();
  r->kind = Request::Files;
  r->paths = paths;
  d->core->enqueue(std::move(r), delegate);
}

void OVMediaLoader::loadDVD(const QString& path, OVMediaLoaderDelegate* delegate) {
  auto r = std::make_shared<Request>();
  r->kind = Request::DVD;
  r->paths = QStringList{path};
  d->core->enqueue(std::move(r), delegate);
}

void OVMediaLoader::cancelLoads() { d->core->cancelAll(); }

void OVMediaLoader::detachDelegate(OVMediaLoaderDelegate* delegate) { d->core->detach(delegate); }

bool OVMediaLoader::waitUntilIdle(int timeoutMs) { return d->core->waitUntilIdle(timeoutMs); }
