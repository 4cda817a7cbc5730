#pragma once
// The crop overlay of the edit window: lets the user drag the crop
// rectangle over the source preview (crop mode) or the watermark rectangle
// over the output preview (watermark mode).
//
// Form: a frameless, transparent child widget of the edit window, raised
// above the preview panes. The owner places it exactly over one preview
// pane with setGeometry() (a rectangle in the parent's coordinates) and
// keeps it raised; it needs no screen coordinates, moves with its parent and
// works the same offscreen. The overlay itself always stays shown;
// setOverlayHidden() hides only the frame and the dimming. Clicks reach
// the pane below wherever nothing of the overlay is on show: everywhere
// while the frame is hidden, and outside the frame in watermark mode (no
// dimming); the dimmed area of crop mode takes them.
//
// Coordinates: everything given to and reported by the overlay in view
// terms is in its own coordinates (y grows downwards); picture rectangles
// are pixels with the origin at the picture's top-left (tagRECT). The
// restriction rectangle is the region of the overlay in which the picture
// is drawn; pixels map linearly onto it:
//   x = left * sx + R.x, y = top * sy + R.y, sx = R.w / S.w, sy = R.h / S.h
// with S the source picture size (crop mode) or the output picture size
// (watermark mode). A frame is mapped back with the same scale, each value
// truncated toward zero. While S or R has an empty side nothing is mapped:
// setCropRect() leaves the frame as it is and drags report nothing.

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "CropWindowDelegate.h"
#include "PlayerCropBorderDelegate.h"

class CropWindowContentView;
class PlayerCropBorder;

class CropWindow : public QWidget, public PlayerCropBorderDelegate {
  Q_OBJECT

 public:
  static constexpr int kCropMode = 0;
  static constexpr int kWatermarkMode = 1;

  // The overlay at `frame` (parent coordinates), frame and dimming hidden.
  // Until setCropMode() the mode reads 0 but nothing is dimmed and pixels
  // map with the output size.
  explicit CropWindow(QWidget* parent = nullptr);
  CropWindow(const QRect& frame, QWidget* parent);
  ~CropWindow() override;

  CropWindowDelegate* cropDelegate() const { return cropDelegate_; }
  void setCropDelegate(CropWindowDelegate* delegate) { cropDelegate_ = delegate; }  // not owned
  QSizeF originVideoSize() const { return originVideoSize_; }
  void setOriginVideoSize(const QSizeF& size) { originVideoSize_ = size; }
  QSizeF desVideoSize() const { return desVideoSize_; }
  void setDesVideoSize(const QSizeF& size) { desVideoSize_ = size; }

  // 0 crop (dimming on, source size), 1 watermark (dimming off, output
  // size); other values are only stored.
  void setCropMode(int mode);
  int cropMode() const { return cropMode_; }
  bool isSourcePlay() const { return isSourcePlay_; }

  // Hides or shows the frame (the overlay stays shown). Hiding clears the
  // dimming. Showing gives the frame the keyboard focus unless a text field
  // of the window is being edited.
  void setOverlayHidden(bool hidden);
  bool isOverlayHidden() const;

  // Where the picture is drawn, in the overlay's coordinates (left, top,
  // right, bottom); the frame is kept inside it.
  void setCropRestrationRect(int left, int top, int right, int bottom);
  QRectF referenceRect() const { return referenceRect_; }

  // Places the frame (at least 21 x 21) and the dimming over these picture
  // pixels.
  void setCropRect(int left, int top, int right, int bottom);

  // PlayerCropBorderDelegate: a drag step; the dimming follows the frame
  // and the delegate gets the frame in picture pixels.
  void changeCropRect(const QRectF& frame) override;

  // The picture rectangle (left, top, right, bottom) of a frame in the
  // overlay's coordinates; false (and nothing written) while a size is empty.
  bool pixelRectForFrame(const QRectF& frame, int* left, int* top, int* right, int* bottom) const;
  // The overlay rectangle of picture pixels; false while a size is empty.
  bool frameForPixelRect(int left, int top, int right, int bottom, QRectF* frame) const;

  PlayerCropBorder* masterCropView() const { return masterCropView_; }
  CropWindowContentView* contentView() const { return contentView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSizeF mappingSize() const;
  void updateMouseRegion();

  CropWindowDelegate* cropDelegate_ = nullptr;
  PlayerCropBorder* masterCropView_ = nullptr;  // child of the content view
  QSizeF originVideoSize_;
  QSizeF desVideoSize_;
  QRectF referenceRect_;
  bool isSourcePlay_ = false;
  CropWindowContentView* contentView_ = nullptr;  // child, fills the overlay
  int cropMode_ = 0;
};
