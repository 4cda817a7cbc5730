#pragma once
// What the camcorder manager tells its listeners (the camcorder browser
// window). Main thread.

#include "cameraMediaItem.h"

class CameraDeviceManagerListener {
 public:
  virtual ~CameraDeviceManagerListener() = default;
  // A camera's videos are loaded (or a folder camera was named again).
  virtual void notifyMediaVideoAddItem(const cameraMediaItemPtr& camera) { (void)camera; }
  // A camera went away (its volume or folder), loaded or loading.
  virtual void notifyMediaVideoDeleteItem(const cameraMediaItemPtr& camera) { (void)camera; }
  // A video of a loaded camera has its thumbnail now.
  virtual void notifyUpdataThumbnail(const cameraMediaItemPtr& camera,
                                     const IM_MediaItemPtr& item) {
    (void)camera, (void)item;
  }
};
