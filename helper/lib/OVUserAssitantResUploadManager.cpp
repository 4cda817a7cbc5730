#include "OVUserAssitantResUploadManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "IM_Logger.h"
#include "OVHPConfig.h"
#include "OVUserAssistantACLEntry.h"

namespace {
const QString kSourceKey = QStringLiteral("source-file");
const QString kTargetKey = QStringLiteral("target-path");
const QString kIdentityKey = QStringLiteral("identify");
// Only for a task whose remote name is not its file's own name.
const QString kTargetNameKey = QStringLiteral("target-name");

// The FTP account the access settings name (the built-in host until an
// answer sets one).
FtpAccount accessEntryAccount() {
  const auto& entry = OVUserAssistantACLEntry::global();
  return {entry.ftpAddr(), entry.ftpUsername(), entry.ftpPassword()};
}
}  // namespace

QString OVUserAssitantResUploadManager::defaultTaskFilePath() {
  return OVHPConfig::tempDir() + QStringLiteral("res-upload-tasks-data.dat");
}

OVUserAssitantResUploadManager::OVUserAssitantResUploadManager(const QString& taskFilePath)
    : taskFile_(taskFilePath.isEmpty() ? defaultTaskFilePath() : taskFilePath) {
  loadTasks();
  retryThread_ = std::thread([this] { retryLoop(); });
}

OVUserAssitantResUploadManager::~OVUserAssitantResUploadManager() {
  {
    std::lock_guard lock(retryMutex_);
    stopping_ = true;
  }
  retryWake_.notify_all();
  retryThread_.join();
  if (loadNotifier_.joinable()) loadNotifier_.join();
  // The uploader's worker ends (and its callbacks stop) before the list goes.
  std::unique_ptr<FtpFileUploader> transfer;
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
    transfer = std::move(ftpTransfer_);
  }
  transfer.reset();
}

void OVUserAssitantResUploadManager::loadTasks() {
  QFile file(taskFile_);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  for (const QJsonValue& value : document.array()) {
    const QJsonObject object = value.toObject();
    auto task = std::make_shared<OVUserAssistantResUploadTask>();
    task->sourceFile = object.value(kSourceKey).toString();
    task->targetPath = object.value(kTargetKey).toString();
    task->identity = object.value(kIdentityKey).toString();
    task->targetName = object.value(kTargetNameKey).toString();
    if (!task->sourceFile.isEmpty()) resUploadTasks_.append(task);
  }
}

void OVUserAssitantResUploadManager::saveTasks() {
  std::lock_guard lock(mutex_);
  saveTasksLocked();
}

void OVUserAssitantResUploadManager::saveTasksLocked() {
  if (resUploadTasks_.isEmpty()) {
    QFile::remove(taskFile_);
    return;
  }
  QJsonArray list;
  for (const auto& task : resUploadTasks_) {
    QJsonObject object{{kSourceKey, task->sourceFile},
                       {kTargetKey, task->targetPath},
                       {kIdentityKey, task->identity}};
    if (!task->targetName.isEmpty()) object.insert(kTargetNameKey, task->targetName);
    list.append(object);
  }
  QSaveFile file(taskFile_);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(list).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
    IM_Logger::share().error(
        QStringLiteral("the upload task list could not be saved to %1").arg(taskFile_));
}

QList<OVUserAssistantResUploadTaskPtr> OVUserAssitantResUploadManager::tasks() const {
  std::lock_guard lock(mutex_);
  return resUploadTasks_;
}

void OVUserAssitantResUploadManager::setObserver(OVUserAssistantResUploadObserver* observer) {
  std::lock_guard lock(mutex_);
  observer_ = observer;
}

OVUserAssistantResUploadObserver* OVUserAssitantResUploadManager::currentObserver() const {
  std::lock_guard lock(mutex_);
  return observer_;
}

void OVUserAssitantResUploadManager::setAccountSource(std::function<FtpAccount()> source) {
  std::lock_guard lock(mutex_);
  accountSource_ = std::move(source);
}

void OVUserAssitantResUploadManager::setRetryDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(retryMutex_);
  retryDelay_ = delay;
}

void OVUserAssitantResUploadManager::setTransferLimits(long connectTimeoutSeconds,
                                                       long lowSpeedBytes, long lowSpeedSeconds) {
  std::lock_guard lock(mutex_);
  limits_[0] = connectTimeoutSeconds;
  limits_[1] = lowSpeedBytes;
  limits_[2] = lowSpeedSeconds;
  if (ftpTransfer_) ftpTransfer_->setTransferLimits(limits_[0], limits_[1], limits_[2]);
}

bool OVUserAssitantResUploadManager::isUploading() const {
  std::lock_guard lock(mutex_);
  return ftpTransfer_ && ftpTransfer_->isUploading();
}

