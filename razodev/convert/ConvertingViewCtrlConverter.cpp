// Runs of the conversion list: Convert All, one row's start, cancelling, the
// output-folder and free-space checks and the analytics of a conversion.
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFileInfo>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <cmath>
#include <set>

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "ConvertingViewCtrl.h"
#include "DAZGaCollectManager.h"
#include "DAZGaCollectManagerConvert.h"
#include "DockProcessSetter.h"
#include "EncFormatMgr.h"
#include "FormatCategory.h"
#include "HttpMP4Format.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MacOSXManager.h"
#include "MediaItemExtended.h"
#include "OVMediaFileInfo.h"
#include "TrimSection.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Vododeveda.h"

namespace {

bool isDiscSource(const MediaItemViewCtr* row) {
  if (!row || !row->mediaItem()) return false;
  const IM_MediaItemPtr item = row->mediaItem();
  if (item->mediaType() != 1 && item->mediaType() != 2) return false;
  const OVMediaFileInfoPtr info = item->mediaFileInfo();
  return info && info->isDiskDVD();
}

void showSheet(const QString& text) {
  MGMessageBox::beginSheetMessage(platform::LocalizedString(text),
                                  platform::LocalizedString(QStringLiteral("OK")), QImage(),
                                  QSize(), applicationMainWindow());
}

}  // namespace

void ConvertingViewCtrl::holdSystemAwake(bool hold) {
  // Each list is a holder of its own: the Convert page's run ending must not
  // let the system sleep under the Edit page's, a single row's, a merge's or
  // a download's, and the other way round.
  MacOSXManager::keepAwake(this, hold);
}

// ---- Convert All ---------------------------------------------------------------

void ConvertingViewCtrl::startConverterAll() {
  IM_Logger::share().info("%s Enter", __func__);
  if (isSamePathAsSource()) checkDVDOutPutIsSameAsSourceAllItems();
  // The option may just have been turned off for a disc: then the default
  // folder must take the outputs.
  if (!isSamePathAsSource() && !checkAllSelectedPathOkOrNot()) return;

  if (_blMegerVideo) {
    startMergeConverting();
    return;
  }

  clearMergerConvertTask();
  QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  // Titles by the naming rules first; each row's name is then claimed, its VR
  // suffix included, as its task is made.
  autoRenameAllItem(rows);
  const bool started = videosCommonConverting(rows);
  if (started && !rows.isEmpty()) {
    DAZGaCollectManager::collectConvertAll(int(rows.size()), isEditList());
    DAZGaCollectManager::collectConvertMergeAll(false, isEditList());
    setOperationLimitforConverting(true);
    setMergeEnabledToDelegate(false);
    holdSystemAwake(true);
  } else {
    // Nothing runs: take back the temporary titles given above, or the next
    // Convert All would stack a second suffix on them.
    removeVRSuffix2AllItem(_mediaNodeArray);
    dealWithSameASSourcePath();
  }
  rows.clear();
}

bool ConvertingViewCtrl::videosCommonConverting(QList<MediaItemViewCtrPtr>& rows) {
  if (rows.isEmpty()) return false;
  for (auto it = rows.begin(); it != rows.end();) {
    if (addConvertTaskWithItem(it->get(), false))
      ++it;
    else
      it = rows.erase(it);
  }
  if (rows.isEmpty()) return true;

  int count = int(platform::UserDefaults::standard().integerForKey(KUDKeyConvertTaskNumber));
  if (count < 1 || count > 8) count = 2;
  const bool disc = isHaveDiscDVDItem();
  // One drive reads one title at a time; the edit list saves in order.
  if (isEditList() || disc) count = 1;
  convertTaskManager->setMaxNumOfConvTasks(count);
  convertTaskManager->start();
  setIsConvertingOrBurn(true);
  return true;
}

