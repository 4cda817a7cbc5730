#include "ConverteredViewCtrl.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "BackgroundView.h"
#include "CMMenu.h"
#include "ConvertedFinishArchive.h"
#include "GolobFun.h"
#include "IM_ConvertTask.h"
#include "IM_Logger.h"
#include "MediaItemExtended.h"
#include "MediaPlayerWinCtrl.h"
#include "UIManager.h"

namespace {
const QString kDeleteNotification = QStringLiteral("DeleteNotification");
const QString kSpaceDownNotification = QStringLiteral("SpaceDownNotification");
}  // namespace

// ==== creation =====================================================================

ConverteredViewCtrl::ConverteredViewCtrl(QObject* parent) : QObject(parent) {
  finishedPlistPath_ =
      ConvertedFinishArchive::archivePath(ConvertedFinishArchive::kConverterArchiveName);
  FileInfoItem::registerArchiveClasses();
  auto& center = platform::NotificationCenter::defaultCenter();
  deleteObserver_ =
      center.addObserver(this, kDeleteNotification,
                         [this](const platform::Notification& n) { deleteItemWithKeyDown(n); });
  // The space bar has no effect on this list; the observation stays so that
  // the key reaches nothing else through it either.
  spaceObserver_ =
      center.addObserver(this, kSpaceDownNotification, [](const platform::Notification&) {});
  loaderRetry_ = new QTimer(this);
  loaderRetry_->setSingleShot(true);
  loaderRetry_->setInterval(kLoaderRetryMs);
  connect(loaderRetry_, &QTimer::timeout, this, [this] { loadNextConvertedFile(); });
}

ConverteredViewCtrl::~ConverteredViewCtrl() {
  auto& center = platform::NotificationCenter::defaultCenter();
  center.removeObserver(deleteObserver_);
  center.removeObserver(spaceObserver_);
  OVMediaLoader::defaultMediaLoader().detachDelegate(this);
  ThumbnailCenter::defaultThumbnailCenter().detachTarget(this);
  if (isPlayerListDelegate_) {
    MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
    if (player->listDelegate() == this) player->setListDelegate(nullptr);
  }
  for (const DownloadedItemPtr& entry : mediaItemArray_) dropRowView(entry);
  delete view_;
}

void ConverteredViewCtrl::setDisplayEditFinished() {
  finishedPlistPath_ =
      ConvertedFinishArchive::archivePath(ConvertedFinishArchive::kEditArchiveName);
}

QWidget* ConverteredViewCtrl::view() {
  if (!view_) buildView();
  return view_;
}

void ConverteredViewCtrl::setStateInfoLable(QLabel* label) { stateInfoLable_ = label; }

void ConverteredViewCtrl::setSearchFeild(QLineEdit* field) {
  if (searchFeild_) disconnect(searchFeild_, nullptr, this, nullptr);
  searchFeild_ = field;
  if (field) connect(field, &QLineEdit::textChanged, this, [this] { refreshConvertedTableView(); });
}

void ConverteredViewCtrl::startShowConvertedView() {
  view();
  refreshConvertedTableView();
}

QRect ConverteredViewCtrl::parentRect() const {
  QWidget* window = view_ ? view_->window() : nullptr;
  if (!window || window == view_ || !window->isVisible()) return QRect();
  return window->frameGeometry();
}

// ==== archive ======================================================================

void ConverteredViewCtrl::loadFinishItem() {
  mediaItemArray_.clear();
  foldedNames_.clear();
  const QVariantList root = ConvertedFinishArchive::load(finishedPlistPath_);
  mediaItemArray_.reserve(root.size());
  for (const QVariant& element : root) {
    const FileInfoItemPtr base = FileInfoItem::fromArchivedValue(element);
    DownloadedItemPtr record = std::dynamic_pointer_cast<DownloadedItem>(base);
    if (!record && base) record = DownloadedItem::initWithFileInfoItem(*base);
    if (record) mediaItemArray_.append(record);
  }
  IM_Logger::share().info("%s %lld entries from %s", __func__,
                          static_cast<long long>(mediaItemArray_.size()),
                          qPrintable(finishedPlistPath_));
}

