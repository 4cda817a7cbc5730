/*
 * Keeps one crop frame in two coordinate systems, overlay coordinates and picture pixels. A pixel
 * rectangle comes in through setCropRect(), is scaled by frameForPixelRect() and goes to both the
 * border and the dimming view. A drag step takes the way back: the border calls changeCropRect(),
 * pixelRectForFrame() undoes the scaling and the delegate gets the pixels. Both directions depend
 * on referenceRect_ and on the size that mappingSize() picks, so these must be set before a
 * rectangle can be mapped.
 */
#include "CropWindow.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "CropWindowContentView.h"
#include "IM_Logger.h"
#include "PlayerCropBorder.h"

namespace {

// A side that passes can serve as a divisor: zero, negative, infinite and NaN values are all
// refused.
bool isUsable(double side) { return std::isfinite(side) && side > 0; }

// A pixel value from a mapped coordinate: truncated toward zero, kept in range.
int pixelValue(double value) {
  // A double holds both int limits exactly, so the cast after the clamp cannot overflow.
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return int(std::clamp(std::trunc(value), lo, hi));
}

// Whether the widget being edited is a plain text editor (a subclass does
// not count: the window's own editors are plain ones).
bool isEditingText(const QWidget* focus) {
  if (!focus) return false;
  // className() is the name of the object's own class, so a subclass with its own Q_OBJECT fails
  // the comparison where qobject_cast would accept it.
  const char* name = focus->metaObject()->className();
  return std::strcmp(name, "QLineEdit") == 0 || std::strcmp(name, "QTextEdit") == 0 ||
         std::strcmp(name, "QPlainTextEdit") == 0;
}

}  // namespace

CropWindow::CropWindow(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  contentView_ = new CropWindowContentView(rect(), this);
  masterCropView_ = new PlayerCropBorder(QRectF(contentView_->rect()), contentView_);
  // Needs both child views, as it ends in updateMouseRegion() and clears the dimming rectangle.
  // The delegate is connected last, so the border has nobody to report to until the overlay is set
  // up.
  setOverlayHidden(true);
  masterCropView_->setDelegate(this);
}

// The mask is a snapshot of the frame's geometry, so this has to run again after each change of
// visibility, dimming or frame position. Otherwise the old area would go on taking the clicks in
// watermark mode. The border's geometry is relative to the content view, which starts at the
// overlay's own origin, so it needs no conversion.
void CropWindow::updateMouseRegion() {
  if (masterCropView_->isHidden()) {
    // Nothing on show: the pane below gets every click (a region outside
    // the overlay, as an empty one would mean "no mask").
    setMask(QRegion(-2, -2, 1, 1));
  } else if (!contentView_->needOutFade()) {
    // Without dimming only the frame is there to be grabbed.
    setMask(QRegion(masterCropView_->geometry()));
  } else {
    clearMask();
  }
}

CropWindow::CropWindow(const QRect& frame, QWidget* parent) : CropWindow(parent) {
  setGeometry(frame);
}

CropWindow::~CropWindow() {
  IM_Logger::share().debug("%s Enter", __func__);
  cropDelegate_ = nullptr;
  // The border is destroyed later, by the QWidget destructor, when the CropWindow part of this
  // object is already gone. It must not keep a pointer to it until then.
  masterCropView_->setDelegate(nullptr);
  IM_Logger::share().debug("%s Leave", __func__);
}

