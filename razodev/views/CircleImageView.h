#pragma once
// An image view whose picture turns clockwise once a second while it
// animates. On the first start the picture moves onto a turning layer (the
// view's own image is cleared), so an image set later is not the one that
// turns. Only one turn runs at a time ("rotate").
//
// Stopping only hides the view. Leaving the window ends the turn and hides
// the view; arriving in a window again starts it.

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "RotatingImageLayer.h"

class CircleImageView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTurnMilliseconds = 1000;
  static QString rotationKey() { return RotatingImageLayer::rotationKey(); }

  explicit CircleImageView(QWidget* parent = nullptr);
  ~CircleImageView() override;

  // The view's own picture, scaled down to fit and centred.
  QImage image() const { return image_; }
  void setImage(const QImage& image);

  void startAnimating();
  void stopAnimating();

  // The turning layer (made on the first start), or null.
  RotatingImageLayer* imageLayer() const { return imageLayer_; }
  // The turn under the key "rotate", or null.
  QVariantAnimation* rotationAnimation() const { return rotation_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void removeRotation();

  QImage image_;
  QPointer<RotatingImageLayer> imageLayer_;
  QPointer<QVariantAnimation> rotation_;
};
