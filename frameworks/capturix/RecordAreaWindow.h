#pragma once
// The translucent full-screen window in which the user picks what to record:
// drag a rectangle and release to record it; Enter or a double click records
// the whole screen; Esc cancels.

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

class RecordAreaWindow : public QWidget {
 public:
  // chosen gets the area in screen pixels (an empty rectangle: the whole
  // screen); cancelled is called on Esc or when the window is closed.
  RecordAreaWindow(std::function<void(const QRect&)> chosen, std::function<void()> cancelled);

  void showOnScreen();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(const QRect& area);
  QRect selection() const;

  std::function<void(const QRect&)> chosen_;
  std::function<void()> cancelled_;
  // The screen as it was when the window opened: painted under the shade,
  // so the choice looks right without a compositor as well.
  QPixmap background_;
  QPoint anchor_, current_;
  bool dragging_ = false;
  bool done_ = false;
};
