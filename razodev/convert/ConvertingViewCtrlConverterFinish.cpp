// What the conversion list does when its task manager reports: a task's
// start, end and cancellation, and the end of a run (titles restored, page
// unlocked, dock badge, the end sound, the when-finished signal).
#include <QFileInfo>

#include "AlertSoundPlayer.h"
#include "ConvertingViewCtrl.h"
#include "DAZGaCollectManager.h"
#include "DockProcessSetter.h"
#include "EncFormatMgr.h"
#include "IM_Logger.h"
#include "MacOSXManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

void ConvertingViewCtrl::mediaConvertMgrStartAllTasks(IM_ConvertTaskManager* manager) {
  (void)manager;
}

void ConvertingViewCtrl::mediaConvertMgrStartTask(IM_ConvertTaskManager* manager,
                                                  IM_ConvertTask* task) {
  (void)manager;
  const IM_MediaItemPtr item = task ? task->mediaItem() : nullptr;
  if (item) {
    EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
    if (!catalogue || !catalogue->setRecentlyFormatForID(item->formatId()))
      IM_Logger::share().error("%s setRecentlyFormatForID:%d return NULL", __func__,
                               item->formatId());
  }
  DAZGaCollectManager::collectConvertStart(isEditList());
}

void ConvertingViewCtrl::mediaConvertMgrProgressTask(IM_ConvertTaskManager* manager,
                                                     IM_ConvertTask* task) {
  (void)manager;
  // The rows show their own progress.
  // -- upload mode: the export window follows the conversion --
  if (isBeginExportWndModalSession()) uploadingItemDidUpdateTaskInfo(task);
  // --
}

void ConvertingViewCtrl::mediaConvertMgrEndTask(IM_ConvertTaskManager* manager,
                                                IM_ConvertTask* task) {
  (void)manager;
  if (!task) return;
  if (task->isSupportAccelerate())
    IM_Logger::share().error("%s Support Accelerate, And Accelerate is %s", __func__,
                             task->isAccelerate() ? "Successed" : "Failed");
  {
    const IM_MediaItemPtr item = task->mediaItem();
    collectFormatInfoByID(item ? item->formatId() : -1, task->isSupportAccelerate(),
                          task->isAccelerate());
  }
  // -- upload mode: the export window takes the file (or the failure) --
  if (isBeginExportWndModalSession()) {
    uploadingItemDidStopConvTask(task);
    return;
  }
  // --
  if (_blMegerVideo) {
    IM_Logger::share().error("%s Merge don't use IM_ConvertTaskManager!", __func__);
    return;
  }
  MediaItemViewCtr* row = getMediaItemViewCtrlByTask(task);
  if (!_isConvertAllRuning) {
    // A row started alone: it alone was locked.
    if (row) row->setIsConvertOrBurn(false);
    setMergeEnabledToDelegate(true);
  }
  const unsigned state = task->state();
  noteTaskEndForWhenFinished(state);
  if (state != kConvertTaskCanceled) {
    DockProcessSetter::sharedDockProcessSetter().dockFinishOneWithEndWhenAllFinished();
    mediaConvertTaskEndDataCollect(task);
  }
  if (state == kConvertTaskFailed) {
    // Say why, so a full disk or a vanished folder is not a bare "Failed".
    IM_Logger::share().error("%s failed output:%s reason:%s", __func__,
                             qPrintable(task->outputFile()), qPrintable(task->lastErrorString()));
  }
  if (state != kConvertTaskFinished) return;

  // The page may drop its hold on the task; keep it for the rest of this report.
  const IM_ConvertTaskPtr keep = task->shared_from_this();
  if (row && row->mediaItem()) {
    // A file that took the name meanwhile made the engine save under the
    // next free one: the row shows the name the file got.
    IM_MediaItem& item = *row->mediaItem();
    const QFileInfo saved(task->outputFile());
    if (saved.fileName() != item.dstName() &&
        saved.suffix() == QFileInfo(item.dstName()).suffix()) {
      if (!item.originTitleForVR().isEmpty()) item.setOriginTitleForVR(saved.completeBaseName());
      row->setDisplayName(saved.completeBaseName());
    }
  }
  if (_delegate) _delegate->convertingViewConverterFinish(this, keep);
  if (!row) return;
  if (!isEditList() &&
      !platform::UserDefaults::standard().boolForKey(KUDKeyConvertRemoveSrcFileItem))
    return;
  mediaItemWillDelete(row, false);
}

