#include "OVHPDownloadManager.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>

#include "IM_Logger.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"

OVHPDownloadManager& OVHPDownloadManager::shareDownloadManager() {
  static OVHPDownloadManager* instance = [] {
    auto* manager = new OVHPDownloadManager;
    // Whatever way the program ends, its transfer is closed (and recorded)
    // before the application object goes.
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                       [manager] { manager->stopCurrentTask(); });
    return manager;
  }();
  return *instance;
}

OVHPDownloadManager::OVHPDownloadManager() {
  downloadList_.setDelegate(this);
  removeLeftoverHelperImage();
}

OVHPDownloadManager::~OVHPDownloadManager() {
  // A running transfer ends here and reports nothing more.
  for (const TaskPtr& task : downloadList_.downloadList()) {
    task->cancel();
    task->setDelegate(nullptr);
  }
  if (!cacheLastInputDownloadInfoFile_.isEmpty()) saveDownloadInfo();
  removeLeftoverHelperImage();
}

void OVHPDownloadManager::removeLeftoverHelperImage() {
  const QString image = OVHPConfig::helperUpdateDMGName();
  if (QFile::exists(image)) QFile::remove(image);
}

// ---- the state file ---------------------------------------------------------

bool OVHPDownloadManager::loadDownloadInfo(const QString& path) {
  const auto doc = OVHPComm::loadXMLDocument(path);
  if (!doc) return true;
  const QDomElement root = doc->documentElement();
  if (root.isNull()) return true;
  downloadList_.deSerial(root);
  downloadInfoDirty_ = false;
  // A transfer the end of the program cut off goes on now.
  for (const TaskPtr& task : downloadList_.downloadList()) {
    if (task->interruptedWhenRead() && task->state() == OVHPDownloadTask::WaitForContinue) {
      checkStartNextTask();
      break;
    }
  }
  return true;
}

bool OVHPDownloadManager::saveDownloadInfo(const QString& path) {
  if (!downloadInfoDirty_) return false;
  if (!path.isNull()) cacheLastInputDownloadInfoFile_ = path;
  const QString target = cacheLastInputDownloadInfoFile_;
  if (target.isEmpty()) return false;
  QDomDocument doc;
  QDomElement root;
  if (QFile::exists(target)) {
    auto existing = OVHPComm::loadXMLDocument(target);
    if (!existing || existing->documentElement().isNull()) {
      // Somebody else's file, or a damaged one: left as it is.
      IM_Logger::share().error(
          QStringLiteral("the download state file %1 cannot be read; not replaced").arg(target));
      return false;
    }
    doc = *existing;
    root = doc.documentElement();
    OVHPComm::clearAllChildNode(root);
  } else {
    doc = OVHPComm::createXMLDocument(QStringLiteral("DownloadTasks"));
    root = doc.documentElement();
  }
  if (downloadList_.serial(root) && OVHPComm::saveXMLFile(target, doc)) downloadInfoDirty_ = false;
  return true;
}

bool OVHPDownloadManager::taskShouldSerialToDownloadInfoFile(OVHPDownloadList& list,
                                                             const OVHPDownloadTask* task) {
  (void)list;
  if (!task || isHelperTask(task) || task->state() == OVHPDownloadTask::Created) return false;
  return delegate_ ? delegate_->taskShouldSerialToDownloadInfoFile(*this, task) : true;
}

bool OVHPDownloadManager::deserialTaskShouldAddToDownloadList(OVHPDownloadList& list,
                                                              const OVHPDownloadTask* task) {
  (void)list;
  return task && task->state() != OVHPDownloadTask::Error &&
         task->state() != OVHPDownloadTask::InstallFinished;
}

// ---- the queue --------------------------------------------------------------

