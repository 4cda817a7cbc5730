#pragma once
// The ordered download tasks and their XML form in the state file.

#include <QDomElement>
#include <QList>
#include <QString>
#include <memory>

#include "OVHPDownloadListDelegate.h"
#include "OVHPDownloadTask.h"

class OVHPDownloadList {
 public:
  using TaskPtr = std::shared_ptr<OVHPDownloadTask>;

  // Appends a "downloadTask" element to root for each task the delegate
  // lets through; true.
  bool serial(QDomElement& root);
  // Reads a task from every child element of root; true.
  bool deSerial(const QDomElement& root);

  TaskPtr findTaskByProductID(const QString& productID) const;
  int count() const { return int(downloadList_.size()); }
  TaskPtr taskAtIndex(int index) const;
  void addDownloadTaskWithTask(const TaskPtr& task);
  TaskPtr addDownloadTaskWithProductInfo(const QString& productID, const QString& productVersion,
                                         const QString& downloadURLString,
                                         const QString& destination);
  void removeDownloadTask(const TaskPtr& task);
  void removeDownloadTask(const OVHPDownloadTask* task);
  const QList<TaskPtr>& downloadList() const { return downloadList_; }

  OVHPDownloadListDelegate* delegate() const { return delegate_; }
  void setDelegate(OVHPDownloadListDelegate* delegate) { delegate_ = delegate; }

 private:
  QList<TaskPtr> downloadList_;
  OVHPDownloadListDelegate* delegate_ = nullptr;
};
