#pragma once
// The plain holder of an edit menu's rows when they are laid out as a list:
// a transparent view whose coordinates run top-down (rows from its top).

#include <QWidget>

class BoxView : public QWidget {
  Q_OBJECT

 public:
  explicit BoxView(QWidget* parent = nullptr);

  // y grows downwards in this view.
  bool isFlipped() const { return true; }
};
