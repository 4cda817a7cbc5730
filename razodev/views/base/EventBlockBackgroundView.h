#pragma once

#include "BackgroundView.h"

// A background that swallows the mouse: presses, releases, moves, drags,
// entering and leaving go no further (not to the parent nor the window).
class EventBlockBackgroundView : public BackgroundView {
 public:
  explicit EventBlockBackgroundView(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