void ConverteredViewCtrl::saveFinishItem() {
  QVariantList root;
  root.reserve(mediaItemArray_.size());
  for (const DownloadedItemPtr& record : mediaItemArray_)
    root.append(QVariant::fromValue(platform::CodingPtr(record)));
  QString why;
  const bool ok = ConvertedFinishArchive::save(finishedPlistPath_, root, &why);
  IM_Logger::share().info("saveTransferTask success : %d", ok ? 1 : 0);
  if (!ok) IM_Logger::share().info("save wait transfer Item exception:%s", qPrintable(why));
}

// ==== adding a finished file ======================================================

void ConverteredViewCtrl::addConvertedMediaTask(const std::shared_ptr<IM_ConvertTask>& task) {
  if (!task) return;
  const QString output = task->outputFile();
  if (output.isEmpty()) return;
  view();  // the archive is read before the first entry goes in
  waitLoadArray_.append(output);
  loadNextConvertedFile();
  ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(
      output, this, QSize(kThumbnailWidth, kThumbnailHeight));
}

void ConverteredViewCtrl::loadNextConvertedFile() {
  if (waitLoadArray_.isEmpty() || isLoading_) return;
  OVMediaLoader& loader = OVMediaLoader::defaultMediaLoader();
  if (loader.mediaLoadState() == 1) {
    // Another client's load runs: ask again shortly instead of queueing
    // behind it, without spinning a nested event loop.
    if (!loaderRetry_->isActive()) loaderRetry_->start();
    return;
  }
  isLoading_ = true;
  loader.loadFiles(QStringList{waitLoadArray_.first()}, 0, this);
}

void ConverteredViewCtrl::mediaLoaderDidEndLoad(const platform::Notification& n) {
  IM_Logger::share().info("mediaLoaderDidEndLoad..............");
  const IM_MediaItemList items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
  isLoading_ = false;
  if (!items.isEmpty() && items.first()) {
    addConvertedMediaItem(items.first());
    if (!waitLoadArray_.isEmpty()) waitLoadArray_.removeFirst();
    QTimer::singleShot(0, this, [this] { loadNextConvertedFile(); });
    return;
  }
  if (!waitLoadArray_.isEmpty()) {
    const QString path = waitLoadArray_.takeFirst();
    IM_Logger::share().info("==>>networkDidEndLoadFiles 失败了 %s", qPrintable(path));
    // The conversion finished: its file keeps a row, marked as unreadable,
    // so that the user sees it and can reach it.
    addConvertedRecord(unreadableRecord(path));
  }
  loadNextConvertedFile();
}

qint32 ConverteredViewCtrl::nextFileID() const {
  qint32 largest = 0;
  for (const DownloadedItemPtr& record : mediaItemArray_)
    largest = std::max(largest, record->fileID());
  return largest + 1;
}

DownloadedItemPtr ConverteredViewCtrl::iMMediaToDownloadNote(const IM_MediaItemPtr& item) const {
  DownloadedItemPtr record = DownloadedItem::create();
  const QString path = item->mediaPath();
  record->setFilePath(path);
  if (const ProgramInfoPtr program = item->programInfo()) record->setTime(program->mediaLength());
  const QString thumbnail = thumbnailDic_.value(path);
  if (!thumbnail.isEmpty() && QFileInfo::exists(thumbnail)) record->setThumbnailPath(thumbnail);
  // The size the conversion asked for; a probed file without one gives its
  // own picture size, which is what the converted file has.
  QString size = dstResolution(*item);
  if (GolobFun::covertStringToResolution(size) == 0 && item->mediaInfo())
    size = srcResolution(*item);
  record->setResolution(GolobFun::covertStringToResolution(size));
  record->setStrResolution(size);
  record->setStatus(0);
  record->setVideoSize(getFileSize(path));
  record->setAddDate(QDateTime::currentDateTime());
  return record;
}

