// The node list of the finished downloads, the reading of finished files by
// the media loader, their thumbnails and the files of the import sheet.
#include "DownloadedViewCtrl.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSize>
#include <QTimer>
#include <algorithm>

#include "ApplicationMainWindow.h"
#include "CommonUtilities.h"
#include "DataBaseManager.h"
#include "DownloadedViewCtrlDelegate.h"
#include "IM_Logger.h"
#include "LibraryFileMove.h"
#include "MediaItemExtended.h"
#include "MediaLoaderCtr.h"
#include "MediaPlayerWinCtrl.h"
#include "NotificationCenter.h"
#include "SuggestionWindow.h"
#include "Vododeveda.h"

namespace {

// A path names a file (a dangling link counts: its name is taken).
bool fileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();
}

void postTimeForScheduledTask() {
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("TimeForScheduledTask"));
}

// How often a read that another client's cancel dropped is asked again.
constexpr int kMaxCancelledReads = 3;
// Seconds after the start at which missing thumbnails are asked for.
constexpr int kThumbnailDelayMs = 10000;

}  // namespace

DownloadedViewCtrl::DownloadedViewCtrl(QObject* parent) : QObject(parent) {
  converterTaskManager_ = Vododeveda::createConvertTaskManager(this);
  converterTaskManager_->setMaxNumOfConvTasks(1);
  IM_Logger::share().info("Get Downloaded Item");
  const auto stored = DataBaseManager::defaultManager().getAllDownloadedItems();
  if (stored) {
    downloadedNodeArr_.reserve(size_t(stored->size()));
    for (const DownloadedItemPtr& item : *stored) addDownloadNodeWithItem(item);
  } else {
    IM_Logger::share().error("DownloadedViewCtrl: the library could not be read");
  }
  IM_Logger::share().info("Finish Downloaded Item");
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, QStringLiteral("DeleteNotification"),
                     [this](const platform::Notification& n) { deleteItemWithKeyDown(n); });
  center.addObserver(this, QStringLiteral("SpaceDownNotification"),
                     [this](const platform::Notification& n) { playVideoForNotification(n); });
  // The application is quitting: conversions stop and files not yet read
  // are recorded (the page may not be closed on its own before).
  center.addObserver(this, QStringLiteral("AppWillQuitNotification"),
                     [this](const platform::Notification&) { saveStausWhenWindowClose(); });
  ThumbnailServerWraper::share()->setDownloadedDelegate(this);
  refreshDownloadedTableView();
  QTimer::singleShot(kThumbnailDelayMs, this, [this] { delayGetThumbnail(); });
}

DownloadedViewCtrl::~DownloadedViewCtrl() {
  // The page that owns the list is going away itself: it hears nothing more.
  delegate_ = nullptr;
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  saveStausWhenWindowClose();
  ThumbnailServerWraper::share()->detachDelegate(this);
  if (isPlayerListDelegate_) {
    MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
    if (player->listDelegate() == this) player->setListDelegate(nullptr);
  }
  if (suggestionWindow_) suggestionWindow_->close();
  // The shared strip and play button may sit in a row; they go first, then
  // the rows' views leave the table before it goes.
  removeActionView();
  delete actionViewCtrl_.data();
  delete playButton_.data();
  for (const DownloadNodePtr& node : downloadedNodeArr_) node->setDownloadViewCtrl(nullptr);
  delete view_.data();
  OVMediaLoader::defaultMediaLoader().detachDelegate(this);
  ThumbnailCenter::defaultThumbnailCenter().detachTarget(this);
  if (mediaLoaderCtr_) mediaLoaderCtr_->setDelegate(nullptr);
  for (const auto& weak : watched_)
    if (const DownloadedItemPtr item = weak.lock()) item->removeDelegate(this);
  // The tasks go with the manager; the records no longer hear from them.
  if (converterTaskManager_) {
    converterTaskManager_->setDelegate(nullptr);
    converterTaskManager_->clear();
  }
}

void DownloadedViewCtrl::tellCountChanged() {
  if (delegate_) delegate_->downloadedItemCountDidChange();
}

// ==== the node list ============================================================================

DownloadNodePtr DownloadedViewCtrl::addDownloadNodeWithItem(const DownloadedItemPtr& item,
                                                            bool isAddFront) {
  if (!item) return nullptr;
  DownloadNodePtr node;
  if (!item->playlistName().isEmpty()) {
    node = DownloadNode::initWithData(item, item->playlistName(), item->playlistUId());
    addPlaylistNode(node);
  } else {
    node = DownloadNode::initWithData(item);
  }
  if (isAddFront && !downloadedNodeArr_.empty())
    downloadedNodeArr_.insert(downloadedNodeArr_.begin(), node);
  else
    downloadedNodeArr_.push_back(node);
  return node;
}

