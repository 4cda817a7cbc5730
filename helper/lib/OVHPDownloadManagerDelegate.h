#pragma once
// What the download manager tells its owner (the main controller). Every
// message is optional: the default bodies do nothing or answer true.

#include <memory>

#include "OVHPWebError.h"

class OVHPDownloadManager;
class OVHPDownloadTask;

class OVHPDownloadManagerDelegate {
 public:
  virtual ~OVHPDownloadManagerDelegate() = default;

  // A download ended: finished (no error) or failed (the error).
  virtual void downloadTaskFinish(OVHPDownloadManager& manager,
                                  const std::shared_ptr<OVHPDownloadTask>& task,
                                  const OVHPWebErrorOpt& error) {
    (void)manager;
    (void)task;
    (void)error;
  }
  // May keep a task out of the state file.
  virtual bool taskShouldSerialToDownloadInfoFile(OVHPDownloadManager& manager,
                                                  const OVHPDownloadTask* task) {
    (void)manager;
    (void)task;
    return true;
  }
  // A task that waited for its installation was stopped.
  virtual void downloadTaskInstallDidStop(OVHPDownloadManager& manager,
                                          const std::shared_ptr<OVHPDownloadTask>& task) {
    (void)manager;
    (void)task;
  }
  // The running task received bytes; its counts tell how far it is. Sent
  // only when the length of the file is known.
  virtual void downloadProgress(const std::shared_ptr<OVHPDownloadTask>& task) { (void)task; }
};
