#pragma once
// What a finished-file row tells its list, always with the row's node.
// Every operation is optional: the default bodies do nothing.

#include <QString>

#include "DownloadNode.h"

class DownloadedItemViewCtrlDelegate {
 public:
  virtual ~DownloadedItemViewCtrlDelegate() = default;
  virtual void taskItemWillPause(const DownloadNodePtr& node) { (void)node; }
  virtual void taskItemWillResume(const DownloadNodePtr& node) { (void)node; }
  virtual void taskItemWillDelete(const DownloadNodePtr& node) { (void)node; }
  virtual void playWillStart(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadedItemStartConverter(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadedItemStartTransfer(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadedItemAddToConverter(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadedItemAddToTransfer(const DownloadNodePtr& node) { (void)node; }
  virtual void downloadedItemWillDelete(const DownloadNodePtr& node) { (void)node; }
  // Title editing ended with this text; the row neither renames nor stores.
  virtual void changeDidEnd(const DownloadNodePtr& node, const QString& text) {
    (void)node;
    (void)text;
  }
};
