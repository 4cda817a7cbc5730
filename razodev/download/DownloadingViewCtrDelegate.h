#pragma once
// What the download queue tells the Download page: a task whose file is
// complete (the page hands it to the finished-files list), and that the
// number of rows changed. Every operation is optional. Main thread.

#include "OVMediaDownloadTask.h"

class DownloadingViewCtrDelegate {
 public:
  virtual ~DownloadingViewCtrDelegate() = default;
  virtual void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) { (void)task; }
  virtual void downloadItemCountDidChanged() {}
};
