// Converting the list for a video-sharing service and handing the results to
// the export window. The export window drives the export: it signs the user
// in, asks for a quality, then has the list convert one file at a time and
// uploads each one before the next conversion starts. While its progress
// window is attached to the main window (upload mode) the engine's reports
// reach it as notifications instead of changing the rows.
#include <QDateTime>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <memory>

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "ConvertingViewCtrl.h"
#include "EncFormatMgr.h"
#include "EncFormatMgrSocialNetworks.h"
#include "ExportProgressWndCtl.h"
#include "FormatItemFormatSelector.h"
#include "HttpMP4Format.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MediaItemExtended.h"
#include "NotificationCenter.h"
#include "Vododeveda.h"

namespace {

const QString kProgressNotification = QStringLiteral("UploadingFileConvertProgressNotification");
const QString kDidStopNotification = QStringLiteral("UploadingFileConvertDidStopNotification");

// Progress notifications come at most this often (milliseconds between posts
// must exceed 100), so the export window is not flooded.
constexpr qint64 kMinProgressIntervalMs = 101;

// The catalogue's format for the service, or -1 when the catalogue does not
// have it.
int knownSocialFormat(int service, int quality = -1) {
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  if (!catalogue) return -1;
  const int id = quality < 0 ? socialNetworksFormat(*catalogue, service)
                             : socialNetworksFormat(*catalogue, service, quality);
  return id >= 0 && catalogue->formatItemForID(id) ? id : -1;
}

// Tells the page which format the list converts to now.
void postDefaultFormatChanged(int formatID) {
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  const FormatItemPtr item = catalogue ? catalogue->formatItemForID(formatID) : nullptr;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("ConvertAllFormatChanged"), item ? displayName(*item) : QString());
}

// A child window of `parent`: a window of its own kept above it.
void attachAsChildWindow(QWidget* window, QWidget* parent) {
  if (!window || !parent || window->parentWidget() == parent) return;
  window->setParent(parent, window->windowFlags() | Qt::Window);
}

void detachChildWindow(QWidget* window, QWidget* parent) {
  if (!window || !parent || window->parentWidget() != parent) return;
  // Re-parenting hides a widget; the window stays on screen as it was.
  const bool visible = window->isVisible();
  const QRect geometry = window->geometry();
  window->setParent(nullptr, window->windowFlags() | Qt::Window);
  window->setGeometry(geometry);
  if (visible) window->show();
}

}  // namespace

// ---- menu ------------------------------------------------------------------------

void ConvertingViewCtrl::clickUploadingToYouTube() { clickUploadingToSocial(0); }
void ConvertingViewCtrl::clickUploadingToFacebook() { clickUploadingToSocial(1); }
void ConvertingViewCtrl::clickUploadingToVimeo() { clickUploadingToSocial(2); }

void ConvertingViewCtrl::clickUploadingToSocial(int service) {
  IM_Logger::share().info("%s Enter service:%d", __func__, service);
  if (!ExportWnd::hasFactory()) {
    // Nothing is changed: the list and its format stay as they are.
    MGMessageBox::beginSheetMessage(
        platform::LocalizedString(
            QStringLiteral("Uploading to video sites is not available in this build.")),
        platform::LocalizedString(QStringLiteral("OK")), QImage(), QSize(),
        applicationMainWindow());
    return;
  }
  // Everything the window may change is kept first, also when the catalogue
  // has no format for the service.
  keepRowsBeforeExport();
  const int formatID = knownSocialFormat(service);
  if (formatID >= 0) applyExportFormat(formatID);
  // The format change redraws the rows first; the window comes a moment later.
  QTimer::singleShot(500, this, [this, service] {
    try {
      if (!initExportWndCtrl()) {
        restoreFormatsAfterExport();
        return;
      }
      exportWndCtl_->setExportDelegate(&_exportDelegateBridge);
      beginExportWndModalSession();
      switch (service) {
        case 0:
          exportWndCtl_->showYoutubePage(nullptr);
          break;
        case 1:
          exportWndCtl_->showFacebookPage(nullptr);
          break;
        case 2:
          exportWndCtl_->showVimeoPage(nullptr);
          break;
        default:
          endExportWndModalSession();
          break;
      }
    } catch (const std::exception& e) {
      restoreFormatsAfterExport();
      IM_Logger::share().error("%s: %s", "clickUploadingToSocial", e.what());
    }
  });
}

bool ConvertingViewCtrl::validateMenuItem(const QString& action, bool* isCare) {
  if (!MainMenuTarget::actionNames().contains(action)) return false;
  if (isCare) *isCare = true;
  return !_mediaNodeArray.isEmpty() && !isHasTask();
}

