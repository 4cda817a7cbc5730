#pragma once
// What the dispatcher tells its delegate (the download queue). Every call
// arrives on the main thread; none after the delegate was detached
// (setDelegate(nullptr)).

#include <QList>
#include <QString>
#include <QVariantMap>

#include "OVMediaDownloadTask.h"

class OVMediaDownloadTaskDispatcherDelegate {
 public:
  virtual ~OVMediaDownloadTaskDispatcherDelegate() = default;
  // A task was added by an add request.
  virtual void mediaDownloadTaskDidAdded(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // The entries of a playlist were added, in playlist order.
  virtual void mediaDownloadTasksDidAdd(const QList<OVMediaDownloadTaskPtr>& tasks) { (void)tasks; }
  // A task was restored from the library at start (loadMediaDownloadTasksCompatibleDatabase).
  virtual void mediaDownloadTaskDidLoad(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // The task leaves the queue (removed by removeTasks or cancelAllTasks).
  virtual void mediaDownloadTaskWillbeRemoved(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // The task's file is complete; the task leaves the queue after this call.
  virtual void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) { (void)task; }
  // Whether the playlist at the address may be analysed into its entries.
  virtual bool isPlaylistCouldAnalyst(const QString& url, const QVariantMap& params) {
    (void)url;
    (void)params;
    return true;
  }
  // The engine's tool was updated; it is used from the next start on.
  // info: "version" (the new version text), "path" (where it is kept).
  virtual void vevedorudUpdateDidComplete2(const QVariantMap& info) { (void)info; }
};
