#pragma once
// A slider (horizontal by default) with the standard behaviour (value, range, tracking,
// actions) drawn by an OVCustomSliderCell: the knob shows the pressed image
// while the user tracks it.

#include "OVCustomSliderCell.h"

#include <QSlider>

class OVCustomSlider : public QSlider {
  Q_OBJECT

 public:
  explicit OVCustomSlider(QWidget* parent = nullptr);
  ~OVCustomSlider() override;

  OVCustomSliderCell* cell() { return &cell_; }
  // Tick marks drawn by the cell (0: none).
  void setNumberOfTickMarks(int count);
  int numberOfTickMarks() const { return cell_.numberOfTickMarks(); }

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

  OVCustomSliderCell cell_;
};