MainMenuTarget* ConvertingViewCtrl::mainMenuTarget() { return &_mainMenuBridge; }

ExportDelegate* ConvertingViewCtrl::exportDelegate() { return &_exportDelegateBridge; }

// ---- the export window -------------------------------------------------------------

bool ConvertingViewCtrl::initExportWndCtrl() {
  if (exportWndCtl_) return true;
  exportWndCtl_ = ExportWnd::create();
  if (!exportWndCtl_) {
    IM_Logger::share().error("%s no export window in this build", __func__);
    return false;
  }
  exportWndCtl_->loadWindow();
  exportWndCtl_->setExportDelegate(&_exportDelegateBridge);
  return true;
}

void ConvertingViewCtrl::beginExportWndModalSession() {
  QWidget* window = exportWndCtl_ ? exportWndCtl_->window() : nullptr;
  QWidget* main = applicationMainWindow();
  if (!window) return;
  if (main) {
    attachAsChildWindow(window, main);
    const QRect m = main->geometry();
    window->move(m.x() + m.width() / 2 - window->width() / 2,
                 m.y() + m.height() / 2 - window->height() / 2);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void ConvertingViewCtrl::showExportWindow() { beginExportWndModalSession(); }

void ConvertingViewCtrl::endExportWndModalSession() {
  if (!exportWndCtl_) return;
  detachChildWindow(exportWndCtl_->window(), applicationMainWindow());
}

bool ConvertingViewCtrl::isBeginExportWndModalSession() const {
  if (!exportWndCtl_) return false;
  const ExportProgressWndCtl* progress = exportWndCtl_->exportProgressWndCtl();
  QWidget* window = progress ? progress->window() : nullptr;
  QWidget* main = applicationMainWindow();
  return window && main && window->isWindow() && window->parentWidget() == main;
}

void ConvertingViewCtrl::releaseExportWndLater() {
  if (!exportWndCtl_) return;
  exportWndCtl_->setExportDelegate(nullptr);
  // The window is usually the caller: it goes when its call has returned.
  std::shared_ptr<ExportWnd> retired(std::move(exportWndCtl_));
  QTimer::singleShot(0, this, [retired] { (void)retired; });
}

// ---- what the export window tells and asks ------------------------------------------

void ConvertingViewCtrl::exportDidChangedExportType(const QString& exportType) {
  const int formatID = knownSocialFormat(ExportDelegate::serviceForExportType(exportType));
  if (formatID >= 0) applyExportFormat(formatID);
}

void ConvertingViewCtrl::exportDidSelectedQuality(const platform::Notification& note) {
  bool ok = false;
  int quality = note.userInfo.value(QLatin1String(ExportDelegate::kConverterQualityKey)).toInt(&ok);
  if (!ok || quality < 0 || quality > 2) quality = 1;
  resetMediaItemParamForQuality(
      quality,
      note.userInfo.value(QLatin1String(ExportDelegate::kConverterExportTypeKey)).toString());
}

void ConvertingViewCtrl::resetMediaItemParamForQuality(int quality, const QString& exportType) {
  const int formatID = knownSocialFormat(ExportDelegate::serviceForExportType(exportType), quality);
  if (formatID >= 0) applyExportFormat(formatID);
}

void ConvertingViewCtrl::keepRowsBeforeExport() {
  if (_formatsBeforeExport) return;
  FormatsBeforeExport before;
  before.defaultFormatID = defaultFormatID;
  before.managerTasks = convertTaskManager->tasks();
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
    if (!item) continue;
    RowFormatBeforeExport kept;
    kept.row = row;
    kept.formatID = item->formatId();
    if (const tagEncodeParamEx* param = item->encodeParam()) kept.param = *param;
    kept.fittedAutoMask = item->fittedAutoMask();
    kept.videoCopied = item->mediaInfo()->bDecVideoStreamLossless;
    kept.audioCopied = item->mediaInfo()->bDecAudioStreamLossless;
    kept.dstName = item->dstName();
    kept.dstTitle = item->dstTitle();
    kept.smart = row->isSmartCovert();
    kept.status = row->converterStatus();
    kept.failureReason = row->failureReason();
    kept.task = row->converterItem();
    before.rows.push_back(std::move(kept));
  }
  _formatsBeforeExport = std::move(before);
}

void ConvertingViewCtrl::applyExportFormat(int formatID) {
  keepRowsBeforeExport();
  // Not stored: the user's last choice stays the one a restart finds.
  defaultFormatID = formatID;
  setAllMediaViewCtrForChangedEncParamUseAutoMatchfourCC(true);
  postDefaultFormatChanged(formatID);
}

void ConvertingViewCtrl::restoreFormatsAfterExport() {
  if (!_formatsBeforeExport) return;
  const FormatsBeforeExport before = std::move(*_formatsBeforeExport);
  _formatsBeforeExport.reset();
  defaultFormatID = before.defaultFormatID;
  if (before.ranExport) {
    // The run's conversions go (each has stopped or stops now); the
    // manager holds the list's own again, finished ones included.
    convertTaskManager->syncCancel();
    convertTaskManager->clear();
  }
  // A finished row's conversion the format change took out comes back too.
  for (const IM_ConvertTaskPtr& task : before.managerTasks)
    if (task && convertTaskManager->indexOfTask(task) < 0) convertTaskManager->addTask(task);
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
    if (!item) continue;
    const auto kept = std::find_if(before.rows.begin(), before.rows.end(),
                                   [&](const RowFormatBeforeExport& r) {
                                     return r.row.lock() == row;
                                   });
    if (kept == before.rows.end()) {
      // Added while the window was there: the user's default format.
      applyFormatToRow(row.get(), defaultFormatID, true);
      continue;
    }
    item->setFormatId(kept->formatID);
    // A record set anew has nothing fitted: the fitted fields come after it.
    item->setEncodeParam(kept->param ? &*kept->param : nullptr);
    item->setFittedAutoMask(kept->fittedAutoMask);
    item->mediaInfo()->bDecVideoStreamLossless = kept->videoCopied;
    item->mediaInfo()->bDecAudioStreamLossless = kept->audioCopied;
    item->setDstName(kept->dstName);
    item->setDstTitle(kept->dstTitle);
    if (const FormatItemPtr format = catalogue ? catalogue->formatItemForID(kept->formatID) : nullptr)
      row->setSeleteFormatTitle(format->title());
    row->setIsSmartCovert(kept->smart);
    // Redraws the row from its item (the record is the item's own: it stays
    // as it is). A finished row may lose its conversion here; it comes back
    // below.
    row->setEncodeParam(*item->encodeParam());
    row->setConverterItem(kept->task);
    if (kept->task && kept->task->isStop()) kept->task->addDelegate(row.get());
    row->setConverterStatus(kept->status);
    if (!kept->failureReason.isEmpty()) row->setFailureReason(kept->failureReason);
  }
  postDefaultFormatChanged(defaultFormatID);
  refreshConvertingTableview();
}

