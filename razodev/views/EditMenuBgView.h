#pragma once
// The white panel behind an edit menu's rows, with corners rounded by 4
// points.

#include <QWidget>

class EditMenuBgView : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kCornerRadius = 4;

  explicit EditMenuBgView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