void DownloadedViewCtrl::addPlaylistNode(const DownloadNodePtr& fileNode) {
  if (!fileNode) return;
  DownloadNodePtr playlist = playlistByID_.value(fileNode->playlistID());
  if (!playlist) {
    playlist =
        DownloadNode::initWithData(nullptr, fileNode->playlistName(), fileNode->playlistID());
    playlistNodeArray_.push_back(playlist);
    playlistByID_.insert(fileNode->playlistID(), playlist);
  }
  playlist->addChildrenNode(fileNode);
}

int DownloadedViewCtrl::getPlaylistCountByID(const QString& playlistID) const {
  const DownloadNodePtr playlist = playlistByID_.value(playlistID);
  return playlist ? int(playlist->childrenNode().size()) : 0;
}

DownloadNodePtr DownloadedViewCtrl::findDownloadedNode(qint32 downloadID) const {
  for (const DownloadNodePtr& node : downloadedNodeArr_) {
    const DownloadedItemPtr item = node->downloadItem();
    if (item && item->downloadID() == downloadID) return node;
  }
  return nullptr;
}

DownloadedItemPtr DownloadedViewCtrl::findDownloadedItem(qint32 downloadID) const {
  const DownloadNodePtr node = findDownloadedNode(downloadID);
  return node ? node->downloadItem() : nullptr;
}

DownloadNodePtr DownloadedViewCtrl::findDownloadedNodebyVideoPath(const QString& path) const {
  for (const DownloadNodePtr& node : downloadedNodeArr_) {
    const DownloadedItemPtr item = node->downloadItem();
    if (item && item->filePath() == path) return node;
  }
  return nullptr;
}

DownloadedItemPtr DownloadedViewCtrl::findDownloadedItembyVideoPath(const QString& path) const {
  const DownloadNodePtr node = findDownloadedNodebyVideoPath(path);
  return node ? node->downloadItem() : nullptr;
}

DownloadNodePtr DownloadedViewCtrl::nodeOfItem(const DownloadedItem* item) const {
  for (const DownloadNodePtr& node : downloadedNodeArr_)
    if (node->downloadItem().get() == item) return node;
  return nullptr;
}

// ==== finished downloads =======================================================================

DownloadedItemPtr DownloadedViewCtrl::createDownloadItemWithTask(const FinishedTask& task) {
  DownloadedItemPtr item = DownloadedItem::create();
  if (!task.targetFileName.isEmpty()) {
    item->setFilePath(task.targetFileName);
    item->setVideoPaths({task.targetFileName});
  }
  if (!task.pageUrl.isEmpty()) item->setPageURL(task.pageUrl);
  item->setAddDate(QDateTime::currentDateTime());
  if (!task.mediaSubtitle.isEmpty()) item->setSubtitlePath(task.mediaSubtitle);
  if (!task.mediaIcon.isEmpty()) item->setWebIconPath(task.mediaIcon);
  if (task.expectMediaQuality > 0 && task.expectMediaQuality != kNoQuality)
    item->setResolution(qint32(task.expectMediaQuality));
  if (!task.mediaThumbnail.isEmpty()) item->setThumbnailPath(task.mediaThumbnail);
  if (!task.playlistName.isEmpty()) item->setPlaylistName(task.playlistName);
  if (!task.playlistUUID.isEmpty()) item->setPlaylistUId(task.playlistUUID);
  if (task.indexInPlaylist != 0) item->setPlaylistIndex(task.indexInPlaylist);
  return item;
}

void DownloadedViewCtrl::addNodeByFinishedTask(const FinishedTask& task) {
  const DownloadedItemPtr item = createDownloadItemWithTask(task);
  const QString path = item->filePath();
  // The engine reports a task once; a second report of the same file must
  // not give it a second row.
  if (!path.isEmpty()) {
    const bool waiting =
        std::any_of(downloadedItemArr_.begin(), downloadedItemArr_.end(),
                    [&](const DownloadedItemPtr& w) { return w->filePath() == path; });
    if (waiting || findDownloadedNodebyVideoPath(path)) {
      IM_Logger::share().info(
          QStringLiteral("addNodeByMediaDownloadTask: %1 is already in the list").arg(path));
      return;
    }
  }
  // A restart can hand over again a file whose row was written just before
  // the program was killed: the row is there, the file is not added twice.
  if (!path.isEmpty() && DataBaseManager::defaultManager().isTheFileInDataBase(path)) {
    IM_Logger::share().info(
        QStringLiteral("addNodeByMediaDownloadTask: %1 is already in the library").arg(path));
    return;
  }
  if (fileExists(path)) {
    // The row is written at once, before the engine forgets its task: a
    // kill while the file is read loses no download. The reading fills in
    // duration, resolution and size afterwards.
    recordItem(item);
    downloadedItemArr_.append(item);
    loadNextDownloadFile();
    return;
  }
  // The file has gone already: the download is still recorded, and shown.
  IM_Logger::share().info("addNodeByMediaDownloadTask insertDownloadedItem");
  recordItem(item);
  addDownloadNodeWithItem(item, true);
  refreshDownloadedTableView();
}

