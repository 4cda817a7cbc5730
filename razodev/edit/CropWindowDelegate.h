#pragma once
// Told by the crop overlay (CropWindow) of every step of a drag of its frame,
// with the frame mapped back to picture pixels. The edit window implements it.

class CropWindowDelegate {
 public:
  virtual ~CropWindowDelegate() = default;
  // left, top, right, bottom in picture pixels (origin top-left): source
  // pixels in crop mode, output pixels in watermark mode.
  virtual void cropRectDidChange(int left, int top, int right, int bottom) {
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
  }
};
