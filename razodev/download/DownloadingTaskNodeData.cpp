/*
 * Links an engine task to its queue node and passes the task's changes on. nodeForTask() makes the
 * data first, builds the node around it and only then attaches the two, since the weak back
 * reference needs a finished node. Reports that arrive once the node is gone are dropped.
 */
#include "DownloadingTaskNodeData.h"

DownloadingTaskNodeData::DownloadingTaskNodeData(const OVMediaDownloadTaskPtr& task)
    : task_(task) {}

DownloadingTaskNodeData::~DownloadingTaskNodeData() { detachNode(); }

DownloadNodePtr DownloadingTaskNodeData::nodeForTask(const OVMediaDownloadTaskPtr& task) {
  if (!task) return nullptr;
  auto data = std::make_shared<DownloadingTaskNodeData>(task);
  const QString playlistName = task->playlistName();
  DownloadNodePtr node = playlistName.isEmpty()
                             ? DownloadNode::initWithData(data)
                             : DownloadNode::initWithData(data, playlistName, task->playlistUUID());
  data->attachNode(node);
  return node;
}

OVMediaDownloadTaskPtr DownloadingTaskNodeData::taskOf(const DownloadNodePtr& node) {
  if (!node) return nullptr;
  const auto data = std::dynamic_pointer_cast<DownloadingTaskNodeData>(node->downloadData());
  return data ? data->task() : nullptr;
}

int DownloadingTaskNodeData::indexInPlaylist() const {
  return task_ ? task_->indexInPlaylist() : 0;
}

// A second call only changes the node; observing_ keeps the task from getting this observer twice.
void DownloadingTaskNodeData::attachNode(const DownloadNodePtr& node) {
  node_ = node;
  if (!observing_ && task_) {
    task_->addObserver(this);
    observing_ = true;
  }
}

// The task is given a plain this pointer, so the destructor has to come through here.
void DownloadingTaskNodeData::detachNode() {
  if (observing_ && task_) task_->removeObserver(this);
  observing_ = false;
  node_.reset();
}

void DownloadingTaskNodeData::taskDidChangeState(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  if (const DownloadNodePtr node = node_.lock()) node->taskDidChangeState();
}

void DownloadingTaskNodeData::taskDidChangeProgress(const OVMediaDownloadTaskPtr& task,
                                                    double progress) {
  (void)task;
  // The fraction is cut off, not rounded: 42.9 reaches the node as 42.
  if (const DownloadNodePtr node = node_.lock()) node->taskDidChangeProgress(int(progress));
}
