#pragma once
// A picture that can be turned about its centre: the moving part of the
// rotating views. The picture is scaled down to fit, keeping its
// proportions, and centred. The rotation is in radians, counter-clockwise
// on screen for positive values.

#include <QImage>
#include <QWidget>

class RotatingImageLayer : public QWidget {
  Q_OBJECT

 public:
  explicit RotatingImageLayer(QWidget* parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage& image);
  qreal rotation() const { return rotation_; }
  void setRotation(qreal radians);

  // Where a picture of `imageSize` is drawn in `bounds` before turning.
  static QRectF imageRect(const QRectF& bounds, const QSizeF& imageSize);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  qreal rotation_ = 0;
};
