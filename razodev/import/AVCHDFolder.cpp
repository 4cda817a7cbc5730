/*
 * Searches a folder for videos on a pool thread and brings the list back to the main thread. Each
 * search has its own cancel flag, shared with its worker, and a generation number. The flag stops
 * work that is no longer wanted; the number rejects a result that was already queued when a newer
 * search began.
 */
#include "AVCHDFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include "AVCHDFolderDelegate.h"
#include "DeviceVideoSearch.h"

// cleanPath() drops a trailing slash, without which "/media/cam/" would give an empty folder name
// instead of "cam".
AVCHDFolder::AVCHDFolder(const QString& path, QObject* parent)
    : QObject(parent),
      folderName_(QFileInfo(QDir::cleanPath(path)).fileName()),
      serialNumber_(path),
      avchdFolder_(path) {}

// The worker shares ownership of the flag, so it can go on reading it after the folder is gone.
AVCHDFolder::~AVCHDFolder() {
  if (cancel_) cancel_->store(true);
}

bool AVCHDFolder::isVideoPath(const QString& extension) {
  return DeviceVideoSearch::isVideoExtension(extension);
}

void AVCHDFolder::searchAVCHDVideoforDelegate(AVCHDFolderDelegate* delegate) {
  if (cancel_) cancel_->store(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  videoPathArr_.clear();
  delegate_ = delegate;
  searching_ = true;
  const quint64 generation = ++generation_;
  const QString path = avchdFolder_;
  const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  QPointer<AVCHDFolder> self(this);
  QThreadPool::globalInstance()->start([self, generation, path, cancel] {
    const QStringList videos =
        DeviceVideoSearch::videosUnderRoots(DeviceVideoSearch::folderRoots(path), cancel.get());
    if (cancel->load()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation, videos] {
          // The folder may be gone, or a newer search may have replaced this one.
          if (!self || self->generation_ != generation) return;
          self->searching_ = false;
          self->videoPathArr_ = videos;
          // An empty result ends the search without a call to the delegate; isSearching() turns
          // false either way.
          if (!videos.isEmpty() && self->delegate_)
            self->delegate_->searchLoadDiveceVideo(self.data());
        },
        Qt::QueuedConnection);
  });
}