void ConvertingViewCtrl::exportWilStart() {
  IM_LogScope scope(__func__);
  // The run's tasks replace the list's for the run only: they come back when
  // the window has gone.
  keepRowsBeforeExport();
  _formatsBeforeExport->ranExport = true;
  convertTaskManager->cancel();
  clearConvertTaskManager();
  createConveterTasksToConvertManager();
}

void ConvertingViewCtrl::exportDidCanceled() {
  IM_LogScope scope(__func__);
  convertTaskManager->syncCancel();
  // A merge task runs outside the manager: it has to stop too.
  if (_blMegerVideo && _mergerTask && !_mergerTask->isStop()) _mergerTask->cancel();
}

void ConvertingViewCtrl::exportDidStart() {
  _megerVideoProgress = 0;
  _lastUploadProgressPostMs = 0;
  startNextConvertTask();
}

void ConvertingViewCtrl::exportDidAllFinished() {
  IM_LogScope scope(__func__);
  // The run (or the look at the services) is over: the user's formats again.
  restoreFormatsAfterExport();
  endExportWndModalSession();
  if (QWidget* main = applicationMainWindow()) {
    main->raise();
    main->activateWindow();
  }
  releaseExportWndLater();
}

void ConvertingViewCtrl::exportDidItemFinished() { startNextConvertTask(); }

void ConvertingViewCtrl::exportDidShowWndProgressModalSession() { endExportWndModalSession(); }

int ConvertingViewCtrl::exportFilesCount() const {
  return _blMegerVideo ? 1 : int(_mediaNodeArray.size());
}

double ConvertingViewCtrl::getMaxLengthOfConvertFiles() const {
  double sum = 0, most = 0;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
    if (!item) continue;
    sum += item->trimLength();
    most = std::max(most, item->trimLength());
  }
  return _blMegerVideo ? sum : most;
}