void OVHPDownloadManager::addDownloadTaskWithProductInfo(
    const QString& productID, const QString& productVersion, const QString& downloadURLString,
    const QString& destination, const QString& bindAppName, const QString& bindedProductPID,
    const QString& bindAppAction) {
  if (TaskPtr task = downloadList_.findTaskByProductID(productID)) {
    switch (task->state()) {
      case OVHPDownloadTask::Error:
        task->waiting();
        downloadInfoDirty_ = true;
        break;
      case OVHPDownloadTask::InstallNextTime:
        task->waitForInstall();
        if (task == currentTask_) currentTask_.reset();
        downloadInfoDirty_ = true;
        break;
      case OVHPDownloadTask::Stop:
        task->continue_();
        downloadInfoDirty_ = true;
        break;
      default:
        break;
    }
  } else {
    task = downloadList_.addDownloadTaskWithProductInfo(productID, productVersion,
                                                        downloadURLString, destination);
    if (!productID.isEmpty() && !productVersion.isEmpty() && !bindAppName.isEmpty()) {
      task->setBindAppName(bindAppName);
      task->setBindAppVersion(productVersion);
      task->setBindAppPID(productID);
      task->setBindedProductPID(bindedProductPID);
      task->setBindAppAction(bindAppAction);
    }
    task->waiting();
    downloadInfoDirty_ = true;
  }
  saveDownloadInfo();
  checkStartNextTask();
}

void OVHPDownloadManager::stopDownloadTaskWithProductInfo(const QString& productID,
                                                          const QString& productVersion,
                                                          const QString& downloadURLString,
                                                          const QString& destination) {
  (void)productVersion;
  (void)downloadURLString;
  (void)destination;
  if (TaskPtr task = downloadList_.findTaskByProductID(productID)) task->stop();
}

void OVHPDownloadManager::stopCurrentTask() {
  quitting_ = true;
  if (currentTask_ && currentTask_->state() == OVHPDownloadTask::Downloading)
    currentTask_->stop();  // returns once the partial file is closed
  saveDownloadInfo();
}

OVHPDownloadManager::TaskPtr OVHPDownloadManager::checkStartNextTask() {
  if (currentTask_ && (currentTask_->state() == OVHPDownloadTask::Downloading ||
                       currentTask_->state() == OVHPDownloadTask::WaitForInstall))
    return currentTask_;
  if (quitting_) return currentTask_;
  TaskPtr next;
  for (const TaskPtr& task : downloadList_.downloadList()) {
    const qint32 state = task->state();
    if (state == OVHPDownloadTask::Waiting || state == OVHPDownloadTask::WaitForContinue ||
        state == OVHPDownloadTask::WaitForInstall) {
      next = task;
      break;
    }
  }
  currentTask_ = next;
  if (next) {
    // A file of its own: one the server names is none of the other tasks'.
    QStringList others;
    for (const TaskPtr& task : downloadList_.downloadList())
      if (task != next && !task->destination().isEmpty()) others << task->destination();
    next->setReservedPaths(others);
    next->setDelegate(this);
    next->start();
    downloadInfoDirty_ = true;
    saveDownloadInfo();
  }
  return currentTask_;
}

void OVHPDownloadManager::handleErrorDownloadTask(const QString& productID) {
  for (const TaskPtr& task : downloadList_.downloadList()) {
    if (task->productID() != productID) continue;
    if (task->state() != OVHPDownloadTask::Downloading &&
        task->state() != OVHPDownloadTask::WaitForInstall)
      continue;
    const QString destination = task->destination();
    task->clear();
    if (!destination.isEmpty()) {
      OVHPComm::deleteFile(destination);
      OVHPComm::deleteFile(destination + QStringLiteral(".part"));
    }
    downloadInfoDirty_ = true;
    saveDownloadInfo();
    return;
  }
}

int OVHPDownloadManager::hasHigherVersionBindApp(const QString& productID, const QString& version) {
  const TaskPtr task = downloadList_.findTaskByProductID(productID);
  if (!task) return 1;
  const int order = OVHPComm::compareVersion(task->productVersion(), version);
  if (order == 0) return 0;
  if (order < 0) {
    if (task == currentTask_) currentTask_.reset();
    task->cancel();
    task->setDelegate(nullptr);
    downloadList_.removeDownloadTask(task);
    downloadInfoDirty_ = true;
    return -1;
  }
  return 1;
}

bool OVHPDownloadManager::isHelperTask(const OVHPDownloadTask* task) const {
  if (!task) return false;
  const QString helper = OVHPConfig::helperPID();
  return !helper.isEmpty() && task->productID() == helper;
}

