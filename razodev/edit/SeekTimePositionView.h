#pragma once
// The play-position line across the trim timeline's canvas.

#include <QWidget>

class SeekTimePositionView : public QWidget {
  Q_OBJECT
 public:
  explicit SeekTimePositionView(const QRect& frame, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
