#pragma once
// What a DownloadNode tells the controller of its row when its download or
// file changes. Called on the main thread.

#include <memory>

class DownloadNodeData;

class DownloadRowController {
 public:
  virtual ~DownloadRowController() = default;
  // Redraw the row from the data.
  virtual void displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) { (void)data; }
  // The progress of the data changed.
  virtual void taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) { (void)data; }
};