double ConvertingViewCtrl::getMaxSizeOfConvertFiles() const {
  double sum = 0, most = 0;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
    if (!item) continue;
    const double size = estimatedSize(*item);
    sum += size;
    most = std::max(most, size);
  }
  return _blMegerVideo ? sum : most;
}

double ConvertingViewCtrl::getAllSizeOfConvertFiles() const {
  double sum = 0;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (row && row->mediaItem()) sum += estimatedSize(*row->mediaItem());
  return sum;
}

bool ConvertingViewCtrl::isHasEnoughSpaceForConverter() const {
  if (_mediaNodeArray.isEmpty() || !_mediaNodeArray.first() ||
      !_mediaNodeArray.first()->mediaItem())
    return true;
  const QString folder =
      QFileInfo(outputFilePath(*_mediaNodeArray.first()->mediaItem(), isEditList())).absolutePath();
  if (!QFileInfo(folder).isDir()) return true;
  const double free = getLocalDeviceSize(folder);
  const double needed = getAllSizeOfConvertFiles();
  IM_Logger::share().info("%s folder:%s free:%.1f MB needed:%.1f MB", __func__,
                          qUtf8Printable(folder), free, needed);
  return needed <= free;
}

bool ConvertingViewCtrl::isExportItemALLFinished() const {
  for (const IM_ConvertTaskPtr& task : convertTaskManager->tasks())
    if (task && task->state() == kConvertTaskIdle) return false;
  return true;
}

// ---- the export's tasks ---------------------------------------------------------------

void ConvertingViewCtrl::createConveterTasksToConvertManager() {
  IM_LogScope scope(__func__);
  try {
    if (_mediaNodeArray.isEmpty()) return;
    if (_blMegerVideo) {
      clearConvertTaskManager();
      clearMergerConvertTask();
      const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
      const IM_MediaItemPtr mergeItem = getParentItemFormMegerAllItem(rows);
      if (!mergeItem) return;
      autoRenameMegerItem(mergeItem);
      uploadMegerConverting(rows, mergeItem);
      return;
    }
    const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
    autoRenameAllItem(rows);
    uploadCommonConverting(rows);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

bool ConvertingViewCtrl::uploadCommonConverting(const QList<MediaItemViewCtrPtr>& rows) {
  if (rows.isEmpty()) return false;
  clearConvertTaskManager();
  for (const MediaItemViewCtrPtr& row : rows) {
    if (!row) continue;
    row->setConverterItem(nullptr);
    const IM_MediaItemPtr item = row->mediaItem();
    if (!item) continue;
    const IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, QString(), nullptr);
    if (!task) {
      IM_Logger::share().error("%s createConvertTask Failed! source:%s", __func__,
                               qUtf8Printable(item->mediaPath()));
      continue;
    }
    task->setHttpMp4Repair(currentFormatIsHttpMP4(item->formatId()));
    task->setOutputFile(QDir(outputPathForSourceFile(item->mediaPath())).filePath(item->dstName()));
    task->setExportChapters(false);
    task->setExportToiTunes(false);
    convertTaskManager->addTask(task);
  }
  return true;
}

void ConvertingViewCtrl::uploadMegerConverting(const QList<MediaItemViewCtrPtr>& rows,
                                               const IM_MediaItemPtr& mergeItem) {
  if (!mergeItem || rows.isEmpty()) return;
  const QString outputFile =
      QDir(outputPathForSourceFile(mergeItem->mediaPath())).filePath(mergeItem->dstName());
  const IM_ConvertTaskPtr task = Vododeveda::createConvertTask(mergeItem, outputFile, this, true);
  _mergerTask = task;
  _mergerIndex = 0;
  if (!task) {
    IM_Logger::share().error("%s createConvertTask Failed! outputPath:%s", __func__,
                             qUtf8Printable(outputFile));
    return;
  }
  task->setHttpMp4Repair(currentFormatIsHttpMP4(mergeItem->formatId()));
  task->setExportChapters(false);
  task->setExportToiTunes(false);
}

void ConvertingViewCtrl::startNextConvertTask() {
  if (_blMegerVideo) {
    if (!_mergerTask) return;
    _mergerTask->start();
    IM_Logger::share().info("%s _mergerTask(%p) start", __func__, (void*)_mergerTask.get());
    return;
  }
  for (const IM_ConvertTaskPtr& task : convertTaskManager->tasks()) {
    if (task && task->state() == kConvertTaskIdle) {
      convertTaskManager->startWithSingleTask(task);
      return;
    }
  }
}

// ---- the engine's reports in upload mode ---------------------------------------------

void ConvertingViewCtrl::uploadingItemDidUpdateTaskInfo(IM_ConvertTask* task) {
  if (!task) return;
  int percent = task->progressPercent();
  if (_blMegerVideo) {
    // The whole merge: every source takes an equal share. Worked out in
    // floating point so that it moves while each source converts.
    const int sources = int(std::max<qsizetype>(1, _mediaNodeArray.size()));
    percent = int(double(percent + _megerVideoProgress) / (double(sources) * 100.0) * 100.0);
  }
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (_lastUploadProgressPostMs == 0) {
    _lastUploadProgressPostMs = now;
    return;
  }
  if (now - _lastUploadProgressPostMs < kMinProgressIntervalMs) return;
  _lastUploadProgressPostMs = now;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      kProgressNotification, QVariant(), {{QStringLiteral("ConverterProcess"), percent}});
}

