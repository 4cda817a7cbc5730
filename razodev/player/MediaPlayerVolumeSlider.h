#pragma once
// The player's volume slider: a horizontal slider (0..100 unless set
// otherwise) drawn by a MediaPlayerVolumeSliderCell. A press puts the
// knob's centre under the pointer and a drag moves it; the knob shows its
// pressed slice while the button is down.

#include <QSlider>

#include "MediaPlayerVolumeSliderCell.h"

class MediaPlayerVolumeSlider : public QSlider {
  Q_OBJECT

 public:
  explicit MediaPlayerVolumeSlider(QWidget* parent = nullptr);
  ~MediaPlayerVolumeSlider() override;

  MediaPlayerVolumeSliderCell* cell() { return &cell_; }
  // Copies the slider's state into the cell.
  void syncCell();
  // The value whose knob centre lies under `point`.
  int valueAt(const QPointF& point) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MediaPlayerVolumeSliderCell cell_;
};
