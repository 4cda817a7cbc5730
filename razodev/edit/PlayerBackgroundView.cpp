/*
 * Fills the area behind the player and turns keys, mouse events and full-screen changes into
 * delegate calls. The view itself keeps just the full-screen flag and mouse tracking; the delegate
 * does the work of entering and leaving. Without a delegate the flag still changes and keys go to
 * the parent.
 */
#include "PlayerBackgroundView.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "IM_Logger.h"

PlayerBackgroundView::PlayerBackgroundView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  IM_Logger::share().info("PlayerBackgroundView init");
}

PlayerBackgroundView::~PlayerBackgroundView() {
  // Does nothing unless still in full screen; otherwise the delegate is called during destruction.
  playerExitFullScreenMode();
  IM_Logger::share().info("PlayerBackgroundView dealloc");
}

void PlayerBackgroundView::setColor(const QColor& color) {
  color_ = color;
  update();
}

bool PlayerBackgroundView::playerEnterFullScreenMode() {
  IM_Logger::share().info("%s Enter", __func__);
  if (delegate_) delegate_->backgroundViewEnterFullScreenMode();
  // Set between the two calls, so playerFullScreenChange() already sees the new mode.
  bInFullScreenMode_ = true;
  if (delegate_) delegate_->playerFullScreenChange();
  // Mouse moves (without a button) show the floating bar.
  setMouseTracking(true);
  return true;
}

void PlayerBackgroundView::playerExitFullScreenMode() {
  if (!bInFullScreenMode_) return;
  IM_Logger::share().info("%s Enter", __func__);
  // The answer is kept until the mode has changed, so playback resumes last, and only if the
  // delegate reported pausing it.
  const bool paused = delegate_ && delegate_->backgroundViewWillExitFullScreenToPausePlayer();
  if (delegate_) delegate_->backgroundViewExitFullScreenMode();
  bInFullScreenMode_ = false;
  if (delegate_) delegate_->playerFullScreenChange();
  if (paused && delegate_) delegate_->backgroundViewToResumePlayerAfterExitFullScreenMode();
  setMouseTracking(false);
}

void PlayerBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_.isValid() ? color_ : QColor(50, 50, 50));
}

void PlayerBackgroundView::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  if (delegate_) {
    switch (event->key()) {
      case Qt::Key_Left:
        handled = delegate_->back(this);
        break;
      case Qt::Key_Right:
        handled = delegate_->next(this);
        break;
      case Qt::Key_Space:
        handled = delegate_->play(this);
        break;
      case Qt::Key_Escape:
        handled = delegate_->exitscreen(this);
        break;
      default:
        break;
    }
  }
  if (handled) return;
  // Not ours: on up the widget chain.
  QWidget::keyPressEvent(event);
}

void PlayerBackgroundView::mousePressEvent(QMouseEvent* event) {
  // Takes the focus so that the playback keys arrive here.
  setFocus(Qt::MouseFocusReason);
  if (delegate_ && delegate_->backgroundViewMouseDownClick(event)) return;
  QWidget::mousePressEvent(event);
}

void PlayerBackgroundView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers this event in place of the second press, so the delegate gets it as a press too;
  // its answer does not stop the full-screen switch.
  if (delegate_) delegate_->backgroundViewMouseDownClick(event);
  if (!needFullScreenMode_) return;
  if (bInFullScreenMode_)
    playerExitFullScreenMode();
  else
    playerEnterFullScreenMode();
}

void PlayerBackgroundView::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  // A held button means a drag in either mode; plain moves arrive through the tracking switched on
  // in full screen.
  if (event->buttons() != Qt::NoButton) {
    if (delegate_) delegate_->backgroundViewMouseDragged(event);
  } else if (bInFullScreenMode_ && delegate_) {
    delegate_->showFullScreenControllerView();
  }
}

void PlayerBackgroundView::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (delegate_) delegate_->backgroundViewMouseUp(event);
}
