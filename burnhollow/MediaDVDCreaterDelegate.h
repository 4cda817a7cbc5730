#pragma once
// What the DVD authoring engine (MediaDVDCreater) tells its client.
//
// Every operation is optional: the defaults do nothing. Calls may come on
// any thread (the conversion queue's callbacks come on the main thread, the
// menu renderer's on its own). The engine holds a non-owning pointer: a
// delegate that goes away before the engine calls setDeleate(nullptr)
// first.

#include <QString>

class MediaDVDCreaterDelegate {
 public:
  virtual ~MediaDVDCreaterDelegate() = default;
  // Overall progress of preparing the titles and menus, 0 to 100.
  virtual void mediaDVDPrepareVideosProgress(int percent) { (void)percent; }
  // Offered to the engine; this engine does not send it.
  virtual void mediaDVDEncodeVideoUpgradeProgress(int percent, const QString& videoName) {
    (void)percent;
    (void)videoName;
  }
  // Every title, preview and menu movie is ready in the work folder.
  virtual void mediaDVDPrepareVideoDidFinished() {}
  // Preparing failed (told once per run); the engine's lastError() says
  // which title or step and what to do. The run will not finish: the caller
  // stops it.
  virtual void mediaDVDEncodeVideoDidFailed() {}
  // The menu renderer is writing a menu movie.
  virtual void mediaDVDGenerateDVDMenuFile() {}
};
