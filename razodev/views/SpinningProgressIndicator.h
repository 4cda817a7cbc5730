#pragma once
// A small busy indicator: twelve spokes round the centre, the leading one
// darkest, turning once a second while it animates. The spokes take the
// palette's window-text colour, so changeToLightColor() makes them white.

#include <QTimer>
#include <QWidget>

class SpinningProgressIndicator : public QWidget {
  Q_OBJECT

 public:
  enum ControlSize { RegularControlSize = 0, SmallControlSize = 1, MiniControlSize = 2 };
  static constexpr int kSpokes = 12;
  static constexpr int kTurnMilliseconds = 1000;

  explicit SpinningProgressIndicator(QWidget* parent = nullptr);

  ControlSize controlSize() const { return controlSize_; }
  void setControlSize(ControlSize size) { controlSize_ = size; }
  // Whether the indicator stays visible while it is stopped (default no).
  bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
  void setDisplayedWhenStopped(bool displayed);

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return timer_.isActive(); }
  // The spoke drawn darkest (0 points up, then clockwise).
  int leadingSpoke() const { return step_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int step_ = 0;
  ControlSize controlSize_ = RegularControlSize;
  bool displayedWhenStopped_ = false;
};