void OVHPDownloadManager::getDownloadedState() {
  const QString path =
      downloadedStateFile_.isEmpty() ? OVHPConfig::downloadResumFile() : downloadedStateFile_;
  const auto doc = OVHPComm::loadXMLDocument(path);
  if (!doc) return;
  const QDomNodeList tasks = doc->elementsByTagName(QStringLiteral("downloadTask"));
  for (int i = 0; i < tasks.size(); ++i) {
    const QDomElement task = tasks.at(i).toElement();
    if (task.firstChildElement(QStringLiteral("state")).text() ==
        QLatin1String("InstallFinished")) {
      downloadedStateDic_.insert(task.firstChildElement(QStringLiteral("productID")).text(),
                                 QStringLiteral("InstallFinished"));
    }
  }
}

qint32 OVHPDownloadManager::downloadTaskState(const QString& productID) const {
  const TaskPtr task = downloadList_.findTaskByProductID(productID);
  return task ? task->state() : 0;
}

float OVHPDownloadManager::checkTaskDownloadProgress(const QString& productID) const {
  const TaskPtr task = downloadList_.findTaskByProductID(productID);
  return task ? task->progress() : 0.0f;
}

OVHPDownloadManager::TaskPtr OVHPDownloadManager::sharedTask(OVHPDownloadTask* task) const {
  if (!task) return nullptr;
  if (TaskPtr shared = task->weak_from_this().lock()) return shared;
  for (const TaskPtr& t : downloadList_.downloadList())
    if (t.get() == task) return t;
  return nullptr;
}

// ---- the tasks' reports -----------------------------------------------------

void OVHPDownloadManager::downloadDidBegined(OVHPDownloadTask* task) {
  (void)task;
  // The record now names the partial file and how to go on with it.
  downloadInfoDirty_ = true;
  saveDownloadInfo();
}

void OVHPDownloadManager::downloadProgress(OVHPDownloadTask* task, qint64 expected,
                                           qint64 received) {
  (void)received;
  // Without a length there is no percentage to tell.
  if (!delegate_ || expected <= 0) return;
  delegate_->downloadProgress(sharedTask(task));
}

void OVHPDownloadManager::downloadDidFinished(OVHPDownloadTask* task, const QString& destination) {
  (void)destination;
  const TaskPtr keep = sharedTask(task);
  downloadInfoDirty_ = true;
  saveDownloadInfo();
  if (isHelperTask(task) || task->downloadURLString().contains(QLatin1String("silence")))
    task->installed();
  if (delegate_) delegate_->downloadTaskFinish(*this, keep, std::nullopt);
}

void OVHPDownloadManager::downloadFailWithError(OVHPDownloadTask* task, const OVHPWebError& error) {
  const TaskPtr keep = sharedTask(task);
  downloadInfoDirty_ = true;
  task->stop();
  if (isHelperTask(task)) return;
  checkStartNextTask();
  if (delegate_) delegate_->downloadTaskFinish(*this, keep, error);
}

void OVHPDownloadManager::downloadDidStoped(OVHPDownloadTask* task) {
  const TaskPtr keep = sharedTask(task);
  downloadInfoDirty_ = true;
  saveDownloadInfo();
  if (currentTask_) {
    const TaskPtr current = currentTask_;
    downloadList_.removeDownloadTask(current);
    downloadList_.addDownloadTaskWithTask(current);
  }
  if (!isHelperTask(task)) checkStartNextTask();
}

void OVHPDownloadManager::downloadWaitForInstallDidStoped(OVHPDownloadTask* task) {
  const TaskPtr keep = sharedTask(task);
  downloadInfoDirty_ = true;
  saveDownloadInfo();
  if (delegate_) delegate_->downloadTaskInstallDidStop(*this, keep);
}

void OVHPDownloadManager::downloadTaskDidInstalled(OVHPDownloadTask* task) {
  (void)task;
  downloadInfoDirty_ = true;
  saveDownloadInfo();
  checkStartNextTask();
}

void OVHPDownloadManager::downloadTaskDidInstallNextTime(OVHPDownloadTask* task) {
  (void)task;
  downloadInfoDirty_ = true;
  saveDownloadInfo();
  checkStartNextTask();
}
