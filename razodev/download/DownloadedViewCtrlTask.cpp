// A finished task of the download engine handed to the list.
#include "DownloadedViewCtrl.h"
#include "OVMediaDownloadTask.h"

// Bridges a task of the download engine to the list. finishedTaskOf() copies the task's names,
// page address, pictures and playlist place into a FinishedTask, and addNodeByMediaDownloadTask()
// passes that record, not the task itself, to addNodeByFinishedTask(). A null task adds nothing.
DownloadedViewCtrl::FinishedTask DownloadedViewCtrl::finishedTaskOf(
    const OVMediaDownloadTask& task) {
  FinishedTask finished;
  finished.targetFileName = task.targetFileName();
  finished.pageUrl = task.pageUrl();
  finished.mediaSubtitle = task.mediaSubtitle();
  finished.mediaIcon = task.mediaIcon();
  finished.expectMediaQuality = qint64(task.expectMediaQuality());
  finished.mediaThumbnail = task.mediaThumbnail();
  finished.playlistName = task.playlistName();
  finished.playlistUUID = task.playlistUUID();
  finished.indexInPlaylist = task.indexInPlaylist();
  return finished;
}

void DownloadedViewCtrl::addNodeByMediaDownloadTask(
    const std::shared_ptr<OVMediaDownloadTask>& task) {
  if (task) addNodeByFinishedTask(finishedTaskOf(*task));
}
