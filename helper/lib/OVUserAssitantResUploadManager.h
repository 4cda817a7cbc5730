#pragma once
// The persistent queue of attached files going to the user-assistant FTP
// account, one after the other, the first task being the one uploaded.
//
// The list lives in "res-upload-tasks-data.dat" in the helper's temporary
// folder, rewritten atomically after every change and removed when empty.
// A failed upload stays first and is tried again (resuming) after the retry
// delay; after five failures in a row it waits for the next client start
// (continueUploadResouces). A pass over tasks that cannot start at all ends
// after one round. Adding, picking the next task and the finished and
// failed callbacks run under one lock.

#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "FtpFileUploader.h"

// What the error-report service's test observer hears; every operation
// optional. Called on the transfer thread (uploadTasksDidLoad on a
// background thread of its own).
class OVUserAssistantResUploadObserver {
 public:
  virtual ~OVUserAssistantResUploadObserver() = default;
  virtual void uploadTaskDidAdd(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadTaskDidStart(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadTaskDidProgress(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadTaskDidFaile(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadTaskDidFinish(const OVUserAssistantResUploadTaskPtr&) {}
  virtual void uploadTasksDidLoad(const QList<OVUserAssistantResUploadTaskPtr>&) {}
};

// Where the uploader's account comes from when it is first needed: host,
// user name, password (by default the access entry's values).
struct FtpAccount {
  QString host;
  QString username;
  QString password;
};

class OVUserAssitantResUploadManager : public FtpFileTransferDelegate {
 public:
  static constexpr int kMaxFailuresInARow = 5;

  // Loads the task file (default: OVHPConfig::tempDir() +
  // "res-upload-tasks-data.dat").
  explicit OVUserAssitantResUploadManager(const QString& taskFilePath = QString());
  ~OVUserAssitantResUploadManager() override;

  static QString defaultTaskFilePath();

  // addUploadTaskWith:to: the file goes into targetPath under targetName
  // (by default its own name).
  void addUploadTaskWith(const QString& sourceFile, const QString& targetPath,
                         const QString& targetName = QString());
  void continueUploadResouces();
  void uploadNextResFile();
  void saveTasks();
  bool isUploading() const;

  QList<OVUserAssistantResUploadTaskPtr> tasks() const;
  void setObserver(OVUserAssistantResUploadObserver* observer);
  // The account read on first need; without one set, the access entry's.
  void setAccountSource(std::function<FtpAccount()> source);
  void setRetryDelay(std::chrono::milliseconds delay);
  void setTransferLimits(long connectTimeoutSeconds, long lowSpeedBytes, long lowSpeedSeconds);

  // FtpFileTransferDelegate
  void uploadDidStart(const OVUserAssistantResUploadTaskPtr& task) override;
  void uploadDidProgress(const OVUserAssistantResUploadTaskPtr& task) override;
  void uploadDidFaile(const OVUserAssistantResUploadTaskPtr& task) override;
  void uploadDidFinish(const OVUserAssistantResUploadTaskPtr& task) override;

 private:
  void uploadNextResFileLocked();
  OVUserAssistantResUploadObserver* currentObserver() const;
  void saveTasksLocked();
  void loadTasks();
  void retryLoop();

  const QString taskFile_;
  mutable std::recursive_mutex mutex_;
  QList<OVUserAssistantResUploadTaskPtr> resUploadTasks_;
  std::unique_ptr<FtpFileUploader> ftpTransfer_;
  OVUserAssistantResUploadObserver* observer_ = nullptr;
  std::function<FtpAccount()> accountSource_;
  std::chrono::milliseconds retryDelay_{30000};
  long limits_[3] = {20, 1, 60};
  int failuresInARow_ = 0;
  bool waitingForClientStart_ = false;
  bool shuttingDown_ = false;

  std::mutex retryMutex_;
  std::condition_variable retryWake_;
  bool retryPending_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point retryAt_;
  std::thread retryThread_;
  std::thread loadNotifier_;
};
