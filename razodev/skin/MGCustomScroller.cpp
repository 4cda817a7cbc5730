/*
 * Differs from its base class in two overrides: a silent showRect() and a separate image cache.
 */
#include "MGCustomScroller.h"

MGCustomScroller::MGCustomScroller(QWidget* parent) : MyScroller(parent) {}

MGCustomScroller::MGCustomScroller(const QRect& frame, QWidget* parent)
    : MyScroller(frame, parent) {}

void MGCustomScroller::showRect(const QRectF& rect) const { (void)rect; }

const MyScroller::ImageCache& MGCustomScroller::imageCache() const {
  // Loaded on first use, then shared by all instances.
  static const ImageCache cache = loadImageCache();
  return cache;
}