void ConvertingViewCtrl::uploadingItemDidStopConvTask(IM_ConvertTask* task) {
  if (!task) return;
  const unsigned state = task->state();
  IM_Logger::share().info("%s state:%u output:%s", __func__, state,
                          qUtf8Printable(task->outputFile()));
  if (_blMegerVideo && state == kConvertTaskConverting) {
    // One source of the merge is done; the file is not.
    _megerVideoProgress += 100;
    return;
  }
  if (state != kConvertTaskCanceled && state != kConvertTaskFailed && state != kConvertTaskFinished)
    return;
  if (task->outputFile().isEmpty()) return;
  // Only a finished file may be uploaded: a failed or canceled conversion
  // leaves no file behind, so it is reported as failed.
  const int failed = state == kConvertTaskFinished ? 0 : 1;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      kDidStopNotification, QVariant(),
      {{QStringLiteral("ConverterFilePath"), task->outputFile()},
       {QStringLiteral("IsConverterFailed"), failed}});
}

// ---- bridges ------------------------------------------------------------------------------

void ConvertingViewCtrl::ExportDelegateBridge::exportDidChangedExportType(const QString& type) {
  list_->exportDidChangedExportType(type);
}
void ConvertingViewCtrl::ExportDelegateBridge::exportDidSelectedQuality(
    const platform::Notification& note) {
  list_->exportDidSelectedQuality(note);
}
void ConvertingViewCtrl::ExportDelegateBridge::exportWilStart(ExportWnd*) {
  list_->exportWilStart();
}
void ConvertingViewCtrl::ExportDelegateBridge::exportDidCanceled(ExportWnd*) {
  list_->exportDidCanceled();
}
void ConvertingViewCtrl::ExportDelegateBridge::exportDidStart(ExportWnd*) {
  list_->exportDidStart();
}
void ConvertingViewCtrl::ExportDelegateBridge::exportDidAllFinished(ExportWnd*) {
  list_->exportDidAllFinished();
}
void ConvertingViewCtrl::ExportDelegateBridge::exportDidItemFinished(ExportWnd*) {
  list_->exportDidItemFinished();
}
void ConvertingViewCtrl::ExportDelegateBridge::exportDidShowWndProgressModalSession(
    ExportWnd*) {
  list_->exportDidShowWndProgressModalSession();
}
int ConvertingViewCtrl::ExportDelegateBridge::exportFilesCount() {
  return list_->exportFilesCount();
}
double ConvertingViewCtrl::ExportDelegateBridge::getMaxLengthOfConvertFiles() {
  return list_->getMaxLengthOfConvertFiles();
}
double ConvertingViewCtrl::ExportDelegateBridge::getMaxSizeOfConvertFiles() {
  return list_->getMaxSizeOfConvertFiles();
}
double ConvertingViewCtrl::ExportDelegateBridge::getAllSizeOfConvertFiles() {
  return list_->getAllSizeOfConvertFiles();
}
bool ConvertingViewCtrl::ExportDelegateBridge::isHasEnoughSpaceForConverter() {
  return list_->isHasEnoughSpaceForConverter();
}
bool ConvertingViewCtrl::ExportDelegateBridge::isExportItemALLFinished() {
  return list_->isExportItemALLFinished();
}

bool ConvertingViewCtrl::MainMenuBridge::respondsToAction(const QString& action) const {
  return MainMenuTarget::actionNames().contains(action);
}

void ConvertingViewCtrl::MainMenuBridge::performAction(const QString& action) {
  const int service = int(MainMenuTarget::actionNames().indexOf(action));
  if (service >= 0) list_->clickUploadingToSocial(service);
}

bool ConvertingViewCtrl::MainMenuBridge::validateMenuItem(const QString& action, bool* isCare) {
  return list_->validateMenuItem(action, isCare);
}
