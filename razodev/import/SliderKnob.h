#pragma once
// The knob of a PlaySliderBar: its picture stretched over its bounds, or,
// without one, a dark green oval. Presses go through it to the slider.

#include <QImage>
#include <QWidget>

class SliderKnob : public QWidget {
  Q_OBJECT

 public:
  explicit SliderKnob(QWidget* parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage& image);

  static QColor ovalColor() { return QColor::fromRgbF(0.0471f, 0.2627f, 0.1412f); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};
