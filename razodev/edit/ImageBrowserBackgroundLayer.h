#pragma once
// A tiled background for an image browser: the image "metal_background.tif"
// (or, when the resources have none, a painted tile of our own) repeated at
// its own size. The pattern stays fixed to the content while it scrolls: the
// first row is shifted by the visible rectangle's distance from the content's
// top modulo the tile height. Not used by the preset browser; ready for a
// browser that wants it as its background.

#include <QImage>
#include <QPointer>
#include <QRect>

#include "ImageBrowserView.h"

class QPainter;

class ImageBrowserBackgroundLayer {
 public:
  ImageBrowserBackgroundLayer() = default;

  // The browser whose visible rectangle the layer follows (not owned).
  void setOwner(ImageBrowserView* owner) { owner_ = owner; }
  ImageBrowserView* owner() const { return owner_; }

  // The tile, loaded once per process.
  static const QImage& tileImage();

  // Paints the tiles over `visibleRect` (content coordinates, y down; the
  // painter draws in content coordinates): columns from x = 0 to the right
  // edge, rows from the one holding the top edge down past the bottom edge,
  // each tile at a multiple of the tile size.
  static void drawTiles(QPainter* painter, const QImage& tile, const QRect& visibleRect);
  // The same for the owner: its visible region and its height.
  void draw(QPainter* painter) const;

 private:
  QPointer<ImageBrowserView> owner_;
};
