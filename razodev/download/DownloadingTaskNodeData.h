#pragma once
// What a node of the download queue holds: one task of the download engine.
// The data observes its task and tells its node, which redraws the row on
// the main thread. The node refers to its data strongly and the data to its
// node weakly, so a node that leaves the lists goes away with its data.
//
// Main thread only (the engine reports there).

#include <memory>

#include "DownloadNode.h"
#include "DownloadNodeData.h"
#include "OVMediaDownloadTask.h"

class DownloadingTaskNodeData : public DownloadNodeData, public OVMediaDownloadTaskObserver {
 public:
  explicit DownloadingTaskNodeData(const OVMediaDownloadTaskPtr& task);
  ~DownloadingTaskNodeData() override;
  DownloadingTaskNodeData(const DownloadingTaskNodeData&) = delete;
  DownloadingTaskNodeData& operator=(const DownloadingTaskNodeData&) = delete;

  // A node for the task (a playlist entry is named after its playlist), with
  // its data observing the task.
  static DownloadNodePtr nodeForTask(const OVMediaDownloadTaskPtr& task);
  // The task of a node of the queue; null for any other node.
  static OVMediaDownloadTaskPtr taskOf(const DownloadNodePtr& node);

  const OVMediaDownloadTaskPtr& task() const { return task_; }
  int indexInPlaylist() const override;

  // Starts telling the node about the task's changes / stops for good.
  void attachNode(const DownloadNodePtr& node);
  void detachNode();

  void taskDidChangeState(const OVMediaDownloadTaskPtr& task) override;
  void taskDidChangeProgress(const OVMediaDownloadTaskPtr& task, double progress) override;

 private:
  OVMediaDownloadTaskPtr task_;
  std::weak_ptr<DownloadNode> node_;
  bool observing_ = false;
};
