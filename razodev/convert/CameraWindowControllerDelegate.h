#pragma once
// Told when the user cancels the camcorder loading window. Optional.

class CameraWindowControllerDelegate {
 public:
  virtual ~CameraWindowControllerDelegate() = default;
  virtual void notifyCancelLoadCameraVideo() {}
};
