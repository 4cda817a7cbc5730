#pragma once
// What the Crop tab (CropViewController) asks of the edit window.

#include "IM_MediaItem.h"

class CropViewControllerDelegate {
 public:
  virtual ~CropViewControllerDelegate() = default;
  // The user typed a crop size (already kept inside the picture: width
  // 1..W-left, height 1..H-top). The window keeps the crop's left and top.
  virtual void cropWindowDidChangeSize(float width, float height) {
    (void)width;
    (void)height;
  }
  // The crop becomes this rectangle (picture pixels, origin top-left); sent
  // by Reset with the whole picture.
  virtual void cropWindowDidChangeRect(int left, int top, int right, int bottom) {
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
  }
  // "Apply to All" changed this other item of the list: the window lists it
  // as changed.
  virtual void applyWatermarkToMediaItem(const IM_MediaItemPtr& item) { (void)item; }
};
