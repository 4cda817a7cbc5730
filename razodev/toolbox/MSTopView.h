#pragma once
// The flat bar over the media-server browser: its bounds filled with one
// colour.

#include <QColor>
#include <QWidget>

class MSTopView : public QWidget {
  Q_OBJECT

 public:
  explicit MSTopView(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = QColor(236, 236, 236);
};
