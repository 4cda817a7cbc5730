#pragma once
// The root view of a popover's content. When it comes into a window, it
// puts a light grey (221) background view behind everything else in that
// window, over the window's whole area and following its size, so that the
// whole popover, its arrow included, is light. The background is added once
// per window (coming back into the same window adds nothing).

#include <QPointer>
#include <QWidget>

#include "BackgroundView.h"

class PopoverRootView : public QWidget {
  Q_OBJECT

 public:
  static QColor backgroundColor() { return QColor(221, 221, 221); }

  explicit PopoverRootView(QWidget* parent = nullptr);
  ~PopoverRootView() override;

  // The background view added to the current window, or nullptr.
  BackgroundView* windowBackground() const { return background_.data(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void viewDidMoveToWindow();

  QPointer<QWidget> window_;
  QPointer<BackgroundView> background_;
};
