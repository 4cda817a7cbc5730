#pragma once
// A flat dark bar that fills white from the left with the progress. A full
// bar is never shown: 1.0 and more are kept as 0.99.

#include <QWidget>

class ThinProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit ThinProgressView(QWidget* parent = nullptr);

  float progress() const { return progress_; }
  void setProgress(float progress);

  static QColor trackColor() { return QColor::fromRgbF(0.22, 0.204, 0.208); }
  // The white part for a bar of `bounds`; empty when the progress is 0 or less.
  static QRectF fillRect(const QRectF& bounds, float progress);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float progress_ = 0;
};
