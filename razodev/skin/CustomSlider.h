#pragma once
// A horizontal slider with the standard behaviour (value, range, tracking,
// keys, actions) drawn by a CustomSliderCell: a thin blue track and a small
// white round knob. A press puts the knob's centre under the pointer and a
// drag moves it, by the cell's knob geometry.

#include <QSlider>

#include "CustomSliderCell.h"

class CustomSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CustomSlider(QWidget* parent = nullptr);
  ~CustomSlider() override;

  CustomSliderCell* cell() { return &cell_; }
  // Copies the slider's state into the cell.
  void syncCell();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int valueAt(const QPointF& point) const;

  CustomSliderCell cell_;
};
