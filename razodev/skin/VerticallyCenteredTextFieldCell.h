#pragma once
// A text field cell whose editor is centred vertically on the text's height
// and line metrics, with a settable insertion point colour. Drawing outside
// editing is the standard cell's.

#include "SkinTextFieldCell.h"

class VerticallyCenteredTextFieldCell : public SkinTextFieldCell {
 public:
  VerticallyCenteredTextFieldCell() = default;

  void setInsertionPointColor(const QColor& c) { insertionPointColor_ = c; }
  QColor insertionPointColor() const override { return insertionPointColor_; }

  // The frame narrowed top and bottom so that the value's text sits in its
  // middle, raised by half the difference between the line height and the
  // font's ascent plus descent.
  QRectF adjustedFrameToVerticallyCenterText(const QRectF& frame) const;
  QRectF editingFrameForFrame(const QRectF& frame) const override {
    return adjustedFrameToVerticallyCenterText(frame);
  }

 private:
  QColor insertionPointColor_ = Qt::black;
};
