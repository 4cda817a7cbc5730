#pragma once
// Loads media files into media items without any window: the headless
// counterpart of the import sheet.
//
// Each loadMediaFiles() call becomes one block on a process-wide serial
// queue ("com.zidivuv.kstl.loadfile"): the block keeps the supported paths,
// tells the delegate on the main thread which ones it will load (and waits
// for that), then starts the media loader with them. The loader's end brings
// the items and the failures to the delegate, on the main thread.
//
// Paths the loader is not given still get an answer: a path whose type is
// not supported, or a folder without media files, is listed among the
// failures with a "reason", like the loader's own failures. A folder is
// treated as the import sheet treats a dropped one: a DVD folder is loaded
// as a DVD, any other folder gives its supported files (one level).
//
// Create, use and destroy it on the main thread.

#include "IM_MediaItem.h"
#include "OVMediaLoader.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class MediaLoadInBackground;

// Both calls come on the main thread. A delegate that goes away first calls
// setDelegate(nullptr) on the loader that holds it.
class MediaLoadDelegate {
 public:
  virtual ~MediaLoadDelegate() = default;
  // The paths that will be loaded, before the loader starts.
  virtual void mediaLoadDidStart(MediaLoadInBackground* loader, const QStringList& supportFiles) {
    (void)loader, (void)supportFiles;
  }
  // The loaded items and the failure entries (path strings or maps with
  // "FileNameID"/"name" and "reason").
  virtual void mediaLoadDidFinished(MediaLoadInBackground* loader,
                                    const IM_MediaItemList& successFiles,
                                    const QVariantList& failedFiles) {
    (void)loader, (void)successFiles, (void)failedFiles;
  }
};

class MediaLoadInBackground : public OVMediaLoaderDelegate {
 public:
  // The queue's label, also the name of its thread (as far as it fits).
  static const char* const kQueueLabel;
  // How long a call waits for a busy loader before it queues its load anyway.
  static constexpr int kBusyLoaderWaitMs = 5000;
  // How long the queue waits for the start notice on the main thread.
  static constexpr int kStartNoticeWaitMs = 30000;

  MediaLoadInBackground();
  ~MediaLoadInBackground() override;
  MediaLoadInBackground(const MediaLoadInBackground&) = delete;
  MediaLoadInBackground& operator=(const MediaLoadInBackground&) = delete;

  // Nothing happens for an empty list. Returns once the load is queued.
  void loadMediaFiles(const QStringList& paths);

  // The paths, in order, whose lower-case extension is a supported one.
  QStringList filterUnSupportFormats(const QStringList& paths) const;
  // The "AudioTypeKey" extensions of the "MediaType" resource, then its
  // "VideoTypeKey" ones; empty when the resource is missing.
  QStringList getAllSupportFormats() const;

  MediaLoadDelegate* delegate() const;
  void setDelegate(MediaLoadDelegate* delegate);

  // True while a block of this object waits in the queue or runs in it;
  // for tests and orderly shutdown.
  bool hasQueuedWork() const;

  void mediaLoaderDidEndLoad(const platform::Notification& n) override;

 private:
  struct Shared;
  OVMediaLoader* _mediaLoader;
  QStringList _supportFormats;
  MediaLoadDelegate* _delegate = nullptr;
  std::shared_ptr<Shared> shared_;
};
