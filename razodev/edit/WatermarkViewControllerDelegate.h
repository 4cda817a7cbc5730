#pragma once
// What the Watermark tab asks of its owner (the edit window). Every
// operation is optional; the defaults do nothing. The owner detaches itself
// (setDelegate(nullptr)) before it is destroyed.

#include <QColor>
#include <QFont>

#include "IM_MediaItem.h"

class WatermarkViewControllerDelegate {
 public:
  virtual ~WatermarkViewControllerDelegate() = default;
  // hide: true when the watermark has nothing to show (none chosen, no
  // picture, empty text): the watermark rectangle is hidden; false shows it.
  virtual void watermarkSetCropWindow(bool hide) { (void)hide; }
  // Show the font panel with this font (an empty family: no font) and this
  // colour (invalid: no colour).
  virtual void showFontPanelWithFont(const QFont& font, const QColor& color) {
    (void)font;
    (void)color;
  }
  // "Apply to All" copied the watermark into `item`.
  virtual void applyWatermarkToMediaItem(const IM_MediaItemPtr& item) { (void)item; }
};
