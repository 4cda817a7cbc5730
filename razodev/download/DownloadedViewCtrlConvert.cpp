// Converting a finished download: the one-step mode, the output names, and
// stopping conversions.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "CommonUtilities.h"
#include "DataBaseManager.h"
#include "DownloadedViewCtrl.h"
#include "DownloadedViewCtrlDelegate.h"
#include "EncFormatMgr.h"
#include "FormatItem.h"
#include "HttpMP4Format.h"
#include "IM_Logger.h"
#include "MediaItemExtended.h"
#include "UserDefaults.h"
#include "Vododeveda.h"

namespace {

bool fileExists(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();
}

// The longest file name (in bytes) a Linux file system takes.
constexpr qsizetype kMaxNameBytes = 255;

// `base` shortened (never inside a character) so that base + rest fits a name.
QString fitName(QString base, const QString& rest) {
  while (!base.isEmpty() && (base + rest).toUtf8().size() > kMaxNameBytes) {
    base.chop(1);
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  return base + rest;
}

bool isSoundExtension(const QString& ext) {
  const QString e = ext.toLower();
  return e == QLatin1String("mp3") || e == QLatin1String("m4a") || e == QLatin1String("wav") ||
         e == QLatin1String("mka");
}

}  // namespace

bool DownloadedViewCtrl::isDownAndConvertOneMode() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  // The Download page stores its switch under the plain key; a value under
  // the dotted key (as older settings hold it) counts only without one.
  for (const char* key : {kKeyOneMode, kKeyOneModeValues})
    if (defaults.hasPersistentValue(QLatin1String(key)))
      return defaults.boolForKey(QLatin1String(key));
  return defaults.boolForKey(QLatin1String(kKeyOneMode)) ||
         defaults.boolForKey(QLatin1String(kKeyOneModeValues));
}

QString DownloadedViewCtrl::targetFilePathWith(const QString& sourcePath, int width, int height,
                                               int formatID) const {
  if (sourcePath.isEmpty()) return QString();
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  const FormatItemPtr format = catalogue ? catalogue->formatItemForID(formatID) : nullptr;
  if (!format) {
    IM_Logger::share().error("targetFilePathWith: no format %d in the catalogue", formatID);
    return QString();
  }
  QString ext = format->formatExt();
  ext.remove(QLatin1Char('.'));
  if (ext.isEmpty()) ext = QStringLiteral("mp4");
  // The title becomes part of a file name: a slash would make it a folder.
  QString title = format->title();
  title.replace(QLatin1Char('/'), QLatin1Char('-'));
  const QFileInfo source(sourcePath);
  const QString base = source.completeBaseName();
  const QString folder = source.absolutePath();
  if (!MakeSureFolderExist(folder))
    IM_Logger::share().error(QStringLiteral("targetFilePathWith: no folder %1").arg(folder));

  // Names the waiting and running conversions will write count as taken.
  QStringList inUse;
  if (converterTaskManager_)
    for (const IM_ConvertTaskPtr& task : converterTaskManager_->tasks())
      if (task && !task->isStop()) inUse << task->outputFile();

  const bool sound = isSoundExtension(ext);
  const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
  for (int n = 0; n < 100000; ++n) {
    const QString counter = n == 0 ? QString() : QStringLiteral("(%1)").arg(n);
    const QString rest = sound ? QStringLiteral("%1_%2.%3").arg(counter, title, ext)
                               : QStringLiteral("_%1%2_%3.%4").arg(size, counter, title, ext);
    const QString path = folder + QLatin1Char('/') + fitName(base, rest);
    if (!fileExists(path) && !inUse.contains(path)) return path;
  }
  return QString();
}

