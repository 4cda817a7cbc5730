// The download engine's reports to the queue: tasks added, restored,
// removed and finished, and the life of each task's analysis and download
// (analytics, the failed-download log and the failure counter).

#include <QUrl>

#include "DAZGaCollectManager.h"
#include "DownloadTableView.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "DownloadingViewCtrDelegate.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "OVHPHelper.h"

namespace {

int g_loadedTaskCount = 0;

QString hostLabel(const QString& pageUrl) {
  return QUrl(pageUrl).host().replace(QLatin1Char('.'), QLatin1Char('_'));
}

bool isAudioOnly(const OVMediaDownloadTaskPtr& task) {
  return (task->downloadContent() & OVMediaDownloadTask::kContentAudioOnly) != 0;
}

}  // namespace

int DownloadingViewCtr::loadedTaskCount() { return g_loadedTaskCount; }

// ---------------------------------------------------------------- the queue

void DownloadingViewCtr::mediaDownloadTaskDidAdded(const OVMediaDownloadTaskPtr& task) {
  if (!task) return;
  isTaskAdd_ = true;
  DAZGaCollectManager::commIncreaseDataCollectDownload(QStringLiteral("Id_Downloadsites"),
                                                       hostLabel(task->pageUrl()));
  removeActionView();
  addDownloadNodeWithTask(task);
  updateUi();
  scrollToLastRow();
  IM_Logger::share().info(
      QStringLiteral("DownloadingViewCtr DownloadTask Added:%1").arg(task->pageUrl()));
}

void DownloadingViewCtr::mediaDownloadTasksDidAdd(const QList<OVMediaDownloadTaskPtr>& tasks) {
  for (const OVMediaDownloadTaskPtr& task : tasks) addDownloadNodeWithTask(task);
  if (!tasks.isEmpty()) isTaskAdd_ = true;
  updateUi();
  scrollToLastRow();
}

void DownloadingViewCtr::mediaDownloadTaskDidLoad(const OVMediaDownloadTaskPtr& task) {
  if (!task) return;
  ++g_loadedTaskCount;
  IM_Logger::share().info("OVMediaDownloadTask    count=%d", g_loadedTaskCount);
  addDownloadNodeWithTask(task);
  // Restored tasks show without waiting for the page's next refresh.
  scheduleRefresh();
}

void DownloadingViewCtr::mediaDownloadTaskWillbeRemoved(const OVMediaDownloadTaskPtr& task) {
  removeNode(nodeOfTask(task));
  updateUi();
}

void DownloadingViewCtr::mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) {
  if (!task) return;
  IM_Logger::share().info(
      QStringLiteral("DownloadingViewCtr DownloadTask Finished:%1").arg(task->pageUrl()));
  if (delegate_) delegate_->mediaDownloadTaskDidFinished(task);
  mediaDownloadTaskWillbeRemoved(task);
}

bool DownloadingViewCtr::isPlaylistCouldAnalyst(const QString& url, const QVariantMap& params) {
  (void)url;
  (void)params;
  return true;
}

void DownloadingViewCtr::vevedorudUpdateDidComplete2(const QVariantMap& info) {
  QStringList parts;
  for (auto it = info.cbegin(); it != info.cend(); ++it)
    parts << QStringLiteral("%1 = %2").arg(it.key(), it.value().toString());
  IM_Logger::share().info(
      QStringLiteral("vevedorud Did Complete Update:{%1}").arg(parts.join(QStringLiteral(", "))));
  platform::MainThread::run([this] { relaunchAfterUpdate(); }, true);
}

// ---------------------------------------------------------------- each task

void DownloadingViewCtr::mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& task) {
  updateUi();
  if (!task) return;
  if (isYouTubeURL(task->pageUrl()))
    DAZGaCollectManager::commIncreaseDataCollectDownload(
        QStringLiteral("Id_YouTube"), isAudioOnly(task) ? QStringLiteral("Id_Audio_Success")
                                                        : QStringLiteral("Id_YouTube_Success"));
  else
    DAZGaCollectManager::commIncreaseDataCollectDownload(QStringLiteral("DownloadSuccessRate"),
                                                         QStringLiteral("DownloadSuccess"));
}

void DownloadingViewCtr::failedDownloadLog(const OVMediaDownloadTaskPtr& task) {
  GolobFun::addDowbloadFailedLog(task->logFileID(), task->pageUrl());
}

void DownloadingViewCtr::mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                                        const OVDownloadError& error) {
  if (!task) return;
  IM_Logger::share().info(QStringLiteral("DownloadingViewCtr download failed (%1): %2 %3")
                              .arg(error.code)
                              .arg(task->pageUrl(), error.message));
  failedDownloadLog(task);
  if (isYouTubeURL(task->pageUrl()))
    DAZGaCollectManager::commIncreaseDataCollectDownload(
        QStringLiteral("Id_YouTube"), isAudioOnly(task)
                                          ? QStringLiteral("Id_Audio_Failed")
                                          : QStringLiteral("Id_YouTube_DownloadFaile"));
  else
    DAZGaCollectManager::commIncreaseDataCollectDownload(QStringLiteral("DownloadSuccessRate"),
                                                         QStringLiteral("DownloadFailed"));
  updateUi();
}

void DownloadingViewCtr::mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                                        const OVDownloadError& error) {
  if (!task) return;
  const QString page = task->pageUrl();
  IM_Logger::share().info(QStringLiteral("DownloadingViewCtr analysis failed (%1): %2 %3")
                              .arg(error.code)
                              .arg(page, error.message));
  failedDownloadLog(task);
  if (isYouTubeURL(page))
    DAZGaCollectManager::commIncreaseDataCollectDownload(QStringLiteral("Id_YouTube"),
                                                         QStringLiteral("Id_YouTube_AnalyzeFail"));
  else
    DAZGaCollectManager::commIncreaseDataCollectDownload(QStringLiteral("DownloadSuccessRate"),
                                                         QStringLiteral("DownloadFailed"));
  const QUrl url(page);
  if (url.isValid() && !url.host().isEmpty())
    DAZGaCollectManager::commIncreaseDataCollectSniffingDidFailed(hostLabel(page), page);
  OVHPHelper::share().autoCreatedIncreaseDataCollect(QStringLiteral("DownloadFailedReason"),
                                                     QString::number(error.code));
  updateUi();
}

void DownloadingViewCtr::mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  updateHeaderButtons();
  updateDockIconProgress();
}

void DownloadingViewCtr::mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  updateHeaderButtons();
  updateDockIconProgress();
}

void DownloadingViewCtr::mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  updateHeaderButtons();
  updateDockIconProgress();
}

void DownloadingViewCtr::mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  updateHeaderButtons();
  updateDockIconProgress();
}

void DownloadingViewCtr::mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  updateHeaderButtons();
  updateDockIconProgress();
}
