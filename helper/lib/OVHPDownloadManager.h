#pragma once
// The queue of product downloads: one transfer at a time, the state file
// "downloadInfo.xml" kept current, every finished file handed to the
// delegate (the main controller), which unpacks and installs it.
//
// The state file holds every task but the helper's own update; a task is
// written when it is queued, when its transfer begins and whenever its state
// changes. A task that was downloading when the helper was killed resumes
// (by range) at the next start when its partial file and its resume data
// agree.

#include <QMap>
#include <QString>
#include <memory>

#include "OVHPDownloadList.h"
#include "OVHPDownloadManagerDelegate.h"
#include "OVHPDownloadTask.h"

class OVHPDownloadManager : private OVHPDownloadListDelegate, private OVHPDownloadTaskDelegate {
 public:
  using TaskPtr = std::shared_ptr<OVHPDownloadTask>;

  static OVHPDownloadManager& shareDownloadManager();

  // The program uses the shared one; tests make their own.
  OVHPDownloadManager();
  ~OVHPDownloadManager() override;
  OVHPDownloadManager(const OVHPDownloadManager&) = delete;
  OVHPDownloadManager& operator=(const OVHPDownloadManager&) = delete;

  bool loadDownloadInfo(const QString& path);
  // Writes the state file when something changed (false when nothing did).
  // A null path uses cacheLastInputDownloadInfoFile().
  bool saveDownloadInfo(const QString& path = QString());

  void addDownloadTaskWithProductInfo(const QString& productID, const QString& productVersion,
                                      const QString& downloadURLString, const QString& destination,
                                      const QString& bindAppName, const QString& bindedProductPID,
                                      const QString& bindAppAction);
  void stopDownloadTaskWithProductInfo(const QString& productID, const QString& productVersion,
                                       const QString& downloadURLString,
                                       const QString& destination);
  // At quit: stops the running transfer; returns once its partial file is
  // closed and the state file written. Nothing starts afterwards.
  void stopCurrentTask();
  TaskPtr checkStartNextTask();

  void handleErrorDownloadTask(const QString& productID);
  int hasHigherVersionBindApp(const QString& productID, const QString& version);
  bool isHelperTask(const OVHPDownloadTask* task) const;

  void getDownloadedState();
  QMap<QString, QString> downloadedStateDic() const { return downloadedStateDic_; }
  qint32 downloadTaskState(const QString& productID) const;
  float checkTaskDownloadProgress(const QString& productID) const;

  OVHPDownloadList& downloadList() { return downloadList_; }
  TaskPtr currentTask() const { return currentTask_; }
  QString cacheLastInputDownloadInfoFile() const { return cacheLastInputDownloadInfoFile_; }
  void setCacheLastInputDownloadInfoFile(const QString& path) {
    cacheLastInputDownloadInfoFile_ = path;
  }
  OVHPDownloadManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(OVHPDownloadManagerDelegate* delegate) { delegate_ = delegate; }

  // Whether the list changed since the state file was last written.
  bool downloadInfoDirty() const { return downloadInfoDirty_; }
  void setDownloadInfoDirty(bool dirty) { downloadInfoDirty_ = dirty; }

  void cleanFiles() {}
  void createDownloadDirectory() {}

  // Where getDownloadedState() reads (the helper's state file by default).
  void setDownloadedStateFileForTesting(const QString& path) { downloadedStateFile_ = path; }

 private:
  // List filters.
  bool deserialTaskShouldAddToDownloadList(OVHPDownloadList& list,
                                           const OVHPDownloadTask* task) override;
  bool taskShouldSerialToDownloadInfoFile(OVHPDownloadList& list,
                                          const OVHPDownloadTask* task) override;
  // Task reports.
  void downloadDidBegined(OVHPDownloadTask* task) override;
  void downloadFailWithError(OVHPDownloadTask* task, const OVHPWebError& error) override;
  void downloadProgress(OVHPDownloadTask* task, qint64 expected, qint64 received) override;
  void downloadDidStoped(OVHPDownloadTask* task) override;
  void downloadWaitForInstallDidStoped(OVHPDownloadTask* task) override;
  void downloadDidFinished(OVHPDownloadTask* task, const QString& destination) override;
  void downloadTaskDidInstalled(OVHPDownloadTask* task) override;
  void downloadTaskDidInstallNextTime(OVHPDownloadTask* task) override;

  TaskPtr sharedTask(OVHPDownloadTask* task) const;
  void removeLeftoverHelperImage();

  OVHPDownloadList downloadList_;
  TaskPtr currentTask_;
  bool downloadInfoDirty_ = false;
  bool quitting_ = false;
  QString cacheLastInputDownloadInfoFile_;
  QString downloadedStateFile_;
  OVHPDownloadManagerDelegate* delegate_ = nullptr;
  QMap<QString, QString> downloadedStateDic_;
};
