#pragma once
// The row model of every download list: a node holds one running download
// of the download engine, one finished file (DownloadedItem), or only a
// playlist name and id, in which case it is the parent of the nodes of that
// playlist. A playlist shows as a header row (its first child, marked as
// playlist node) followed, when expanded, by the other children. Each node
// owns the controller of its row.
//
// Nodes are shared: the lists and a playlist parent hold them, a child
// refers to its parent weakly. The node observes its data and forwards
// changes to its row on the main thread; everything else is main-thread
// only.

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "DownloadNodeData.h"
#include "DownloadRowController.h"
#include "DownloadedItem.h"
#include "DownloadedItemObserver.h"

class DownloadNode;
using DownloadNodePtr = std::shared_ptr<DownloadNode>;

class DownloadNode : public std::enable_shared_from_this<DownloadNode>,
                     public DownloadedItemObserver {
 public:
  // A node for the data (a task or a finished file; may be null).
  static DownloadNodePtr initWithData(const std::shared_ptr<DownloadNodeData>& data);
  // The same; a node without data is a playlist parent and gets its child
  // lists at once.
  static DownloadNodePtr initWithData(const std::shared_ptr<DownloadNodeData>& data,
                                      const QString& playlistName, const QString& playlistID);
  ~DownloadNode() override;
  DownloadNode(const DownloadNode&) = delete;
  DownloadNode& operator=(const DownloadNode&) = delete;

  // ---- children ----
  // Appends the node (null is ignored) and, from two children on, sorts the
  // children stably by playlist position; the node's parent becomes this.
  void addChildrenNode(const DownloadNodePtr& node);
  void removeChildrenNode(const DownloadNodePtr& node);
  const std::vector<DownloadNodePtr>& childrenNode() const { return childrenNode_; }
  // The children currently shown under this node (the lists fill it).
  std::vector<DownloadNodePtr>& displayNodeArray() { return displayNodeArray_; }
  const std::vector<DownloadNodePtr>& displayNodeArray() const { return displayNodeArray_; }
  DownloadNodePtr parentNode() const { return parentNode_.lock(); }
  void setParentNode(const DownloadNodePtr& parent) { parentNode_ = parent; }

  // ---- playlist ----
  QString playlistID() const { return playlistID_; }
  void setPlaylistID(const QString& id) { playlistID_ = id; }
  QString playlistName() const { return playlistName_; }
  void setPlaylistName(const QString& name) { playlistName_ = name; }
  bool isExtend() const { return isExtend_; }
  void setIsExtend(bool extend) { isExtend_ = extend; }
  bool isPlaylistNode() const { return isPlaylistNode_; }
  void setIsPlaylistNode(bool header) { isPlaylistNode_ = header; }

  // ---- data and row ----
  std::shared_ptr<DownloadNodeData> downloadData() const;
  void setDownloadData(const std::shared_ptr<DownloadNodeData>& data);
  // The data when it is a finished file, else null.
  DownloadedItemPtr downloadItem() const;
  // The data under the names the download and transfer lists use.
  std::shared_ptr<DownloadNodeData> mediaDownloadTask() const { return downloadData(); }
  std::shared_ptr<DownloadNodeData> transferDataItem() const { return downloadData(); }
  std::shared_ptr<DownloadRowController> downloadViewCtrl() const;
  void setDownloadViewCtrl(const std::shared_ptr<DownloadRowController>& controller);
  std::shared_ptr<DownloadRowController> downloadingItemViewCtr() const {
    return downloadViewCtrl();
  }
  std::shared_ptr<DownloadRowController> downloadedItemViewCtr() const {
    return downloadViewCtrl();
  }

  // ---- observer of the data (any thread) ----
  // The row redraws / shows the new progress, on the main thread.
  void taskDidChangeState();
  void taskDidChangeProgress(int progress);
  void taskDidChangeState(DownloadedItem* item) override;
  void taskDidChangeProgress(DownloadedItem* item, int percent) override;

 private:
  DownloadNode() = default;
  void onMainThread(void (DownloadRowController::*call)(const std::shared_ptr<DownloadNodeData>&));

  QString playlistID_;
  QString playlistName_;
  std::vector<DownloadNodePtr> childrenNode_;
  std::vector<DownloadNodePtr> displayNodeArray_;
  bool isExtend_ = false;
  std::weak_ptr<DownloadNode> parentNode_;
  bool isPlaylistNode_ = false;
  mutable std::mutex mutex_;  // guards the data and the row controller
  std::shared_ptr<DownloadNodeData> downloadData_;
  std::shared_ptr<DownloadRowController> downloadViewCtrl_;
};
