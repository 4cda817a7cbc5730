#pragma once
// What a row of the download queue asks of the queue: deleting its task (a
// playlist head: every task of its playlist) and pausing or resuming the
// tasks of its playlist. Every operation is optional. Main thread.

#include "DownloadNode.h"

class DownloadingRowDelegate {
 public:
  virtual ~DownloadingRowDelegate() = default;
  virtual void downloadingTaskWillDelete(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadingTaskWillPausePlaylist(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadingTaskWillResumePlaylist(const DownloadNodePtr& node) { (void)node; }
};
