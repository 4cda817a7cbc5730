#pragma once
// A middle text cell with an image beside the text and, while an install
// runs (progress 0 to 100), an overlay image and a dark pie over the part
// not yet done. Setting the progress does not redraw; the owner does.

#include <QImage>
#include <QPainterPath>

#include "MiddleTextFieldCell.h"

class MiddleTextAndInstallImageCell : public MiddleTextFieldCell {
 public:
  MiddleTextAndInstallImageCell() = default;

  int direct() const { return direct_; }
  void setDirect(int direct) { direct_ = direct; }
  QImage image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }
  QImage installImage() const { return installImage_; }
  void setInstallImage(const QImage& image) { installImage_ = image; }
  int progress() const { return progress_; }
  void setProgress(int progress) { progress_ = progress; }

  static constexpr qreal kPieRadius = 18.0;
  // The sector still to do, around `centre`: from twelve o'clock
  // anticlockwise (the done part grows clockwise from the top); empty at 100
  // (or more), the whole circle at 0 (or less).
  static QPainterPath remainingSector(const QPointF& centre, int progress);
  static QColor sectorColor() { return QColor(47, 47, 47, qRound(0.8 * 255)); }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;

 private:
  int direct_ = 1;
  QImage image_;
  QImage installImage_;
  int progress_ = 0;
};
