#pragma once
// The background of the camcorder browser sheet: its bounds filled in a
// light grey with corners of radius 5.

#include <QWidget>

class MTVIdeoBrowserWindowContentView : public QWidget {
 public:
  explicit MTVIdeoBrowserWindowContentView(QWidget* parent = nullptr);
  static QColor fillColor() { return QColor(213, 213, 213); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
