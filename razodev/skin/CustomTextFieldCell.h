#pragma once
// A text field cell with a background image stretched over the whole cell.

#include <QImage>

#include "SkinTextFieldCell.h"

class CustomTextFieldCell : public SkinTextFieldCell {
 public:
  CustomTextFieldCell() = default;

  QImage backgroundImg() const { return backgroundImg_; }
  void setBackgroundImg(const QImage& image) { backgroundImg_ = image; }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;

 private:
  QImage backgroundImg_;
};
