// Merging the conversion list's rows into one file: one engine task over a
// merge item whose children are the rows' items, in list order. The list is
// that task's delegate and moves a current-row marker down the rows as the
// engine finishes each source.
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <utility>

#include "Bundle.h"
#include "ConvertingViewCtrl.h"
#include "DAZGaCollectManager.h"
#include "DAZGaCollectManagerConvert.h"
#include "DockProcessSetter.h"
#include "EncFormatMgr.h"
#include "HttpMP4Format.h"
#include "IM_Logger.h"
#include "MacOSXManager.h"
#include "MediaItemExtended.h"
#include "OutputNameClaim.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Vododeveda.h"

namespace {

ConvertingViewCtrl::MergeTaskFactory& mergeTaskFactory() {
  static ConvertingViewCtrl::MergeTaskFactory factory;
  return factory;
}

}  // namespace

void ConvertingViewCtrl::setMergeTaskFactory(MergeTaskFactory factory) {
  mergeTaskFactory() = std::move(factory);
}

int ConvertingViewCtrl::mergeEndStatusFromTaskState(unsigned state) {
  switch (state) {
    case kConvertTaskPausedBeforeStart:
    case kConvertTaskPaused:
      return MediaItemViewCtr::kStatusPaused;
    case kConvertTaskFailed:
      return MediaItemViewCtr::kStatusFailed;
    case kConvertTaskFinished:
      return MediaItemViewCtr::kStatusSucceeded;
    default:
      return MediaItemViewCtr::kStatusReady;
  }
}

// ---- the run ----------------------------------------------------------------