void DownloadedViewCtrl::DownloadedItemToConvertForOneMode(const DownloadNodePtr& node) {
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) return;
  IM_Logger::share().info(
      QStringLiteral("sart Downloaded To Convert Mode:%1").arg(item->filePath()));

  const QVariantMap param =
      platform::UserDefaults::standard().dictionaryForKey(QLatin1String(kKeyOneModeParam));
  const QByteArray encParam = param.value(QLatin1String(kParamEncParam)).toByteArray();
  const int formatID = param.value(QLatin1String(kParamFormatID)).toInt();
  const QString formatTitle = param.value(QLatin1String(kParamFormatTitle)).toString();
  tagEncodeParamEx record;
  // A record of any other size is not one: nothing is read beyond it.
  if (encParam.size() != qsizetype(sizeof record)) {
    IM_Logger::share().error(
        "sart Downloaded To Convert Mode: the stored settings hold %lld bytes, not %zu",
        static_cast<long long>(encParam.size()), sizeof record);
    return;
  }
  std::memcpy(&record, encParam.constData(), sizeof record);
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  if (!catalogue || !catalogue->formatItemForID(formatID)) {
    IM_Logger::share().error("sart Downloaded To Convert Mode: no format %d in the catalogue",
                             formatID);
    return;
  }

  IM_ConvertTaskPtr task =
      Vododeveda::createConvertTaskWithFile(item->filePath(), QString(), item.get());
  const IM_MediaItemPtr media = task ? task->mediaItem() : nullptr;
  if (!media) {
    IM_Logger::share().error(
        QStringLiteral("sart Downloaded To Convert Mode: %1 cannot be read").arg(item->filePath()));
    return;
  }
  item->setConvertParam(param);
  item->setStatus(DownloadedItem::kStatusOneModeRequested);
  task->setHttpMp4Repair(currentFormatIsHttpMP4(formatTitle));
  media->setEncodeParam(&record);
  media->setFormatId(formatID);
  // The downloaded subtitle is burnt into the picture: decided before the
  // stream-copy check, which must then re-encode the picture.
  const QString subtitle = item->subtitlePath();
  if (platform::UserDefaults::standard().boolForKey(QLatin1String(kKeyAutoDownloadMergeSubtitle)) &&
      !subtitle.isEmpty()) {
    IM_Logger::share().info("%s AutoDownloadMergeSubtitle", __func__);
    media->setIndexOfSelectedSubtitle(-1);
    media->setUseExternalSubtitle(true);
    media->setExternalSubtitlePath(subtitle);
  }
  isMediaItemLossless(*media, true);

  // The name tells the size the file will have: the record's, unless the
  // size follows the source.
  const QSizeF size = dstResolutionSize(*media);
  const int width = size.width() > 0 ? int(size.width()) : record.video.nWidth;
  const int height = size.height() > 0 ? int(size.height()) : record.video.nHeight;
  const QString output = targetFilePathWith(item->filePath(), width, height, formatID);
  if (output.isEmpty()) {
    item->setStatus(DownloadedItem::kStatusNormal);
    item->setConvertParam(QVariantMap());
    IM_Logger::share().error(
        QStringLiteral("sart Downloaded To Convert Mode: no output name for %1")
            .arg(item->filePath()));
    return;
  }
  task->setOutputFile(output);
  converterTaskManager_->addTask(task);
  item->setConverterItem(task);
  item->setCovertedFilePath(output);
  item->addDelegate(node.get());
  watchItem(item);
  converterTaskManager_->start();
}

void DownloadedViewCtrl::watchItem(const DownloadedItemPtr& item) {
  item->addDelegate(this);
  for (const auto& weak : watched_)
    if (weak.lock() == item) return;
  watched_.push_back(item);
}

void DownloadedViewCtrl::forgetItem(const DownloadedItemPtr& item) {
  item->removeDelegate(this);
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                [&](const std::weak_ptr<DownloadedItem>& w) {
                                  const DownloadedItemPtr p = w.lock();
                                  return !p || p == item;
                                }),
                 watched_.end());
}

