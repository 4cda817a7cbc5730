#pragma once
// Where the download queue gets its rows. The subsystem that builds the
// full row registers its factory once at start; until one is registered (or
// when it makes none) the queue uses its own plain row (DownloadingPlainRow:
// title, status line, progress and the task's buttons).
//
// Main thread only.

#include <functional>
#include <memory>

#include "DownloadNode.h"
#include "DownloadingRowController.h"

class DownloadingRowFactory {
 public:
  using Factory =
      std::function<std::shared_ptr<DownloadingRowController>(const DownloadNodePtr& node)>;

  // Replaces an earlier factory; an empty one puts the plain row back.
  static void registerFactory(Factory factory);
  static bool hasFactory();
  // A row for the node of a queued task: the registered factory's, else a
  // plain row. Null only for a node without a task.
  static std::shared_ptr<DownloadingRowController> createRow(const DownloadNodePtr& node);
};
