#pragma once
// The custom table with a light line along the bottom of every row.

#include "OVCustomTableView.h"

class OVCustomTableItemBottomLineView : public OVCustomTableView {
  Q_OBJECT

 public:
  explicit OVCustomTableItemBottomLineView(QWidget* parent = nullptr);

  static QColor lineColor() { return QColor(221, 225, 228); }
  // The line of a row: 1 point high on the row's last pixel row.
  static QRectF lineRect(const QRectF& rowRect);

 protected:
  void didDrawRow(QPainter& painter, int row, const QRect& rowRect) override;
};
