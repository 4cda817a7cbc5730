#include "MediaLoadInBackground.h"

#include "Bundle.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "PropertyList.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

const char* const MediaLoadInBackground::kQueueLabel = "com.zidivuv.kstl.loadfile";

struct MediaLoadInBackground::Shared {
  std::mutex mutex;
  MediaLoadInBackground* owner = nullptr;  // null once the object is gone
  // The refusals of each started load, in start order: the loader ends the
  // loads of one delegate in the order they were started.
  std::deque<QVariantList> refusals;
  std::atomic_int queued{0};
};

namespace {

const QString kFileNameIDKey = QStringLiteral("FileNameID");
const QString kReasonKey = QStringLiteral("reason");

// The process-wide serial queue: one thread, blocks run in call order. Never
// freed, like a dispatch queue that lives as long as the process.
QThreadPool& loadQueue() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QString::fromLatin1(MediaLoadInBackground::kQueueLabel));
    p->setMaxThreadCount(1);
    return p;
  }();
  return *pool;
}

void nameQueueThread() {
  // Thread names hold at most 15 characters.
  char name[16] = {};
  qstrncpy(name, MediaLoadInBackground::kQueueLabel, sizeof name);
  pthread_setname_np(pthread_self(), name);
}

QString shownName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

QVariantMap refusal(const QString& path, const QString& reason) {
  return QVariantMap{{kFileNameIDKey, path}, {kReasonKey, reason}};
}

bool isMediaFileOf(const QString& path, const QStringList& formats) {
  const QString ext = QFileInfo(path).suffix().toLower();
  return !ext.isEmpty() && formats.contains(ext);
}

// A folder that the loader reads as a DVD: it holds VIDEO_TS.IFO or a
// VIDEO_TS folder, or is the VIDEO_TS folder itself.
bool isDVDFolder(const QString& path) {
  if (QFileInfo(path).fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
    return true;
  const QStringList entries =
      QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : entries)
    if (e.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0 ||
        e.compare(QLatin1String("VIDEO_TS.IFO"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

struct LoadPlan {
  QStringList files;     // what the loader is given
  QVariantList refused;  // what it is not given, with the reason
};

LoadPlan planLoad(const QStringList& paths, const QStringList& formats) {
  LoadPlan plan;
  for (const QString& path : paths) {
    const QFileInfo fi(path);
    if (fi.isDir()) {
      if (isDVDFolder(path)) {
        plan.files << path;
        continue;
      }
      const QDir dir(path);
      bool any = false;
      // One level, in name order; hidden files (resource forks, thumbnails
      // caches) are no media of the user's.
      for (const QString& entry : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!isMediaFileOf(entry, formats)) continue;
        plan.files << dir.filePath(entry);
        any = true;
      }
      if (!any)
        plan.refused << refusal(
            path, QStringLiteral("The folder \"%1\" holds no media files.").arg(shownName(path)));
    } else if (isMediaFileOf(path, formats)) {
      plan.files << path;
    } else {
      plan.refused << refusal(
          path,
          QStringLiteral("\"%1\" is not a media file of a supported type.").arg(shownName(path)));
    }
  }
  return plan;
}

// Runs fn on the main thread and waits until it has run (or was thrown away
// with the application), at most limitMs. False when the time ran out.
bool runOnMainAndWait(std::function<void()> fn, int limitMs) {
  if (!QCoreApplication::instance() || platform::MainThread::isMainThread()) {
    fn();
    return true;
  }
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  // Signals when the queued call is finished with, run or not.
  struct Signal {
    explicit Signal(std::shared_ptr<Done> d) : done(std::move(d)) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
      {
        std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
      }
      done->cv.notify_all();
    }
    const std::shared_ptr<Done> done;
  };
  auto signal = std::make_shared<Signal>(done);
  platform::MainThread::post([signal = std::move(signal), fn = std::move(fn)]() mutable {
    fn();
    signal.reset();
  });
  std::unique_lock<std::mutex> lock(done->mutex);
  return done->cv.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return done->done; });
}