void OVUserAssitantResUploadManager::addUploadTaskWith(const QString& sourceFile,
                                                       const QString& targetPath,
                                                       const QString& targetName) {
  auto task = OVUserAssistantResUploadTask::taskWithSourceFile(sourceFile, targetPath, targetName);
  OVUserAssistantResUploadObserver* observer;
  {
    std::lock_guard lock(mutex_);
    resUploadTasks_.append(task);
    saveTasksLocked();
    uploadNextResFileLocked();
    observer = observer_;
  }
  if (observer) observer->uploadTaskDidAdd(task);
}

void OVUserAssitantResUploadManager::continueUploadResouces() {
  QList<OVUserAssistantResUploadTaskPtr> list;
  OVUserAssistantResUploadObserver* observer;
  {
    std::lock_guard lock(mutex_);
    // A client start gives a task that failed too often its next chance.
    waitingForClientStart_ = false;
    failuresInARow_ = 0;
    if (resUploadTasks_.isEmpty()) return;
    list = resUploadTasks_;
    observer = observer_;
  }
  if (observer) {
    if (loadNotifier_.joinable()) loadNotifier_.join();
    loadNotifier_ = std::thread([observer, list] { observer->uploadTasksDidLoad(list); });
  }
  uploadNextResFile();
}

void OVUserAssitantResUploadManager::uploadNextResFile() {
  std::lock_guard lock(mutex_);
  uploadNextResFileLocked();
}

void OVUserAssitantResUploadManager::uploadNextResFileLocked() {
  if (shuttingDown_) return;
  if (!ftpTransfer_) {
    const FtpAccount account = accountSource_ ? accountSource_() : accessEntryAccount();
    ftpTransfer_ =
        std::make_unique<FtpFileUploader>(account.host, account.username, account.password);
    ftpTransfer_->setTransferLimits(limits_[0], limits_[1], limits_[2]);
    ftpTransfer_->setDelegate(this);
  }
  if (waitingForClientStart_) return;
  // One round at most: when no task in the list can start, the pass ends.
  qsizetype refusals = 0;
  while (!resUploadTasks_.isEmpty() && !ftpTransfer_->isUploading()) {
    const auto task = resUploadTasks_.first();
    if (!QFileInfo::exists(task->sourceFile)) {
      resUploadTasks_.removeFirst();
      continue;
    }
    if (ftpTransfer_->uploadTask(task)) return;
    if (++refusals >= resUploadTasks_.size()) {
      IM_Logger::share().info(
          QStringLiteral("no queued upload can start now; the queue waits for the next change"));
      return;
    }
    resUploadTasks_.move(0, resUploadTasks_.size() - 1);
  }
}

void OVUserAssitantResUploadManager::uploadDidStart(const OVUserAssistantResUploadTaskPtr& task) {
  OVUserAssistantResUploadObserver* observer = currentObserver();
  if (observer) observer->uploadTaskDidStart(task);
}

void OVUserAssitantResUploadManager::uploadDidProgress(
    const OVUserAssistantResUploadTaskPtr& task) {
  OVUserAssistantResUploadObserver* observer = currentObserver();
  if (observer) observer->uploadTaskDidProgress(task);
}

void OVUserAssitantResUploadManager::uploadDidFinish(const OVUserAssistantResUploadTaskPtr& task) {
  OVUserAssistantResUploadObserver* observer = currentObserver();
  if (observer) observer->uploadTaskDidFinish(task);
  std::lock_guard lock(mutex_);
  failuresInARow_ = 0;
  resUploadTasks_.removeOne(task);
  saveTasksLocked();
  uploadNextResFileLocked();
}

void OVUserAssitantResUploadManager::uploadDidFaile(const OVUserAssistantResUploadTaskPtr& task) {
  OVUserAssistantResUploadObserver* observer = currentObserver();
  if (observer) observer->uploadTaskDidFaile(task);
  {
    std::lock_guard lock(mutex_);
    saveTasksLocked();
    if (++failuresInARow_ >= kMaxFailuresInARow) {
      // The task stays in the list and the file; the next client start
      // tries it again.
      waitingForClientStart_ = true;
      IM_Logger::share().info(
          QStringLiteral("the upload of %1 failed %2 times in a row; it waits for the next "
                         "client start")
              .arg(task->sourceFile)
              .arg(failuresInARow_));
      return;
    }
  }
  std::lock_guard lock(retryMutex_);
  retryPending_ = true;
  retryAt_ = std::chrono::steady_clock::now() + retryDelay_;
  retryWake_.notify_all();
}

void OVUserAssitantResUploadManager::retryLoop() {
  std::unique_lock lock(retryMutex_);
  for (;;) {
    if (stopping_) return;
    if (!retryPending_) {
      retryWake_.wait(lock);
      continue;
    }
    if (retryWake_.wait_until(lock, retryAt_) == std::cv_status::no_timeout) continue;
    if (stopping_) return;
    if (std::chrono::steady_clock::now() < retryAt_) continue;
    retryPending_ = false;
    lock.unlock();
    uploadNextResFile();
    lock.lock();
  }
}
