#pragma once
// A button that fills itself with its image (its alternate image while
// pressed) and draws a second image centred on top; everything at half
// opacity when disabled. A press sends the action at once.

#include "SkinTypes.h"

#include <QAbstractButton>
#include <QImage>

class BackgroundButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit BackgroundButton(QWidget* parent = nullptr);

  void setAction(SkinAction action) { action_ = std::move(action); }

  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QImage alternateImage() const { return alternateImage_; }
  void setAlternateImage(const QImage& image);
  QImage backgroundImg() const { return backgroundImg_; }
  void setBackgroundImg(const QImage& image);
  QImage currentImage() const { return currentImage_; }

  // Where the centred image goes in bounds of `size`.
  static QRectF centredRect(const QSizeF& bounds, const QSizeF& imageSize);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SkinAction action_;
  QImage image_, alternateImage_, backgroundImg_, currentImage_;
};