void ConvertingViewCtrl::startMergeConverting() {
  IM_LogScope scope(__func__);
  try {
    if (_mergerTask && !_mergerTask->isStop()) {
      IM_Logger::share().error("%s a merge is still running", __func__);
      return;
    }
    const bool edit = _mediaListType == kListEdit;
    const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
    DAZGaCollectManager::collectConvertAll(int(rows.size()), edit);
    DAZGaCollectManager::collectConvertMergeAll(true, edit);
    clearConvertTaskManager();
    clearMergerConvertTask();
    if (_mergerTask) {
      _mergerTask->removeDelegate(this);
      _mergerTask.reset();
    }
    const IM_MediaItemPtr mergeItem = getParentItemFormMegerAllItem(rows);
    if (!mergeItem) return;
    // A file of the user's at the plain name is replaced only when the user
    // says so; test mode writes into a folder of its own and asks nothing.
    _mergeReplacePath.clear();
    if (autoTestOutputPath(mergeItem).isEmpty() && !renameMegerItemConfirm(mergeItem)) {
      endMergeWithoutTask(rows);
      return;
    }
    if (_mergeReplacePath.isEmpty()) autoRenameMegerItem(mergeItem);
    megerVideosConverting(rows, mergeItem);
    if (_mergerTask) {
      setOperationLimitforConverting(true);
      setMergeEnabledToDelegate(false);
      holdSystemAwake(true);
      DockProcessSetter::sharedDockProcessSetter().dockReadyWithTotalTaskNumber(int(rows.size()));
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

IM_MediaItemPtr ConvertingViewCtrl::getParentItemFormMegerAllItem(
    const QList<MediaItemViewCtrPtr>& rows) {
  if (rows.isEmpty() || !rows.first() || !rows.first()->mediaItem()) return nullptr;
  const IM_MediaItemPtr first = rows.first()->mediaItem();
  IM_MediaItemPtr merge =
      IM_MediaItem::initWithMediaInfo(first->mediaInfo(), IM_MediaItem::kMediaTypeFile);
  if (!merge) return nullptr;
  // The output is made as the first row's would be: its format, settings and
  // folder, under the first row's title with "_Merge".
  merge->setMediaPath(first->mediaPath());
  merge->setEncodeParam(first->encodeParam());
  merge->setFittedAutoMask(first->fittedAutoMask());
  merge->setFormatId(first->formatId());
  const QString title = first->dstTitle() + QStringLiteral("_Merge");
  merge->setDstTitle(title);
  merge->setDisplayName(title);
  const QString suffix = QFileInfo(first->dstName()).suffix();
  merge->setDstName(suffix.isEmpty() ? title : title + QLatin1Char('.') + suffix);
  double length = 0;
  for (const MediaItemViewCtrPtr& row : rows) {
    if (!row || !row->mediaItem()) continue;
    merge->addChild(row->mediaItem());
    length += row->mediaItem()->trimLength();
    row->setConverterItem(nullptr);
  }
  merge->setLength(length);
  return merge;
}

void ConvertingViewCtrl::endMergeWithoutTask(const QList<MediaItemViewCtrPtr>& rows) {
  // Nothing runs: the rows stay ready and the list is not marked converting,
  // so the page stays usable and a new Convert All can start.
  for (const MediaItemViewCtrPtr& row : rows)
    if (row) row->setConverterStatus(MediaItemViewCtr::kStatusReady);
  _mergerIndex = 0;
}

void ConvertingViewCtrl::megerVideosConverting(const QList<MediaItemViewCtrPtr>& rows,
                                               const IM_MediaItemPtr& mergeItem) {
  IM_LogScope scope(__func__);
  try {
    // The file the user chose to replace is for this task only.
    const QString replacePath = std::exchange(_mergeReplacePath, QString());
    if (!mergeItem || rows.isEmpty()) return;
    const bool edit = _mediaListType == kListEdit;
    QString outputFile = autoTestOutputPath(mergeItem);
    if (outputFile.isEmpty())
      outputFile =
          QDir(outputPathForSourceFile(mergeItem->mediaPath())).filePath(mergeItem->dstName());
    const MergeTaskFactory& factory = mergeTaskFactory();
    IM_ConvertTaskPtr task = factory
                                 ? factory(mergeItem, outputFile, this)
                                 : Vododeveda::createConvertTask(mergeItem, outputFile, this, true);
    _mergerTask = task;
    _mergerIndex = 0;
    if (!task) {
      IM_Logger::share().error("%s createConvertTask Failed! outputPath:%s", __func__,
                               qUtf8Printable(outputFile));
      endMergeWithoutTask(rows);
      return;
    }
    task->setHttpMp4Repair(currentFormatIsHttpMP4(mergeItem->formatId()));
    // The one file the user chose to replace, and only at that very path.
    if (!replacePath.isEmpty() && OutputNameClaim::samePath(outputFile, replacePath))
      task->setReplaceOutputAllowed(true);
    const bool speedUp = platform::UserDefaults::standard().boolForKey(KUDKeySpeedUpConvert);
    task->setAccelerateDisabled(!speedUp);

    // One stream copy for the whole output only when every source may be
    // copied and all have the same kinds of streams as the first.
    bool lossless = true;
    const tagMediaInfo* firstInfo = rows.first()->mediaItem()->mediaInfo();
    for (const MediaItemViewCtrPtr& row : rows) {
      const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
      if (!item) {
        lossless = false;
        break;
      }
      const tagMediaInfo* info = item->mediaInfo();
      if (!info->bDecVideoStreamLossless || !info->bDecAudioStreamLossless ||
          (info->nHasVideo != 0) != (firstInfo->nHasVideo != 0) ||
          (info->nHasAudio != 0) != (firstInfo->nHasAudio != 0)) {
        lossless = false;
        break;
      }
    }
    IM_Logger::share().info("%s DecStreamLossless:%d", __func__, int(lossless));
    mergeItem->mediaInfo()->bDecVideoStreamLossless = lossless ? 1 : 0;
    mergeItem->mediaInfo()->bDecAudioStreamLossless = lossless ? 1 : 0;

    double length = 0;
    double trimmed = 0;
    for (const MediaItemViewCtrPtr& row : rows) {
      if (!row) continue;
      row->setConverterStatus(MediaItemViewCtr::kStatusWaiting);
      row->setIsSmartCovert(lossless);
      row->setSmartConvertHidden(!speedUp);
      if (const IM_MediaItemPtr item = row->mediaItem()) {
        length += item->length();
        trimmed += item->trimLength();
        dataCollectEffect(item);
        collectConvertInfo(*item, edit);
      }
    }
    dataCollectSrcFileTime(length);
    dataCollectOutPutTime(trimmed);
    task->start();
    setIsConvertingOrBurn(true);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

// ---- the merge task's reports -----------------------------------------------

bool ConvertingViewCtrl::isMergerTaskReport(IM_ConvertTask* task, const char* operation,
                                            bool logEnter) const {
  if (!task || task != _mergerTask.get()) return false;
  if (logEnter)
    IM_Logger::share().info("%s Enter MergerIndex:%d mediaViewArr count:%d", operation,
                            _mergerIndex, int(_mediaNodeArray.size()));
  if (_mergerIndex < 0 || _mergerIndex >= _mediaNodeArray.size()) {
    IM_Logger::share().error("%s _mergerIndex:%d Out of Range mediaViewArr count:%d", operation,
                             _mergerIndex, int(_mediaNodeArray.size()));
    return false;
  }
  return true;
}

void ConvertingViewCtrl::mediaConvertStartTask(IM_ConvertTask* task) {
  try {
    if (!isMergerTaskReport(task, __func__, true)) return;
    const IM_MediaItemPtr item = task->mediaItem();
    const int formatID = item ? item->formatId() : -1;
    if (!EncFormatMgr::sharedManager(QString(), QString()).setRecentlyFormatForID(formatID))
      IM_Logger::share().error("%s setRecentlyFormatForID:%d return NULL", __func__, formatID);
    // -- upload mode: the rows stay as they are --
    if (isBeginExportWndModalSession()) return;
    // --
    _mediaNodeArray.at(_mergerIndex)->setConverterStatus(MediaItemViewCtr::kStatusConverting);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

void ConvertingViewCtrl::mediaConvertProgressTask(IM_ConvertTask* task) {
  try {
    if (!isMergerTaskReport(task, __func__, false)) return;
    // -- upload mode: the export window follows the conversion --
    if (isBeginExportWndModalSession()) {
      uploadingItemDidUpdateTaskInfo(task);
      return;
    }
    // --
    const MediaItemViewCtrPtr row = _mediaNodeArray.at(_mergerIndex);
    const int percent = task->progressPercent();
    row->updateConvertProgress(percent, int(task->tmRemain()));
    if (task->isAccelerate() && !row->isSmartCovert()) row->setIsSmartCovert(true);
    // The whole merge's progress: the sources done plus the share of the
    // current one, kept in floating point so that it does not stand still
    // while each source runs.
    _mergedProgress =
        (double(_mergerIndex) + double(percent) / 100.0) * 100.0 / double(_mediaNodeArray.size());
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

void ConvertingViewCtrl::mediaConvertFinishOneFile(IM_ConvertTask* task) {
  try {
    if (!isMergerTaskReport(task, __func__, true)) return;
    const int done = _mergerIndex;
    ++_mergerIndex;
    // -- upload mode: one source more is done --
    if (isBeginExportWndModalSession()) {
      uploadingItemDidStopConvTask(task);
      return;
    }
    // --
    // A source done is not yet a file: its row shows success only once the
    // joined output is there (mediaConvertEndTask).
    _mediaNodeArray.at(done)->updateConvertProgress(100, 0);
    if (_mergerIndex < _mediaNodeArray.size())
      _mediaNodeArray.at(_mergerIndex)->setConverterStatus(MediaItemViewCtr::kStatusConverting);
    _mergedProgress = double(_mergerIndex) * 100.0 / double(_mediaNodeArray.size());
    DockProcessSetter::sharedDockProcessSetter().dockFinishOneTask();
    if (_bAutoTest)
      IM_Logger::share().debug(QStringLiteral("AutoTest Log:%1 convert %2")
                                   .arg(task->outputFile(), task->state() == kConvertTaskFailed
                                                                ? QStringLiteral("Failed")
                                                                : QStringLiteral("Success")));
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

void ConvertingViewCtrl::mediaConvertEndTask(IM_ConvertTask* task) {
  if (!task || task != _mergerTask.get()) return;
  // Keeps the task alive through the end work, which may clear the list.
  const IM_ConvertTaskPtr keep = _mergerTask;
  IM_Logger::share().info("%s Enter MergerIndex:%d mediaViewArr count:%d", __func__, _mergerIndex,
                          int(_mediaNodeArray.size()));
  try {
    const unsigned state = task->state();
    if (task->isSupportAccelerate())
      IM_Logger::share().info("%s Merge Support Accelerate, And Accelerate is %s", __func__,
                              task->isAccelerate() ? "Successed" : "Failed");
    const IM_MediaItemPtr item = task->mediaItem();
    collectFormatInfoByID(item ? item->formatId() : -1, task->isSupportAccelerate(),
                          task->isAccelerate());
    // -- upload mode: the export window takes the file (or the failure) --
    if (isBeginExportWndModalSession()) {
      uploadingItemDidStopConvTask(task);
      return;
    }
    // --

    // Every row went into the one file: all of them show what became of
    // it. "Successful" only when the joined file is there under its name; a
    // failed or canceled join fails or cancels every row, also those whose
    // source was done.
    if (_mergerIndex >= 0 && _mergerIndex < _mediaNodeArray.size())
      IM_Logger::share().info("%s Merger Over", __func__);
    int status = mergeEndStatusFromTaskState(state);
    const bool saved = state == kConvertTaskFinished && QFileInfo(task->outputFile()).isFile();
    if (state == kConvertTaskFinished && !saved) {
      IM_Logger::share().error("%s the merged file %s is not there", __func__,
                               qUtf8Printable(task->outputFile()));
      status = MediaItemViewCtr::kStatusFailed;
    } else if (state == kConvertTaskCanceled) {
      status = MediaItemViewCtr::kStatusCanceled;
    }
    const QString reason = state == kConvertTaskFinished
                               ? platform::LocalizedString(QStringLiteral(
                                     "The merged file is missing from the output folder."))
                               : task->lastErrorString();
    for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
      if (!row) continue;
      row->setConverterStatus(status);
      if (status == MediaItemViewCtr::kStatusFailed) row->setFailureReason(reason);
    }
    if (saved) {
      _mergedProgress = 100.0;
      if (_delegate) _delegate->convertingViewConverterFinish(this, keep);
    }

    DockProcessSetter& dock = DockProcessSetter::sharedDockProcessSetter();
    dock.dockFinishAllTask();
    mediaConvertTaskEndDataCollect(task);
    noteTaskEndForWhenFinished(state);
    mediaConvertAllEnd();
    dock.dockEndConvert();
    setMergeEnabledToDelegate(true);
    if (saved) {
      // Every row is done here, so nothing is asked.
      if (platform::UserDefaults::standard().boolForKey(KUDKeyConvertRemoveSrcFileItem)) {
        const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
        for (const MediaItemViewCtrPtr& row : rows) mediaItemWillDelete(row.get(), false);
      }
    }
    sendWhenFinishedSignalIfRunEnded();
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}
