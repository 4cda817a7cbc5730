#pragma once
// Turns file paths and DVD sources into media items on worker threads.
//
// Every load call ends with exactly one mediaLoaderDidEndLoad: — also for an
// empty list, for a source that fails and after cancelLoads(). Calls made
// while a load runs are queued and run in turn. The start, progress and end
// notifications reach the delegate on the main thread (queued; the worker
// never waits for them). The questions (load path, name, item filter,
// failure test, DVD analysis) are asked on the loader's thread, one at a
// time, in file order; their handlers must not touch windows.
//
// Notification user-info keys (the strings are part of the contract):
//   didStartLoadFile: "CurrentFileKey" (a path string, or for a DVD title a
//     map {"name", "path"}), "LoadedFileCountKey", "AllLoadFiesCountKey"
//   didEndLoad: "LoadedItemsKey" (IM_MediaItemList), "FailLoadFilesKey"
//     (QVariantList of path strings or maps {"name"|"FileNameID", "reason"};
//     present only when something failed), "isCancel", "isDVD" (bool),
//     "CancelItemsKey" (QVariantList of the paths not loaded because of a
//     cancel), "DVDPathKey" (the DVD path of a DVD load)

#include "IM_MediaItem.h"
#include "NotificationCenter.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class OVMediaLoader;

inline const QString kCurrentFileKey = QStringLiteral("CurrentFileKey");
inline const QString kLoadedFileCountKey = QStringLiteral("LoadedFileCountKey");
inline const QString kAllLoadFiesCountKey = QStringLiteral("AllLoadFiesCountKey");
inline const QString kLoadedItemsKey = QStringLiteral("LoadedItemsKey");
inline const QString kFailLoadFilesKey = QStringLiteral("FailLoadFilesKey");
inline const QString kIsCancelKey = QStringLiteral("isCancel");
inline const QString kIsDVDKey = QStringLiteral("isDVD");
inline const QString kCancelItemsKey = QStringLiteral("CancelItemsKey");
inline const QString kDVDPathKey = QStringLiteral("DVDPathKey");

// A delegate is not retained. Its destructor detaches it from every loader,
// but by then the derived part is gone: a delegate whose questions may be
// running on the loader's thread calls detachDelegate(this) first thing in
// its own destructor. After detachDelegate() returns the delegate is never
// called again (it waits for a call running on another thread).
class OVMediaLoaderDelegate {
 public:
  virtual ~OVMediaLoaderDelegate();

  // Main thread.
  virtual void mediaLoaderDidStartLoad(const platform::Notification& n) { (void)n; }
  virtual void mediaLoaderDidStartAnalysisDVD(const platform::Notification& n) { (void)n; }
  virtual void mediaLoaderDidStartLoadFile(const platform::Notification& n) { (void)n; }
  virtual void mediaLoaderDidEndLoad(const platform::Notification& n) { (void)n; }

  // Loader thread. `file` is the "CurrentFileKey" value.
  virtual bool mediaLoaderShouldAnalysisWhenLoadDVD(OVMediaLoader* loader) {
    (void)loader;
    return true;
  }
  // The path to probe; a null QString skips the file. Default: the file's path.
  virtual QString mediaLoaderLoadPathForFile(OVMediaLoader* loader, const QVariant& file,
                                             const QVariantMap& loadingInfo);
  // The items' display name; a null QString keeps the loader's own.
  virtual QString mediaLoaderMediaNameForFile(OVMediaLoader* loader, const QVariant& file,
                                              const QVariantMap& loadingInfo) {
    (void)loader, (void)file, (void)loadingInfo;
    return QString();
  }
  // The items to keep (loadingInfo holds "isDVD"). Default: all of them.
  virtual IM_MediaItemList mediaLoaderItemsShouldLoadFromItems(OVMediaLoader* loader,
                                                               const IM_MediaItemList& items,
                                                               const QVariantMap& loadingInfo) {
    (void)loader, (void)loadingInfo;
    return items;
  }
  // True when the file counts as failed. Default: no items.
  virtual bool mediaLoaderIsLoadingFailedForFile(OVMediaLoader* loader, const QVariant& file,
                                                 const IM_MediaItemList& items) {
    (void)loader, (void)file;
    return items.isEmpty();
  }
};

class OVMediaLoader {
 public:
  static OVMediaLoader& defaultMediaLoader();

  // 1 while a load runs (or waits in the queue), else 0.
  int mediaLoadState() const;

  // Loads files (media files, ISO images, DVD folders — a DVD yields its
  // titles; any other folder gives the media files directly inside it, and
  // fails as holding none when it has none) on worker threads. fastLoadType
  // 0 is the full probe.
  void loadFiles(const QStringList& paths, int fastLoadType, OVMediaLoaderDelegate* delegate);
  // Loads the titles of a DVD folder, ISO image, mounted disc or drive.
  void loadDVD(const QString& path, OVMediaLoaderDelegate* delegate);
  // Stops the running load (and drops queued ones); each still ends with
  // mediaLoaderDidEndLoad: marked as cancelled.
  void cancelLoads();

  // A delegate that goes away calls this first; pending callbacks to it are dropped.
  void detachDelegate(OVMediaLoaderDelegate* delegate);

  // Blocks (running the event loop) until no load runs; tests and shutdown.
  bool waitUntilIdle(int timeoutMs);

  OVMediaLoader();
  ~OVMediaLoader();
  OVMediaLoader(const OVMediaLoader&) = delete;
  OVMediaLoader& operator=(const OVMediaLoader&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
