/*
 * Ties a piece of download data to the row controller that displays it, and arranges such nodes in
 * a parent and child tree. State and progress notices, with or without an item argument, funnel
 * into onMainThread, which hands the node's current data to its current controller. The data and
 * controller pointers are guarded by one mutex, as notices may come from other threads; the child
 * list is not covered by it.
 */
#include "DownloadNode.h"

#include <algorithm>

#include "IM_Logger.h"
#include "MainThread.h"

DownloadNodePtr DownloadNode::initWithData(const std::shared_ptr<DownloadNodeData>& data) {
  DownloadNodePtr node(new DownloadNode);
  node->setDownloadData(data);
  return node;
}

DownloadNodePtr DownloadNode::initWithData(const std::shared_ptr<DownloadNodeData>& data,
                                           const QString& playlistName, const QString& playlistID) {
  DownloadNodePtr node = initWithData(data);
  node->setPlaylistName(playlistName);
  node->setPlaylistID(playlistID);
  return node;
}

// The item may outlive the node, so the node is taken off its delegates before the pointer goes
// stale.
DownloadNode::~DownloadNode() {
  if (const DownloadedItemPtr item = downloadItem()) item->removeDelegate(this);
  if (downloadViewCtrl_)
    IM_Logger::share().debug("_downloadViewCtrl %ld", long(downloadViewCtrl_.use_count()));
}

void DownloadNode::addChildrenNode(const DownloadNodePtr& node) {
  if (!node) return;
  childrenNode_.push_back(node);
  if (childrenNode_.size() >= 2 && node->downloadData()) {
    // The new node picks the sort key for the whole list: playlistIndex when it holds an item,
    // indexInPlaylist otherwise. Children lacking that kind of data count as 0 and move to the
    // front. Adding index 2 to children 1 and 3 gives 1, 2, 3; equal keys keep their order.
    const bool byItem = node->downloadItem() != nullptr;
    const auto key = [byItem](const DownloadNodePtr& n) -> int {
      if (byItem) {
        const DownloadedItemPtr item = n->downloadItem();
        return item ? item->playlistIndex() : 0;
      }
      const auto data = n->downloadData();
      return data ? data->indexInPlaylist() : 0;
    };
    std::stable_sort(
        childrenNode_.begin(), childrenNode_.end(),
        [&key](const DownloadNodePtr& a, const DownloadNodePtr& b) { return key(a) < key(b); });
  }
  // Throws std::bad_weak_ptr unless a shared_ptr already owns this node, which initWithData
  // ensures.
  node->setParentNode(shared_from_this());
}

void DownloadNode::removeChildrenNode(const DownloadNodePtr& node) {
  if (!node) return;
  node->setParentNode(nullptr);
  childrenNode_.erase(std::remove(childrenNode_.begin(), childrenNode_.end(), node),
                      childrenNode_.end());
}

std::shared_ptr<DownloadNodeData> DownloadNode::downloadData() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return downloadData_;
}

void DownloadNode::setDownloadData(const std::shared_ptr<DownloadNodeData>& data) {
  // The old data is carried out of the locked block, so removeDelegate and a possible last release
  // run without the non-recursive mutex held.
  std::shared_ptr<DownloadNodeData> previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previous = std::move(downloadData_);
    downloadData_ = data;
  }
  // A node stops listening to a file it no longer holds.
  if (previous && previous != data) {
    if (auto item = std::dynamic_pointer_cast<DownloadedItem>(previous)) item->removeDelegate(this);
  }
}

DownloadedItemPtr DownloadNode::downloadItem() const {
  return std::dynamic_pointer_cast<DownloadedItem>(downloadData());
}

std::shared_ptr<DownloadRowController> DownloadNode::downloadViewCtrl() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return downloadViewCtrl_;
}

void DownloadNode::setDownloadViewCtrl(const std::shared_ptr<DownloadRowController>& controller) {
  std::lock_guard<std::mutex> lock(mutex_);
  downloadViewCtrl_ = controller;
}

void DownloadNode::onMainThread(
    void (DownloadRowController::*call)(const std::shared_ptr<DownloadNodeData>&)) {
  // A weak pointer keeps a queued call from prolonging the node's life; if the node is gone by
  // then, the call does nothing. Controller and data are read at delivery, so a late call shows
  // the newest ones. On the main thread delivery happens before this returns.
  const std::weak_ptr<DownloadNode> weak = weak_from_this();
  auto deliver = [weak, call] {
    const DownloadNodePtr node = weak.lock();
    if (!node) return;
    const auto row = node->downloadViewCtrl();
    if (row) (row.get()->*call)(node->downloadData());
  };
  if (platform::MainThread::isMainThread())
    deliver();
  else
    platform::MainThread::post(deliver);
}

void DownloadNode::taskDidChangeState() {
  onMainThread(&DownloadRowController::displayViewCtroller);
}

// The number is dropped: the row receives the data object instead.
void DownloadNode::taskDidChangeProgress(int progress) {
  (void)progress;
  onMainThread(&DownloadRowController::taskProgressChanged);
}

void DownloadNode::taskDidChangeState(DownloadedItem* item) {
  (void)item;
  taskDidChangeState();
}

void DownloadNode::taskDidChangeProgress(DownloadedItem* item, int percent) {
  (void)item;
  taskDidChangeProgress(percent);
}
