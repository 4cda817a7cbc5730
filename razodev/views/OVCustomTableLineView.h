#pragma once
// The custom table with a dark line along the bottom of every odd row that
// shows a value, while drawLine() is on.

#include "OVCustomTableView.h"

class OVCustomTableLineView : public OVCustomTableView {
  Q_OBJECT

 public:
  explicit OVCustomTableLineView(QWidget* parent = nullptr);

  bool drawLine() const { return drawLine_; }
  void setDrawLine(bool draw);

  static QColor lineColor() { return QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3); }
  // The line of a row: 1 point high on the row's last pixel row.
  static QRectF lineRect(const QRectF& rowRect);

 protected:
  void didDrawRow(QPainter& painter, int row, const QRect& rowRect) override;

 private:
  bool drawLine_ = false;
};