void DownloadedViewCtrl::recordItem(const DownloadedItemPtr& item) {
  DataBaseManager& store = DataBaseManager::defaultManager();
  if (item->downloadID() > 0) {
    if (!store.updateDownloadedItem(*item))
      IM_Logger::share().error(
          QStringLiteral("DownloadedViewCtrl: the row of %1 could not be updated")
              .arg(item->filePath()));
    return;
  }
  if (store.insertDownloadedItem(*item) < 0)
    IM_Logger::share().error(
        QStringLiteral("DownloadedViewCtrl: %1 could not be recorded in the library")
            .arg(item->filePath()));
}

// ==== reading the files ========================================================================

void DownloadedViewCtrl::loadNextDownloadFile() {
  if (downloadedItemArr_.isEmpty() || isNetWorkLoader_ || closed_) return;
  isNetWorkLoader_ = true;
  loadingItem_ = downloadedItemArr_.first();
  // The loader runs one load after the other: a request made while another
  // client's load runs waits for it, and the interface stays responsive.
  OVMediaLoader::defaultMediaLoader().loadFiles(QStringList{loadingItem_->filePath()}, 0, this);
}

void DownloadedViewCtrl::finishReading() {
  downloadedItemArr_.removeOne(loadingItem_);
  loadingItem_.reset();
  isNetWorkLoader_ = false;
  loadCancelledCount_ = 0;
}

void DownloadedViewCtrl::mediaLoaderDidEndLoad(const platform::Notification& n) {
  IM_Logger::share().info("mediaLoaderDidEndLoad..............");
  if (!isNetWorkLoader_ || !loadingItem_) return;
  const IM_MediaItemList items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
  const DownloadedItemPtr item = loadingItem_;

  if (items.isEmpty() || !items.first()) {
    // Another client cancelled the loader's work, ours with it: the file was
    // not judged, so it is read again.
    if (n.userInfo.value(kIsCancelKey).toBool() && loadCancelledCount_ < kMaxCancelledReads &&
        !closed_) {
      const int cancelled = loadCancelledCount_ + 1;
      loadingItem_.reset();
      isNetWorkLoader_ = false;
      loadCancelledCount_ = cancelled;
      QTimer::singleShot(0, this, [this] { loadNextDownloadFile(); });
      return;
    }
    IM_Logger::share().error(QStringLiteral("==>>networkDidEndLoadFiles failed: %1 cannot be read")
                                 .arg(item->filePath()));
    // Not media after all: its early row goes (the file stays where it is).
    if (item->downloadID() > 0) DataBaseManager::defaultManager().deleteDownloadedItem(*item);
    finishReading();
    loadNextDownloadFile();
    postTimeForScheduledTask();
    return;
  }

  const IM_MediaItemPtr media = items.first();
  item->setTime(media->length());
  item->setResolution(qint32(srcResolutionSize(*media).height()));
  item->setVideoSize(getMediaSize(*media));
  if (item->thumbnailPath().isEmpty()) {
    const QString kept = thumbnailDic_.value(item->filePath());
    if (fileExists(kept))
      item->setThumbnailPath(kept);
    else
      requestThumbnail(item->filePath());
  }
  const DownloadNodePtr node = addDownloadNodeWithItem(item, true);
  recordItem(item);
  if (item->taskStatus() == DownloadedItem::kTaskNone && isCanConvertNext_ &&
      isDownAndConvertOneMode()) {
    item->setIsDownAndConvertOneMode(true);
    DownloadedItemToConvertForOneMode(node);
  }
  finishReading();
  refreshDownloadedTableView();
  QTimer::singleShot(0, this, [this] {
    loadNextDownloadFile();
    postTimeForScheduledTask();
  });
}

// ==== thumbnails ===============================================================================

void DownloadedViewCtrl::requestThumbnail(const QString& path) {
  ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(
      path, this, QSize(kThumbnailWidth, kThumbnailHeight));
}

void DownloadedViewCtrl::delayGetThumbnail() {
  if (closed_) return;
  for (const DownloadNodePtr& node : downloadedNodeArr_) {
    const DownloadedItemPtr item = node->downloadItem();
    if (!item || fileExists(item->thumbnailPath())) continue;
    if (!item->filePath().isEmpty() && item->downloadID() != 0) requestThumbnail(item->filePath());
  }
}

