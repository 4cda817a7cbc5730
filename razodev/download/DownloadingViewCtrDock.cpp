// The dock tile badge of the download queue.
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "MTDockIconContentView.h"

void DownloadingViewCtr::updateDockIconProgress() {
  int count = 0;
  qint64 done = 0;
  qint64 total = 0;
  for (const DownloadNodePtr& node : downloadTaskNodeArray_) {
    const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
    if (!task) continue;
    switch (task->downloadStatus()) {
      case OVMediaDownloadTask::kStateWaiting:
      case 1:  // analysing
      case 4:  // waiting for analysis
      case 5:  // downloading
      case 6:  // paused
        ++count;
        if (task->mediaSize() > 0) {
          total += task->mediaSize();
          done += qMin(task->downloadedSize(), task->mediaSize());
        }
        break;
      default:
        break;
    }
  }
  MTDockIconContentView::shareDockIconContentView()->setProgress(
      total > 0 ? double(done) / double(total) : 0.0, count);
}