bool ConvertingViewCtrl::addConvertTaskWithItem(MediaItemViewCtr* row, bool askRename) {
  if (!row) return false;
  if (isEditList() && !row->hasEdited()) return false;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (askRename) {
    if (isSamePathAsSource()) checkDVDOutPutIsSameAsSource(row);
    if (!isSamePathAsSource() && !checkSelectedPathWithItem(row)) return false;
  }
  const bool speedUp = defaults.boolForKey(KUDKeySpeedUpConvert);
  row->setSmartConvertHidden(!speedUp);

  if (IM_ConvertTaskPtr task = row->converterItem()) {
    if (task->state() == kConvertTaskCanceled || task->state() == kConvertTaskFailed) {
      IM_Logger::share().info("%s Reset failed or cancel convertItem", __func__);
      if (deleteConvertTaskWithItem(row)) row->setConverterStatus(MediaItemViewCtr::kStatusReady);
    }
  }
  if (IM_ConvertTaskPtr task = row->converterItem()) {
    IM_Logger::share().info("%s has exists ConvertTask(state:%u)", __func__, task->state());
    if (task->isActive()) {
      IM_Logger::share().error("%s MediaItemViewCtr task isActive!", __func__);
      return false;
    }
    if (!task->isPaused()) return task->state() == kConvertTaskIdle;
    row->setConverterStatus(MediaItemViewCtr::kStatusWaiting);
    return true;
  }

  const IM_MediaItemPtr item = row->mediaItem();
  if (!item) return false;
  if (askRename) autoRenameMediaItemView(row);
  // The output's name is decided here and now, for every way a row starts:
  // a stale title from an earlier run, another list's task or a file that
  // appeared since the row was named cannot make it replace anything.
  // In test mode every format has its own folder.
  const QString output = claimOutputFile(row, _bAutoTest ? autoTestOutputDir(item) : QString());
  if (output.isEmpty()) return false;
  dataCollectSrcFileTime(item->length());
  dataCollectOutPutTime(item->trimLength());
  dataCollectEffect(item);
  collectConvertInfo(*item, isEditList());

  const IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, row, true);
  if (!task) {
    IM_Logger::share().error("%s no task for output:%s", __func__, qPrintable(output));
    row->setConverterStatus(MediaItemViewCtr::kStatusReady);
    return false;
  }
  task->setAccelerateDisabled(!speedUp);
  task->setHttpMp4Repair(currentFormatIsHttpMP4(item->formatId()));
  convertTaskManager->addTask(task);
  row->setConverterItem(task);
  row->setConverterStatus(MediaItemViewCtr::kStatusWaiting);
  DockProcessSetter::sharedDockProcessSetter().dockAddNumber(1);
  return true;
}

bool ConvertingViewCtrl::deleteConvertTaskWithItem(MediaItemViewCtr* row) {
  if (!row) return true;
  const IM_ConvertTaskPtr task = row->converterItem();
  if (!task) return true;
  if (!task->isStop() && task->state() != kConvertTaskIdle) {
    IM_Logger::share().error("%s IM_ConvertTask is not stop, state:%u", __func__, task->state());
    return false;
  }
  row->setConverterItem(nullptr);
  // The task may be the one reporting right now: it lives until the event ends.
  QTimer::singleShot(0, [task] { (void)task; });
  convertTaskManager->removeTask(task);
  return true;
}

void ConvertingViewCtrl::cancelConverterAll() {
  IM_Logger::share().info("%s Enter _isConvertAllRuning:%d _blMegerVideo:%d", __func__,
                          _isConvertAllRuning, _blMegerVideo);
  // The user stopped the run: its end does not start the when-finished action.
  if (isHasTask() || (_blMegerVideo && _mergerTask)) _runCancelledByUser = true;
  if (_blMegerVideo) {
    if (_mergerTask) _mergerTask->cancel();
  } else {
    convertTaskManager->cancel();
  }
}

void ConvertingViewCtrl::cancelAllTasksForQuit() {
  IM_Logger::share().info("%s Enter", __func__);
  _runCancelledByUser = true;
  if (const IM_ConvertTaskPtr merge = _mergerTask) {
    merge->cancel();
    if (!merge->waitForFinished(20000))
      IM_Logger::share().error("%s the merge did not stop in time", __func__);
  }
  if (convertTaskManager) convertTaskManager->syncCancel();
}

// ---- checks -------------------------------------------------------------------

int ConvertingViewCtrl::getFoldStatus(const QString& path) {
  if (path.isEmpty()) return 0;
  const QByteArray native = QFile::encodeName(path);
  if (::access(native.constData(), F_OK) != 0) return 0;
  if (::access(native.constData(), R_OK) != 0) return 1;
  // A folder is only writable when new names can be made in it (X as well).
  const bool dir = QFileInfo(path).isDir();
  if (::access(native.constData(), dir ? (W_OK | X_OK) : W_OK) != 0) return 2;
  return 3;
}

double ConvertingViewCtrl::getLocalDeviceSize(const QString& path) {
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0) return 0;
  // Counted in floating point: the product of blocks and block size passes
  // 32 bits on any large disk. Only the blocks this user may fill count.
  return double(st.f_bavail) * double(st.f_frsize) / (1024.0 * 1024.0);
}

qint64 ConvertingViewCtrl::getEstimateSize() const {
  qint64 sum = 0;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (row && row->mediaItem()) sum += qint64(estimatedSize(*row->mediaItem()));
  return sum;
}

bool ConvertingViewCtrl::checkSelectedPath() {
  const QString folder = outputPathForSourceFile(QString());
  if (folder.isNull()) return false;
  if (isSamePathAsSource()) return true;
  const int status = getFoldStatus(folder);
  if (status == 3) return true;
  if (status == 0)
    showSheet(
        QStringLiteral("The target directory does not exist, please specify a new directory."));
  else
    showSheet(QStringLiteral(
        "No write privilege for the target directory, please specify a new directory."));
  return false;
}

