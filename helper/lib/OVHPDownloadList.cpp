#include "OVHPDownloadList.h"

#include <QDomDocument>

bool OVHPDownloadList::serial(QDomElement& root) {
  QDomDocument doc = root.ownerDocument();
  for (const TaskPtr& task : downloadList_) {
    if (delegate_ && !delegate_->taskShouldSerialToDownloadInfoFile(*this, task.get())) continue;
    QDomElement element = doc.createElement(QStringLiteral("downloadTask"));
    if (task->serial(element)) root.appendChild(element);
  }
  return true;
}

bool OVHPDownloadList::deSerial(const QDomElement& root) {
  for (QDomElement child = root.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement()) {
    auto task = std::make_shared<OVHPDownloadTask>();
    if (!task->deSerial(child)) continue;
    if (delegate_ && !delegate_->deserialTaskShouldAddToDownloadList(*this, task.get())) continue;
    downloadList_.append(task);
  }
  return true;
}

OVHPDownloadList::TaskPtr OVHPDownloadList::findTaskByProductID(const QString& productID) const {
  for (const TaskPtr& task : downloadList_)
    if (task->productID() == productID) return task;
  return nullptr;
}

OVHPDownloadList::TaskPtr OVHPDownloadList::taskAtIndex(int index) const {
  if (index < 0 || index >= downloadList_.size()) return nullptr;
  return downloadList_.at(index);
}

void OVHPDownloadList::addDownloadTaskWithTask(const TaskPtr& task) {
  if (task) downloadList_.append(task);
}

OVHPDownloadList::TaskPtr OVHPDownloadList::addDownloadTaskWithProductInfo(
    const QString& productID, const QString& productVersion, const QString& downloadURLString,
    const QString& destination) {
  auto task =
      std::make_shared<OVHPDownloadTask>(productID, productVersion, downloadURLString, destination);
  downloadList_.append(task);
  return task;
}

void OVHPDownloadList::removeDownloadTask(const TaskPtr& task) { removeDownloadTask(task.get()); }

void OVHPDownloadList::removeDownloadTask(const OVHPDownloadTask* task) {
  if (!task) return;
  for (qsizetype i = 0; i < downloadList_.size(); ++i) {
    if (downloadList_.at(i).get() == task) {
      downloadList_.removeAt(i);
      return;
    }
  }
}
