/*
 * Paints the preview's backdrop and keeps the overlay widgets placed, stacked and shown. The
 * controller hands in the bar and the close button, then addControlView() adopts, places and
 * raises them; showing the view runs it again. Pointer movement brings them up while the playing
 * flag is set, and leaving hides them. The spinner is made and dropped on demand.
 */
#include "MTPlayerView.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ChrysanthemumLayer.h"
#include "IM_Logger.h"
#include "ImageBackgroundView.h"

MTPlayerView::MTPlayerView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAutoFillBackground(false);
}

MTPlayerView::~MTPlayerView() = default;

void MTPlayerView::setBkgImg(const QImage& image) {
  imgBackground_ = image;
  update();
}

void MTPlayerView::setBPlaying_(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  IM_Logger::share().debug("bPlaying_changed");
  // The equality test above means the controls are hidden on the change from playing to not
  // playing, not on each repeated call.
  if (!playing) setControlsVisible(false);
  update();
}

void MTPlayerView::placeControls() {
  if (viewPlayCtl_) {
    const QSize bar = viewPlayCtl_->size();
    // In an 800 x 520 view a 420 x 72 bar lands at x 190, y 432.
    viewPlayCtl_->move((width() - bar.width()) / 2, height() - 16 - bar.height());
  }
  if (closeButton_) closeButton_->setGeometry(10, 10, 30, 30);
  if (chrysanthemum_)
    chrysanthemum_->setGeometry((width() - kSpinnerSize) / 2, (height() - kSpinnerSize) / 2,
                                kSpinnerSize, kSpinnerSize);
}

void MTPlayerView::addControlView() {
  // setParent() hides the widget it moves, which is why show() has to follow below.
  if (viewPlayCtl_ && viewPlayCtl_->parentWidget() != this) viewPlayCtl_->setParent(this);
  if (closeButton_ && closeButton_->parentWidget() != this) closeButton_->setParent(this);
  placeControls();
  // In front of the picture.
  if (viewPlayCtl_) {
    viewPlayCtl_->raise();
    viewPlayCtl_->show();
  }
  if (closeButton_) {
    closeButton_->raise();
    closeButton_->show();
  }
  if (chrysanthemum_) chrysanthemum_->raise();
}

void MTPlayerView::cycleAnimation() {
  if (chrysanthemum_) chrysanthemum_->addCycleAnimation(ChrysanthemumLayer::kCycleMilliseconds);
}

void MTPlayerView::setLoadingHidden(bool hidden) {
  if (hidden) {
    // Deletion waits for the event loop, but the pointer is cleared at once, so isLoadingHidden()
    // is true immediately and a later show makes a new spinner.
    if (chrysanthemum_) chrysanthemum_->deleteLater();
    chrysanthemum_ = nullptr;
    return;
  }
  if (!chrysanthemum_) {
    chrysanthemum_ = ChrysanthemumLayer::layer(this);
    cycleAnimation();
  }
  placeControls();
  chrysanthemum_->raise();
  chrysanthemum_->show();
}

void MTPlayerView::setControlsVisible(bool visible) {
  if (viewPlayCtl_) viewPlayCtl_->setVisible(visible);
  if (closeButton_) closeButton_->setVisible(visible);
}

// isVisibleTo() asks about the controls' own state, so the answer holds even while this view
// itself is not on screen.
bool MTPlayerView::controlsVisible() const {
  return (viewPlayCtl_ && viewPlayCtl_->isVisibleTo(this)) ||
         (closeButton_ && closeButton_->isVisibleTo(this));
}

void MTPlayerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  addControlView();
}

void MTPlayerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

void MTPlayerView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (playing_) setControlsVisible(true);
}

void MTPlayerView::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (playing_) setControlsVisible(true);
}

void MTPlayerView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setControlsVisible(false);
}

void MTPlayerView::mousePressEvent(QMouseEvent* event) {
  IM_Logger::share().debug("mouse Down：TimeStamp:%f", double(event->timestamp()) / 1000.0);
  QWidget::mousePressEvent(event);
}

void MTPlayerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!playing_ && !imgBackground_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(rect()), imgBackground_);
  }
}