void DownloadedViewCtrl::taskDidChangeState(DownloadedItem* item) {
  if (!item || item->converterItem() == nullptr) return;
  const IM_ConvertTaskPtr task = item->converterItem();
  if (!task->isStop()) return;
  stoppedTasks_.erase(std::remove_if(stoppedTasks_.begin(), stoppedTasks_.end(),
                                     [&](const std::weak_ptr<IM_ConvertTask>& w) {
                                       const IM_ConvertTaskPtr t = w.lock();
                                       return !t || t == task;
                                     }),
                      stoppedTasks_.end());
  // The conversion has ended. A finished one leaves the record changed (the
  // converted file's size, and in one-step mode its path): it goes back to
  // the library, so that the next start shows it converted.
  const DownloadNodePtr node = nodeOfItem(item);
  if (node && node->downloadItem()) {
    const DownloadedItemPtr held = node->downloadItem();
    if (item->taskStatus() == DownloadedItem::kTaskConverted) {
      finishConvertAfterDoSomething(held);
      downloadedItemNeedUpdate(node);
    } else if (item->status() == DownloadedItem::kStatusOneModeRequested) {
      item->setStatus(DownloadedItem::kStatusNormal);
    }
    forgetItem(held);
  }
  tellCountChanged();
}

void DownloadedViewCtrl::finishConvertAfterDoSomething(const DownloadedItemPtr& item) {
  if (item && item->isAddToItunes()) item->setStatus(DownloadedItem::kStatusConverted);
}

void DownloadedViewCtrl::downloadedItemNeedUpdate(const DownloadNodePtr& node) {
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (item) DataBaseManager::defaultManager().updateDownloadedItem(*item);
}

void DownloadedViewCtrl::stopTaskItemForDownloadedItem(const DownloadNodePtr& node,
                                                       bool isQuitApp) {
  (void)isQuitApp;
  const DownloadedItemPtr item = node ? node->downloadItem() : nullptr;
  if (!item) return;
  const IM_ConvertTaskPtr task = item->converterItem();
  if (task && !task->isStop()) {
    // The task's end report discards its partial output and tells the row;
    // from now on the file no longer counts as being converted.
    stoppedTasks_.push_back(task);
    task->cancel();
    item->setTaskStatus(DownloadedItem::kTaskNone);
    if (item->status() == DownloadedItem::kStatusOneModeRequested)
      item->setStatus(DownloadedItem::kStatusNormal);
    tellCountChanged();
    return;
  }
  // A conversion asked for that no task carries any more.
  if (item->status() == DownloadedItem::kStatusOneModeRequested) {
    item->setStatus(DownloadedItem::kStatusNormal);
    item->setTaskStatus(DownloadedItem::kTaskNone);
    tellCountChanged();
  }
}

void DownloadedViewCtrl::taskItemWillDelete(const DownloadNodePtr& node) {
  if (!node || !node->downloadData()) return;
  stopTaskItemForDownloadedItem(node, false);
  // The group row of a collapsed playlist stands for all its files.
  const DownloadNodePtr playlist = node->parentNode();
  if (playlist && node->isPlaylistNode() && !playlist->isExtend())
    for (const DownloadNodePtr& child : playlist->childrenNode())
      if (child != node) stopTaskItemForDownloadedItem(child, false);
  refreshDownloadedTableView();
}

bool DownloadedViewCtrl::isStopping(const IM_ConvertTaskPtr& task) const {
  return std::any_of(stoppedTasks_.begin(), stoppedTasks_.end(),
                     [&](const std::weak_ptr<IM_ConvertTask>& w) { return w.lock() == task; });
}

bool DownloadedViewCtrl::isHasConvertingTask() const {
  for (const DownloadNodePtr& node : downloadedNodeArr_) {
    const DownloadedItemPtr item = node->downloadItem();
    const IM_ConvertTaskPtr task = item ? item->converterItem() : nullptr;
    if (task && !task->isStop() && !isStopping(task)) return true;
  }
  return false;
}