void CropWindow::resizeEvent(QResizeEvent* event) {
  // referenceRect_ does not follow the new size; it keeps its values until setCropRestrationRect()
  // is called.
  contentView_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void CropWindow::setCropMode(int mode) {
  cropMode_ = mode;
  if (mode == kWatermarkMode) {
    contentView_->setNeedOutFade(false);
    // Changes the size used for mapping but leaves the frame where it is: the same frame stands
    // for other pixels until setCropRect() places it anew.
    isSourcePlay_ = false;
  } else if (mode == kCropMode) {
    contentView_->setNeedOutFade(true);
    isSourcePlay_ = true;
  }
  updateMouseRegion();
}

void CropWindow::setOverlayHidden(bool hidden) {
  masterCropView_->setHidden(hidden);
  updateMouseRegion();
  if (hidden) {
    contentView_->setCropRect(QRectF());
    return;
  }
  if (!isEditingText(QApplication::focusWidget())) masterCropView_->setFocus(Qt::OtherFocusReason);
}

bool CropWindow::isOverlayHidden() const { return masterCropView_->isHidden(); }

void CropWindow::setCropRestrationRect(int left, int top, int right, int bottom) {
  // Converting before subtracting keeps extreme int edges from overflowing. Right and bottom are
  // exclusive: 10 to 110 is a width of 100.
  referenceRect_ = QRectF(left, top, double(right) - left, double(bottom) - top);
  masterCropView_->setCropRestrationRect(referenceRect_);
}

QSizeF CropWindow::mappingSize() const { return isSourcePlay_ ? originVideoSize_ : desVideoSize_; }

bool CropWindow::frameForPixelRect(int left, int top, int right, int bottom, QRectF* frame) const {
  const QSizeF s = mappingSize();
  const QRectF& r = referenceRect_;
  if (!isUsable(s.width()) || !isUsable(s.height()) || !isUsable(r.width()) ||
      !isUsable(r.height()))
    return false;
  // With a 1920 x 1080 picture drawn at (10, 20) in 960 x 540, both scales are 0.5. The pixels
  // (100, 200, 500, 600) then become the frame at (60, 120), 200 x 200.
  const float sx = float(r.width()) / float(s.width());
  const float sy = float(r.height()) / float(s.height());
  *frame = QRectF(float(left * double(sx) + r.x()), float(top * double(sy) + r.y()),
                  float((double(right) - left) * sx), float((double(bottom) - top) * sy));
  return true;
}

bool CropWindow::pixelRectForFrame(const QRectF& frame, int* left, int* top, int* right,
                                   int* bottom) const {
  const QSizeF s = mappingSize();
  const QRectF& r = referenceRect_;
  if (!isUsable(s.width()) || !isUsable(s.height()) || !isUsable(r.width()) ||
      !isUsable(r.height()))
    return false;
  const float sx = float(r.width()) / float(s.width());
  const float sy = float(r.height()) / float(s.height());
  // A usable but extremely small quotient can still become zero as a float, which would then be a
  // divisor below.
  if (!(sx > 0) || !(sy > 0)) return false;
  // Right and bottom are computed from the unrounded frame, so the truncation of left and top does
  // not add to theirs. At scale 0.5 and R.x = 10, a frame at x 60.9 and 200 wide gives left 101
  // (from 101.8) and right 501 (from 501.8).
  const double dx = frame.x() - r.x();
  const double dy = frame.y() - r.y();
  *left = pixelValue(dx / sx);
  *top = pixelValue(dy / sy);
  *right = pixelValue((frame.width() + dx) / sx);
  *bottom = pixelValue((dy + frame.height()) / sy);
  return true;
}

void CropWindow::setCropRect(int left, int top, int right, int bottom) {
  QRectF frame;
  if (!frameForPixelRect(left, top, right, bottom, &frame)) return;
  masterCropView_->setCropFrame(frame);
  contentView_->setCropRect(frame);
  updateMouseRegion();
}

void CropWindow::changeCropRect(const QRectF& frame) {
  contentView_->setCropRect(frame);
  updateMouseRegion();
  int left = 0, top = 0, right = 0, bottom = 0;
  // Dimming and mask have already followed the frame here; without a usable mapping only the
  // report is dropped.
  if (!pixelRectForFrame(frame, &left, &top, &right, &bottom)) return;
  if (cropDelegate_) cropDelegate_->cropRectDidChange(left, top, right, bottom);
}
