#pragma once
// What the VR video mode view tells its delegate. Every operation is
// optional: the bodies here do nothing.

class VideoModeSettingDelegate {
 public:
  virtual ~VideoModeSettingDelegate() = default;

  // Every time a mode is shown, the preset one included when the view loads.
  virtual void notifyChangeVideoMode(int /*mode*/) {}
  // "Apply to all": the current mode, then (player style only) the current
  // projection.
  virtual void applyVideoModeToAllItem(int /*mode*/) {}
  virtual void applyProjectionToAllItem(int /*projection*/) {}
};
