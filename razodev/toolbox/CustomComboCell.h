#pragma once
// The metadata editor's combo box cell: when a background picture is set it
// is drawn stretched over the frame (source-over, opacity 1) in place of the
// standard face, then the text; otherwise the standard combo look.

#include <QImage>

#include "MGComboBoxCell.h"

class CustomComboCell : public MGComboBoxCell {
 public:
  QImage backgroundImg() const { return backgroundImg_; }
  void setBackgroundImg(const QImage& image) { backgroundImg_ = image; }

  void drawWithFrame(QPainter* painter, const QRectF& cellFrame, const QString& text,
                     const QFont& font, const QColor& textColor) const;

 private:
  QImage backgroundImg_;
};
