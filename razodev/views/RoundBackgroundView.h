#pragma once

#include <QColor>
#include <QWidget>

// A rounded coloured box: the whole view filled as a rounded rectangle with
// an outline along its inner edge.
class RoundBackgroundView : public QWidget {
 public:
  static QColor defaultColor() { return QColor(9, 141, 255); }

  explicit RoundBackgroundView(QWidget* parent = nullptr);

  // Kept for the callers' sake; the drawing always strokes one point wide.
  float bordValue() const { return bordValue_; }
  void setBordValue(float value) { bordValue_ = value; }
  // None of the setters redraws: the next drawing uses the values.
  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius) { cornerRadius_ = radius; }
  QColor bordColor() const { return bordColor_; }
  void setBordColor(const QColor& color) { bordColor_ = color; }
  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color) { bgColor_ = color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float bordValue_ = 1.0f;
  float cornerRadius_ = 4.0f;
  QColor bordColor_ = defaultColor();
  QColor bgColor_ = defaultColor();
};