void DownloadedViewCtrl::onThumbnailEnd(const QString& mediaPath, double thumbnailTime,
                                        int programID) {
  (void)programID;
  const QString picture = ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(
      mediaPath, thumbnailTime, -1);
  if (picture.size() < 2 || !fileExists(picture)) return;
  const QString folder = DataBaseManager::defaultManager().thumbnailDir();
  if (!MakeSureFolderExist(folder)) {
    IM_Logger::share().error(
        QStringLiteral("DownloadedViewCtrl: no thumbnail folder %1").arg(folder));
    return;
  }
  QString why;
  const QString thumbnail = moveFileIntoFolderWithoutReplacing(picture, folder, &why);
  if (thumbnail.isEmpty()) {
    IM_Logger::share().error(
        QStringLiteral("DownloadedViewCtrl: the thumbnail %1 stays in the cache: %2")
            .arg(picture, why));
    return;
  }
  const DownloadNodePtr node = findDownloadedNodebyVideoPath(mediaPath);
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) {
    IM_Logger::share().info(
        QStringLiteral("thumbnailPath = %1,videoPath =  %2").arg(thumbnail, mediaPath));
    thumbnailDic_.insert(mediaPath, thumbnail);
    return;
  }
  item->setThumbnailPath(thumbnail);
  item->setThumbnail(QImage());  // the row loads the new picture
  DataBaseManager::defaultManager().updateDownloadedItem(*item);
  if (const auto row = node->downloadViewCtrl()) row->displayViewCtroller(item);
}

// ==== files from the import sheet ==============================================================

void DownloadedViewCtrl::importFileDidEnd(MediaLoaderCtr* ctr,
                                          const std::optional<IM_MediaItemList>& result,
                                          const std::optional<QVariantList>& cancelFiles) {
  (void)ctr;
  const int count = result ? int(result->size()) : 0;
  QStringList cancelled;
  if (cancelFiles)
    for (const QVariant& v : *cancelFiles) cancelled << v.toString();
  IM_Logger::share().info(QStringLiteral("%1 Enter resultArray count:%2 cancelFiles:%3")
                              .arg(QLatin1String(__func__))
                              .arg(count)
                              .arg(cancelled.join(QStringLiteral(", "))));
  if (!result || result->isEmpty() || !result->first()) return;
  for (const IM_MediaItemPtr& media : *result) {
    if (!media) continue;
    const QString path = media->mediaPath();
    // A file the library holds already keeps its one row.
    if (findDownloadedNodebyVideoPath(path)) continue;
    DownloadedItemPtr item = DownloadedItem::create();
    item->setFilePath(path);
    item->setTime(media->length());
    // A recording's picture is the size of what was recorded (a screen of
    // 1440x900, an area): its own height, not the standard one nearest it.
    const tagMediaInfo* info = media->mediaInfo();
    item->setVideoWidth(info->nWidth);
    item->setVideoHeight(info->nHeight);
    item->setResolution(info->nHeight);
    item->setStatus(DownloadedItem::kStatusNormal);
    item->setAddDate(QDateTime::currentDateTime());
    const QFileInfo file(path);
    if (file.exists()) item->setVideoSize(file.size());
    const QString kept = thumbnailDic_.value(path);
    if (!kept.isEmpty()) item->setThumbnailPath(kept);
    addDownloadNodeWithItem(item);
    recordItem(item);
  }
  refreshDownloadedTableView();
}

void DownloadedViewCtrl::loadScreenRecordMediaFile(const QString& path) {
  if (path.isEmpty()) return;
  if (!mediaLoaderCtr_) {
    mediaLoaderCtr_ = new MediaLoaderCtr(this);
    mediaLoaderCtr_->setDelegate(this);
  }
  requestThumbnail(path);
  mediaLoaderCtr_->runSheetForWindow(applicationMainWindow(), 0, QStringList{path});
}

// ==== closing ==================================================================================

void DownloadedViewCtrl::saveStausWhenWindowClose() {
  if (closed_) return;
  closed_ = true;
  isCanConvertNext_ = false;
  ThumbnailServerWraper::share()->terminateThumbnailProc();
  ThumbnailCenter::defaultThumbnailCenter().detachTarget(this);
  for (const DownloadNodePtr& node : downloadedNodeArr_) stopTaskItemForDownloadedItem(node, true);
  if (converterTaskManager_) converterTaskManager_->syncCancel();
  // Files the loader has not read yet are recorded as they are: a finished
  // download never leaves the library unrecorded.
  OVMediaLoader::defaultMediaLoader().detachDelegate(this);
  const QList<DownloadedItemPtr> waiting = downloadedItemArr_;
  downloadedItemArr_.clear();
  loadingItem_.reset();
  isNetWorkLoader_ = false;
  for (const DownloadedItemPtr& item : waiting) {
    addDownloadNodeWithItem(item, true);
    recordItem(item);
  }
}
