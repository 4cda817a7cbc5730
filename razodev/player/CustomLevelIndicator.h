#pragma once
// A level indicator that tells its delegate when its value changes. Setting
// the value it already has tells nobody.
//
// Two styles: a continuous capacity bar (a rounded trough filled from the
// left by the value's share of the range; display only), and a rating (one
// star per unit of the maximum, filled up to the value) that the user sets
// by clicking a star or, when focused, with Left/Right and the digit keys.

#include <QColor>
#include <QWidget>

#include "CustomLevelIndicatorDelegate.h"

class CustomLevelIndicator : public QWidget {
  Q_OBJECT

 public:
  static const QString kIntValueDidChangeNotification;  // "IntValueDidChangeNotification"
  static QColor troughColor() { return QColor(45, 41, 42); }
  static QColor levelColor() { return QColor(9, 141, 255); }

  enum LevelIndicatorStyle { kContinuousCapacity = 0, kRating = 1 };

  explicit CustomLevelIndicator(QWidget* parent = nullptr);
  ~CustomLevelIndicator() override;

  CustomLevelIndicatorDelegate* delegate() const { return delegate_; }
  void setDelegate(CustomLevelIndicatorDelegate* delegate) { delegate_ = delegate; }

  // The range (the value is kept inside it); 0..100 to begin with.
  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  void setMinValue(double value);
  void setMaxValue(double value);

  int intValue() const;
  double doubleValue() const { return value_; }
  // Sets the value; when it differs from the previous one, the delegate
  // learns of it.
  void setIntValue(int value);

  LevelIndicatorStyle levelIndicatorStyle() const { return style_; }
  void setLevelIndicatorStyle(LevelIndicatorStyle style);

  // Rating style: the number of stars (the maximum, at most 10) and the
  // square cell of star `index` (0-based) in the current size.
  int starCount() const;
  QRectF starRect(int index) const;

  // The filled part in a bar of `size`.
  QRectF levelRect(const QSizeF& size) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double clamped(double value) const;
  void paintStars(QPainter& painter);
  // The value a click at `pos` asks for, or -1 when it is on no star.
  int ratingAt(const QPointF& pos) const;

  CustomLevelIndicatorDelegate* delegate_ = nullptr;
  double minValue_ = 0.0;
  double maxValue_ = 100.0;
  double value_ = 0.0;
  LevelIndicatorStyle style_ = kContinuousCapacity;
};