DownloadedItemPtr ConverteredViewCtrl::unreadableRecord(const QString& path) const {
  DownloadedItemPtr record = DownloadedItem::create();
  record->setFilePath(path);
  record->setIsUnreadable(true);
  const QString thumbnail = thumbnailDic_.value(path);
  if (!thumbnail.isEmpty() && QFileInfo::exists(thumbnail)) record->setThumbnailPath(thumbnail);
  record->setStatus(0);
  record->setVideoSize(getFileSize(path));
  record->setAddDate(QDateTime::currentDateTime());
  return record;
}

void ConverteredViewCtrl::addConvertedMediaItem(const IM_MediaItemPtr& item) {
  addConvertedRecord(iMMediaToDownloadNote(item));
}

void ConverteredViewCtrl::addConvertedRecord(const DownloadedItemPtr& record) {
  thumbnailDic_.remove(record->filePath());
  // The largest identity in memory plus one: archived entries keep their
  // identities across launches, so a count or address could collide.
  record->setFileID(nextFileID());
  mediaItemArray_.prepend(record);
  refreshConvertedTableView();
  saveFinishItem();
}

void ConverteredViewCtrl::onThumbnailEnd(const QString& mediaPath, double thumbnailTime,
                                         int programID) {
  (void)programID;
  const QString picture = ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(
      mediaPath, thumbnailTime, -1);
  if (picture.size() < 2 || !QFileInfo::exists(picture)) return;
  QString moved;
  if (!ConvertedFinishArchive::moveIntoThumbnailFolder(picture, &moved)) {
    IM_Logger::share().info("%s could not move %s into the thumbnail folder", __func__,
                            qPrintable(picture));
    return;
  }
  // While the file waits for its probe its entry is not made yet; an older
  // entry of the same path (a file converted under that name before) must
  // not take the new picture.
  if (!waitLoadArray_.contains(mediaPath)) {
    for (const DownloadedItemPtr& record : mediaItemArray_) {
      if (record->filePath() != mediaPath) continue;
      record->setThumbnailPath(moved);
      record->setThumbnail(QImage());
      redisplayRow(record);
      saveFinishItem();
      return;
    }
  }
  IM_Logger::share().info("thumbnailPath = %s,videoPath =  %s", qPrintable(mediaPath),
                          qPrintable(moved));
  thumbnailDic_.insert(mediaPath, moved);
}

// ==== player =========================================================================

MediaPlayerItemPtr ConverteredViewCtrl::playItemForShownIndex(int index) const {
  return MediaPlayerItem::playItemWithFilePath(displayItemArray_.at(index)->filePath());
}

bool ConverteredViewCtrl::nextPlayItemEnabled() {
  return !displayItemArray_.isEmpty() && playingIndex_ < displayItemArray_.size() - 1;
}

MediaPlayerItemPtr ConverteredViewCtrl::nextPlayItem() {
  if (displayItemArray_.isEmpty()) return nullptr;
  ++playingIndex_;
  if (playingIndex_ >= displayItemArray_.size() || playingIndex_ < 0) playingIndex_ = 0;
  return playItemForShownIndex(playingIndex_);
}

MediaPlayerItemPtr ConverteredViewCtrl::previousItem() {
  if (displayItemArray_.isEmpty()) return nullptr;
  --playingIndex_;
  if (playingIndex_ < 0 || playingIndex_ >= displayItemArray_.size())
    playingIndex_ = int(displayItemArray_.size()) - 1;
  return playItemForShownIndex(playingIndex_);
}

void ConverteredViewCtrl::playWillStart(const DownloadedItemPtr& entry) {
  if (!entry) return;
  playingIndex_ = shownIndexOf(entry.get());
  IM_Logger::share().info("playWillStart:%d", playingIndex_);
  if (!checkSelectedFilesExist(entry)) return;
  MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
  player->setListDelegate(this);
  isPlayerListDelegate_ = true;
  player->playItem(MediaPlayerItem::playItemWithFilePath(entry->filePath()));
}