void ConvertingViewCtrl::mediaConvertMgrCanceledTask(IM_ConvertTaskManager* manager,
                                                     IM_ConvertTask* task) {
  (void)manager;
  IM_Logger::share().debug("%s Enter task state:%u", __func__, task ? task->state() : 0u);
  if (!task) return;
  // -- upload mode: the export's tasks belong to no row --
  if (isBeginExportWndModalSession()) return;
  // --
  if (MediaItemViewCtr* row = getMediaItemViewCtrlByTask(task)) {
    if (!row->isWillDelete())
      row->setConverterStatus(MediaItemViewCtr::kStatusCanceled);
    else
      mediaItemWillDelete(row);
  }
  DockProcessSetter::sharedDockProcessSetter().dockFinishOneWithEndWhenAllFinished();
  mediaConvertTaskEndDataCollect(task);
}

void ConvertingViewCtrl::mediaConvertMgrEndAllTasks(IM_ConvertTaskManager* manager) {
  (void)manager;
  IM_Logger::share().info("%s Enter", __func__);
  mediaConvertAllEnd();
  setMergeEnabledToDelegate(true);
  sendWhenFinishedSignalIfRunEnded();
}

void ConvertingViewCtrl::noteTaskEndForWhenFinished(unsigned state) {
  if (state == kConvertTaskFinished || state == kConvertTaskFailed) ++_runTasksEndedByThemselves;
}

void ConvertingViewCtrl::sendWhenFinishedSignalIfRunEnded() {
  const bool signal = _runTasksEndedByThemselves > 0 && !_runCancelledByUser;
  _runTasksEndedByThemselves = 0;
  _runCancelledByUser = false;
  // Failed rows keep their state and reason in the list; the main window
  // waits for every page before it acts.
  if (signal) checkAndSendTasksHaveFinished();
}

void ConvertingViewCtrl::mediaConvertAllEnd() {
  IM_Logger::share().info("%s Enter", __func__);
  removeVRSuffix2AllItem(_mediaNodeArray);
  setIsConvertingOrBurn(false);
  resetMediaItemViewListStatus();
  setOperationLimitforConverting(false);
  dealWithSameASSourcePath();
  // The system may sleep again. After a successful end the main window does
  // this too; after a failed or cancelled one nothing else would, and the
  // machine would stay awake for good.
  holdSystemAwake(false);
  if (platform::UserDefaults::standard().boolForKey(KUDKeyGeneralAlertSound))
    AlertSoundPlayer::playResource(QStringLiteral("Finished"), QStringLiteral("wav"));
  IM_Logger::share().info("%s Leave", __func__);
}

void ConvertingViewCtrl::resetMediaItemViewListStatus() {
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (row && row->converterStatus() == MediaItemViewCtr::kStatusWaiting)
      row->setConverterStatus(MediaItemViewCtr::kStatusReady);
}

MediaItemViewCtr* ConvertingViewCtrl::getMediaItemViewCtrlByTask(const IM_ConvertTask* task) const {
  if (!task) return nullptr;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (row && row->converterItem().get() == task) return row.get();
  IM_Logger::share().error("%s Not find mediaItemViewCtrl with task:%s", __func__,
                           qPrintable(task->outputFile()));
  return nullptr;
}

void ConvertingViewCtrl::mediaConvertTaskEndDataCollect(IM_ConvertTask* task) {
  if (!task) return;
  int code = 0;
  switch (task->state()) {
    case kConvertTaskFinished:
      code = 1;
      break;
    case kConvertTaskFailed:
      code = 2;
      break;
    case kConvertTaskCanceled:
      code = 3;
      break;
    default:
      return;
  }
  DAZGaCollectManager::collectConvertState(code, QFileInfo(task->outputFile()).suffix(),
                                           isEditList());
}