QStringList readSupportFormats() {
  const QString path = platform::Bundle::main().pathForResource(QStringLiteral("MediaType"),
                                                                QStringLiteral("plist"));
  if (path.isEmpty()) {
    IM_Logger::share().error("MediaLoadInBackground: the MediaType resource is missing");
    return {};
  }
  QString error;
  const auto root = platform::PropertyList::readFile(path, nullptr, &error);
  if (!root || root->typeId() != QMetaType::QVariantMap) {
    IM_Logger::share().error(
        QStringLiteral("MediaLoadInBackground: cannot read %1: %2").arg(path, error));
    return {};
  }
  QStringList formats;
  for (const char* key : {"AudioTypeKey", "VideoTypeKey"})
    for (const QVariant& v : root->toMap().value(QLatin1String(key)).toList())
      if (const QString ext = v.toString(); !ext.isEmpty()) formats << ext;
  return formats;
}

}  // namespace

MediaLoadInBackground::MediaLoadInBackground()
    : _mediaLoader(&OVMediaLoader::defaultMediaLoader()),
      _supportFormats(readSupportFormats()),
      shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

MediaLoadInBackground::~MediaLoadInBackground() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
  }
  // Its loads stop; no callback reaches this object any more.
  _mediaLoader->detachDelegate(this);
}

MediaLoadDelegate* MediaLoadInBackground::delegate() const { return _delegate; }
void MediaLoadInBackground::setDelegate(MediaLoadDelegate* delegate) { _delegate = delegate; }

QStringList MediaLoadInBackground::getAllSupportFormats() const { return _supportFormats; }

QStringList MediaLoadInBackground::filterUnSupportFormats(const QStringList& paths) const {
  QStringList out;
  for (const QString& p : paths)
    if (isMediaFileOf(p, _supportFormats)) out << p;
  return out;
}

bool MediaLoadInBackground::hasQueuedWork() const { return shared_->queued.load() > 0; }

void MediaLoadInBackground::loadMediaFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  IM_Logger::share().info("MediaLoadInBackground: loadMediaFiles Enter (%d paths)",
                          int(paths.size()));
  // Everything the block needs is copied: the event loop run below may
  // destroy this object.
  OVMediaLoader* const loader = _mediaLoader;
  const std::shared_ptr<Shared> shared = shared_;
  const QStringList formats = _supportFormats;

  // Let a running load finish first, but never wait for good: the loader
  // queues a load that comes while another runs.
  const QDeadlineTimer deadline(kBusyLoaderWaitMs);
  const bool canRunEvents = QAbstractEventDispatcher::instance() != nullptr;
  while (loader->mediaLoadState() == 1 && !deadline.hasExpired()) {
    if (canRunEvents) {
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    } else {
      QThread::msleep(20);
    }
  }
  if (loader->mediaLoadState() == 1)
    IM_Logger::share().info(
        "MediaLoadInBackground: the loader is still busy; the load waits in its queue");
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->owner) return;  // destroyed meanwhile
  }

  ++shared->queued;
  loadQueue().start(QRunnable::create([loader, shared, formats, paths] {
    nameQueueThread();
    const LoadPlan plan = planLoad(paths, formats);
    const bool noticed = runOnMainAndWait(
        [shared, files = plan.files] {
          MediaLoadInBackground* owner = nullptr;
          {
            std::lock_guard<std::mutex> lock(shared->mutex);
            owner = shared->owner;
          }
          if (owner && owner->delegate()) owner->delegate()->mediaLoadDidStart(owner, files);
        },
        kStartNoticeWaitMs);
    if (!noticed)
      IM_Logger::share().error(
          "MediaLoadInBackground: the main thread did not take the start notice in time");
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->owner) {
        shared->refusals.push_back(plan.refused);
        // Also with no file: the delegate still hears the end, with the refusals.
        loader->loadFiles(plan.files, 0, shared->owner);
      }
    }
    --shared->queued;
  }));
  IM_Logger::share().info("MediaLoadInBackground: loadMediaFiles Leave");
}

void MediaLoadInBackground::mediaLoaderDidEndLoad(const platform::Notification& n) {
  QVariantList refused;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->refusals.empty()) {
      refused = shared_->refusals.front();
      shared_->refusals.pop_front();
    }
  }
  const IM_MediaItemList items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
  QVariantList failed = n.userInfo.value(kFailLoadFilesKey).toList();
  failed.append(refused);
  IM_Logger::share().info("MediaLoadInBackground: load ended: %d loaded, %d failed",
                          int(items.size()), int(failed.size()));
  if (_delegate) _delegate->mediaLoadDidFinished(this, items, failed);
}
