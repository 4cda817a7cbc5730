#pragma once
// Told by the crop frame (PlayerCropBorder) of each drag step that changed
// its frame. The crop overlay (CropWindow) implements it.

#include <QRectF>

class PlayerCropBorderDelegate {
 public:
  virtual ~PlayerCropBorderDelegate() = default;
  // The frame's new rectangle in the coordinates of the frame's parent.
  virtual void changeCropRect(const QRectF& frame) { (void)frame; }
};
