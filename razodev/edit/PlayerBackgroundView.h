#pragma once
// The preview surface of the editing windows' player: paints the background
// under the picture (the engine's picture view is placed inside it), takes
// the arrow/space/escape keys and mouse clicks for its delegate and holds
// the full-screen state. A double click toggles full screen when
// needFullScreenMode() is set.

#include <QColor>
#include <QWidget>

#include "PlayerBackgroundViewDelegate.h"

class PlayerBackgroundView : public QWidget {
  Q_OBJECT

 public:
  explicit PlayerBackgroundView(QWidget* parent = nullptr);
  ~PlayerBackgroundView() override;

  PlayerBackgroundViewDelegate* delegate() const { return delegate_; }
  void setDelegate(PlayerBackgroundViewDelegate* delegate) { delegate_ = delegate; }  // not owned

  bool needFullScreenMode() const { return needFullScreenMode_; }
  void setNeedFullScreenMode(bool need) { needFullScreenMode_ = need; }
  bool isFullScreenMode() const { return bInFullScreenMode_; }

  // The fill under the picture; black at start. An invalid colour fills
  // with grey 50/255.
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  // Enters full screen (always true); leaves it when in full screen.
  bool playerEnterFullScreenMode();
  void playerExitFullScreenMode();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PlayerBackgroundViewDelegate* delegate_ = nullptr;
  bool needFullScreenMode_ = false;
  bool bInFullScreenMode_ = false;
  QColor color_ = Qt::black;
};
