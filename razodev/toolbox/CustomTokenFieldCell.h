#pragma once
// The metadata editor's token field cell: when a background picture is set
// it is drawn stretched over the frame (source-over, opacity 1) in place of
// the standard background, then the tokens and text are drawn.

#include <QImage>

#include "MGTokenTextFieldCell.h"

class CustomTokenFieldCell : public MGTokenTextFieldCell {
 public:
  QImage backgroundImg() const { return backgroundImg_; }
  void setBackgroundImg(const QImage& image) { backgroundImg_ = image; }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const;

 private:
  QImage backgroundImg_;
};
