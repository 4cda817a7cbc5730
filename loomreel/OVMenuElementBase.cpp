/*
 * Holds an element's frame and opacity behind one mutex, so a reader on another thread gets the
 * four floats of one setFrame() call, and turns the lower-left-origin frame into top-left pixels
 * for drawing.
 */
#include "OVMenuElementBase.h"

#include <cmath>

OVMenuElementBase::OVMenuElementBase(int type) : nType_(type) {}

QRectF OVMenuElementBase::frame() const {
  std::lock_guard<std::mutex> l(lock_);
  return QRectF(x_, y_, width_, height_);
}

void OVMenuElementBase::setFrame(const QRectF& frame) {
  std::lock_guard<std::mutex> l(lock_);
  x_ = float(frame.x());
  y_ = float(frame.y());
  width_ = float(frame.width());
  height_ = float(frame.height());
}

float OVMenuElementBase::opcatiy() const {
  std::lock_guard<std::mutex> l(lock_);
  return fOpacity_;
}

void OVMenuElementBase::setOpcatiy(float opacity) {
  std::lock_guard<std::mutex> l(lock_);
  fOpacity_ = opacity;
}

void OVMenuElementBase::drawInBackgroundImage(QPainter& background, bool forward) {
  (void)background;
  (void)forward;
}

QRect OVMenuElementBase::pictureRect(int pictureHeight) const {
  const QRectF f = frame().normalized();
  const int left = int(std::lround(f.left()));
  const int right = int(std::lround(f.right()));
  const int top = int(std::lround(pictureHeight - f.bottom()));
  const int bottom = int(std::lround(pictureHeight - f.top()));
  return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}
