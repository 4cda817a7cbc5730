#pragma once
// Status messages of the camcorder manager for an optional status receiver.
// Main thread.

#include <QString>

#include "cameraMediaItem.h"

class CameraDeviceManagerShowInfoDelegate {
 public:
  virtual ~CameraDeviceManagerShowInfoDelegate() = default;
  // A camera was queued for loading.
  virtual void notifyStartCameraLoader() {}
  // A camera's videos are ready.
  virtual void notifyShowCameraInfomation(const cameraMediaItemPtr& camera) { (void)camera; }
  // A loading camera was removed.
  virtual void notifyCancelCameraLoader() {}
  virtual void authorizationPathWindow(const QString& path) { (void)path; }
  virtual void notifyShowCameraInfoForID(const QString& serialNumber) { (void)serialNumber; }
};
