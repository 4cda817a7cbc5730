#include "MediaFileItem.h"

#include <QThreadPool>
#include <exception>

#include "MainThread.h"
#include "MediaMetaManager.h"

// The state shared between an item and its background work. The work keeps
// it alive; the owner and the delegate are read and written on the main
// thread only, so a report checks them there just before it is given.
struct MediaFileItem::Impl {
  QString path;
  MediaFileItem* owner = nullptr;
  MediaFileItemDelegate* delegate = nullptr;
  MediaMetaDataPtr metaData;
  int fileType = 0;
  bool busy = false;
};

namespace {

using Report = std::function<void(MediaFileItemDelegate*, MediaFileItem*)>;

// Gives a report on the main thread, unless the item was destroyed or its
// delegate detached by then.
template <class D>
void report(const std::shared_ptr<D>& d, Report fn, bool last) {
  platform::MainThread::post([d, fn = std::move(fn), last] {
    if (!platform::MainThread::isMainThread()) return;  // the application is gone
    if (last) d->busy = false;
    if (d->owner && d->delegate) fn(d->delegate, d->owner);
  });
}

template <class D>
void reportFailure(const std::shared_ptr<D>& d, const MediaFileError& error) {
  report(
      d,
      [error](MediaFileItemDelegate* delegate, MediaFileItem* item) {
        delegate->mediaFileDidFailed(item, error);
      },
      true);
}

// Marks the item busy and reports the start; false while an operation runs.
template <class D>
bool begin(const std::shared_ptr<D>& d) {
  if (d->busy) return false;
  d->busy = true;
  report(
      d,
      [](MediaFileItemDelegate* delegate, MediaFileItem* item) {
        delegate->mediaFileDidStart(item);
      },
      false);
  return true;
}

// Runs the work of a background operation; an exception becomes error code 0.
template <class Work>
void guarded(Work work, MediaFileError* error) {
  try {
    work();
  } catch (const std::exception& e) {
    *error = MediaFileError{0, QString::fromLocal8Bit(e.what())};
  } catch (...) {
    *error = MediaFileError{0, QStringLiteral("unknown exception")};
  }
}

}  // namespace

MediaFileItem::MediaFileItem(const QString& path) : d(std::make_shared<Impl>()) {
  d->path = path;
  d->owner = this;
}

MediaFileItem::~MediaFileItem() {
  d->owner = nullptr;
  d->delegate = nullptr;
}

QString MediaFileItem::path() const { return d->path; }
int MediaFileItem::fileType() const { return d->fileType; }
MediaMetaDataPtr MediaFileItem::metaData() const { return d->metaData; }
void MediaFileItem::setDelegate(MediaFileItemDelegate* delegate) { d->delegate = delegate; }
MediaFileItemDelegate* MediaFileItem::delegate() const { return d->delegate; }
bool MediaFileItem::isBusy() const { return d->busy; }

bool MediaFileItem::readMetaInfo() {
  if (!begin(d)) return false;
  auto shared = d;
  QThreadPool::globalInstance()->start([shared] {
    MediaFileError error;
    int type = 0;
    MediaMetaDataPtr record;
    guarded([&] { record = MediaMetaManager::readFileMetaData(shared->path, &type, &error); },
            &error);
    if (!record) {
      reportFailure(shared, error);
      return;
    }
    platform::MainThread::post([shared, record, type] {
      if (!platform::MainThread::isMainThread()) return;
      shared->busy = false;
      shared->metaData = record;
      shared->fileType = type;
      if (shared->owner && shared->delegate) shared->delegate->mediaFileLoadFinish(shared->owner);
    });
  });
  return true;
}

bool MediaFileItem::saveMetaInfo() {
  if (!begin(d)) return false;
  if (!d->metaData) {
    reportFailure(d, MediaFileError{3, QStringLiteral("no metadata loaded for %1").arg(d->path)});
    return true;
  }
  // The work gets its own copy: the editor may change the record meanwhile.
  MediaMetaDataPtr record = d->metaData->clone();
  auto shared = d;
  QThreadPool::globalInstance()->start([shared, record] {
    MediaFileError error;
    bool saved = false;
    guarded([&] { saved = MediaMetaManager::saveFileMetaData(shared->path, *record, &error); },
            &error);
    if (!saved) {
      reportFailure(shared, error);
      return;
    }
    report(
        shared,
        [](MediaFileItemDelegate* delegate, MediaFileItem* item) {
          delegate->mediaFileSaveFinish(item);
        },
        true);
  });
  return true;
}
