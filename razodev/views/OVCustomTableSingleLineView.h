#pragma once
// The custom table with a light band under every odd, unselected row that
// shows a value.

#include "OVCustomTableView.h"

class OVCustomTableSingleLineView : public OVCustomTableView {
  Q_OBJECT

 public:
  explicit OVCustomTableSingleLineView(QWidget* parent = nullptr);

  static QColor bandColor() { return QColor::fromRgbF(236 / 255.0, 237 / 255.0, 239 / 255.0, 0.6); }

 protected:
  void willDrawRow(QPainter& painter, int row, const QRect& rowRect) override;
};