namespace {

bool enoughSpace(double freeMiB, qint64 estimateMiB) {
  const double need = double(estimateMiB) * 1.2;
  if (need <= freeMiB) return true;
  const QString size = CommonFunUI::convertSizeToString(qint64(need * 1000.0 * 1000.0));
  MGMessageBox::beginSheetMessage(
      platform::LocalizedString(
          QStringLiteral(
              "No enough space available for the output file(s),please free up %@ disk space."))
          .replace(QStringLiteral("%@"), size),
      platform::LocalizedString(QStringLiteral("OK")), QImage(), QSize(), applicationMainWindow());
  return false;
}

}  // namespace

bool ConvertingViewCtrl::checkAllSelectedPathOkOrNot() {
  if (!checkSelectedPath()) return false;
  return enoughSpace(getLocalDeviceSize(outputPathForSourceFile(QString())), getEstimateSize());
}

bool ConvertingViewCtrl::checkSelectedPathWithItem(MediaItemViewCtr* row) {
  if (!checkSelectedPath()) return false;
  const qint64 estimate = row && row->mediaItem() ? qint64(estimatedSize(*row->mediaItem())) : 0;
  return enoughSpace(getLocalDeviceSize(outputPathForSourceFile(QString())), estimate);
}

bool ConvertingViewCtrl::checkDVDOutPutIsSameAsSource(MediaItemViewCtr* row) {
  if (!isDiscSource(row)) return false;
  platform::UserDefaults::standard().setBool(
      false, isEditList() ? KUDKeyConvertEditedSameAsSource : KUDKeyConvertSameAsSource);
  if (_delegate) _delegate->convertingViewConvertSameAsSource(this);
  return true;
}

void ConvertingViewCtrl::checkDVDOutPutIsSameAsSourceAllItems() {
  const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  for (const MediaItemViewCtrPtr& row : rows)
    if (checkDVDOutPutIsSameAsSource(row.get())) break;
}

// ---- state to the page ------------------------------------------------------------

void ConvertingViewCtrl::setOperationLimitforConverting(bool limit) {
  if (_delegate) _delegate->convertingViewChangeConvertState(this, limit);
}

void ConvertingViewCtrl::setMergeEnabledToDelegate(bool enabled) {
  if (enabled) {
    for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
      const IM_ConvertTaskPtr task = row ? row->converterItem() : nullptr;
      if (task && (task->isActive() || task->isPaused())) {
        IM_Logger::share().info("%s ConvertLit has not finish/cancel task need convert", __func__);
        return;
      }
    }
  }
  if (_delegate) _delegate->convertingViewChangeMergeEnabled(this, enabled);
}

void ConvertingViewCtrl::clearConvertTaskManager() {
  IM_Logger::share().info("%s Enter", __func__);
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_ConvertTaskPtr task = row ? row->converterItem() : nullptr;
    if (!task) continue;
    row->setConverterItem(nullptr);
    row->setConverterStatus(MediaItemViewCtr::kStatusReady);
    task->removeDelegate(row.get());
  }
  convertTaskManager->clear();
  IM_Logger::share().info("%s Leave", __func__);
}

void ConvertingViewCtrl::clearMergerConvertTask() {
  if (_mergerTask) _mergerTask->removeDelegate(this);
  _mergerTask.reset();
  _mergerIndex = 0;
}

// ---- analytics -------------------------------------------------------------------

QString ConvertingViewCtrl::convertTimeBand(double seconds) {
  static const struct {
    double above;
    const char* label;
  } bands[] = {{14400, "converttimeInter240"},    {10800, "converttimeInter180_240"},
               {7200, "converttimeInter120_180"}, {3600, "converttimeInter60_120"},
               {1800, "converttimeInter30_60"},   {1200, "converttimeInter20_30"},
               {600, "converttimeInter10_20"},    {300, "converttimeInter5_10"}};
  for (const auto& band : bands)
    if (seconds > band.above) return QString::fromLatin1(band.label);
  return QStringLiteral("converttimeless5");
}

void ConvertingViewCtrl::dataCollectSrcFileTime(double seconds) {
  DAZGaCollectManager::collectConvertSrcFileTime(convertTimeBand(seconds), isEditList());
}

void ConvertingViewCtrl::dataCollectOutPutTime(double seconds) {
  DAZGaCollectManager::collectConvertDesFileTime(convertTimeBand(seconds), isEditList());
}

void ConvertingViewCtrl::dataCollectEffect(const IM_MediaItemPtr& item) {
  if (!item) return;
  const bool edit = isEditList();
  const tagRECT* crop = item->cropRect();
  if (crop->left || crop->top || crop->right || crop->bottom)
    DAZGaCollectManager::collectConvertCrop(edit);
  const auto& sections = item->trimSections();
  if (!sections.isEmpty() &&
      !(sections.size() == 1 && std::fabs(sections.first()->length() - item->length()) <= 1e-6))
    DAZGaCollectManager::collectConvertTrim(edit);
  const tagEffectData* effect = item->effect();
  if (effect->nBrightness || effect->nContrast || effect->nSaturation || effect->bEnhance ||
      effect->nDeinterlaceStyle)
    DAZGaCollectManager::collectConvertEffect(edit);
  if (effect->nVolume != 100) DAZGaCollectManager::collectConvertAudio(edit);
}
