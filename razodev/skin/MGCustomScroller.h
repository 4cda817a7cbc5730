#pragma once
// The image-skinned scroller of the downloaded-files list: the same images,
// geometry and drawing as MyScroller, with a cache of its own and no logging
// of rectangles.

#include "MyScroller.h"

class MGCustomScroller : public MyScroller {
  Q_OBJECT
 public:
  explicit MGCustomScroller(QWidget* parent = nullptr);
  MGCustomScroller(const QRect& frame, QWidget* parent = nullptr);

  void showRect(const QRectF& rect) const override;

 protected:
  const ImageCache& imageCache() const override;
};
