#pragma once
// A level indicator (a continuous capacity bar: a rounded trough filled from
// the left by the value's share of the range) that tells its delegate when
// its value changes. Setting the value it already has tells nobody.

#include <QColor>
#include <QWidget>

#include "CustomLevelIndicatorDelegate.h"

class CustomLevelIndicator : public QWidget {
  Q_OBJECT

 public:
  static const QString kIntValueDidChangeNotification;  // "IntValueDidChangeNotification"
  static QColor troughColor() { return QColor(45, 41, 42); }
  static QColor levelColor() { return QColor(9, 141, 255); }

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

  // The filled part in a bar of `size`.
  QRectF levelRect(const QSizeF& size) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double clamped(double value) const;

  CustomLevelIndicatorDelegate* delegate_ = nullptr;
  double minValue_ = 0.0;
  double maxValue_ = 100.0;
  double value_ = 0.0;
};
