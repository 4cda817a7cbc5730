/*
 * Plays a list of images with a timer that moves frame_ on and repaints the widget.
 * startAnimationWithDuration() sets the frame, the repeat count and the timer interval; advance()
 * then runs once per tick until the repeats are used up. hasAnimation_ outlives the timer: while
 * it is set, paintEvent() draws the current frame, and only stopAnimation() clears it.
 */
#include "MGAnimationView.h"

#include <QPainter>
#include <QTimer>

#include "UIManager.h"

MGAnimationView::MGAnimationView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  images_.reserve(21);
  for (int i = 1; i <= 6; ++i) {
    const QImage image =
        UIManager::sliceNamedInMain(QStringLiteral("DownloadAnimcation-%1").arg(i));
    // A slice that comes back null is left out, so the list can hold fewer than six frames.
    if (!image.isNull()) images_ << image;
  }
  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &MGAnimationView::advance);
}

MGAnimationView::~MGAnimationView() { timer_->stop(); }

void MGAnimationView::setFillMargins(const QRectF& margins) {
  if (margins == fillMargins_) return;
  fillMargins_ = margins;
  if (window() && isVisible()) update();
}

void MGAnimationView::setAnimationImages(const QList<QImage>& images) {
  images_ = images;
  frame_ = 0;
  update();
}

void MGAnimationView::startAnimationWithDuration(double seconds, int repeatCount) {
  if (hasAnimation_ && !timer_->isActive()) return;  // a finished run waits for stopAnimation()
  const bool restarting = timer_->isActive();
  timer_->stop();
  if (restarting && delegate_) delegate_->animationDidStop(this, false);
  hasAnimation_ = true;
  frame_ = 0;
  repeatsLeft_ = std::max(1, repeatCount);
  const int frames = std::max<int>(1, int(images_.size()));
  // The duration covers one pass over all frames: 0.5 s with six frames gives a tick of 83 ms. The
  // lower bound of 1 ms keeps a tiny duration from becoming a zero interval.
  timer_->start(std::max(1, int(seconds * 1000.0 / frames)));
  update();
  if (delegate_) delegate_->animationDidStart(this);
}

bool MGAnimationView::isAnimating() const { return timer_->isActive(); }

void MGAnimationView::stopAnimation() {
  const bool running = timer_->isActive();
  timer_->stop();
  hasAnimation_ = false;
  frame_ = 0;
  update();
  if (running && delegate_) delegate_->animationDidStop(this, false);
}

void MGAnimationView::advance() {
  const int frames = std::max<int>(1, int(images_.size()));
  // With six frames and repeatsLeft_ at 2, the tick after frame 5 leaves 1 and goes back to frame
  // 0; the next time it reaches 0 and the run ends. INT_MAX is not counted down, which makes it
  // endless.
  if (frame_ + 1 < frames) {
    ++frame_;
  } else if (repeatsLeft_ == INT_MAX || --repeatsLeft_ > 0) {
    frame_ = 0;
  } else {
    timer_->stop();  // stays on the last frame
    if (delegate_) delegate_->animationDidStop(this, true);
  }
  update();
}

QSize MGAnimationView::sizeHint() const {
  if (images_.isEmpty()) return {16, 16};
  return images_.front().size() / std::max<qreal>(1.0, images_.front().devicePixelRatio());
}

void MGAnimationView::paintEvent(QPaintEvent* event) {
  (void)event;
  if (!hasAnimation_ || images_.isEmpty()) return;
  const QImage& image = images_.at(std::clamp(frame_, 0, int(images_.size()) - 1));
  const QRectF area = QRectF(rect()).adjusted(fillMargins_.x(), fillMargins_.y(),
                                              -fillMargins_.width(), -fillMargins_.height());
  if (area.isEmpty()) return;
  QSizeF size = QSizeF(image.size()) / std::max<qreal>(1.0, image.devicePixelRatio());
  // The frame fills the area as far as its proportions allow: a 40x20 image in a 28x28 area
  // becomes 28x14 and starts 7 pixels down.
  size.scale(area.size(), Qt::KeepAspectRatio);
  const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
}
