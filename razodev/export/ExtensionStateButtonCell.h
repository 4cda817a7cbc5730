#pragma once
// The title of an ExtensionStateButton: as given while the button is
// enabled; while it is disabled in the title's own colour at half opacity.

#include <QPainter>
#include <QRectF>

#include "AttributedString.h"

class ExtensionStateButtonCell {
 public:
  ExtensionStateButtonCell() = default;
  virtual ~ExtensionStateButtonCell() = default;

  // The title as drawn: disabled, a copy whose colour (the title's own, else
  // `fallbackColor`) has alpha 0.5.
  static AttributedString titleForState(const AttributedString& title, bool enabled,
                                        const QColor& fallbackColor);
  virtual void drawTitle(QPainter* painter, const AttributedString& title, const QRectF& frame,
                         bool enabled, const QFont& fallbackFont,
                         const QColor& fallbackColor) const;
};
