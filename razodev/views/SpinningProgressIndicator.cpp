#include "SpinningProgressIndicator.h"

#include <QPainter>
#include <algorithm>

SpinningProgressIndicator::SpinningProgressIndicator(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(kTurnMilliseconds / kSpokes);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kSpokes;
    update();
  });
  setVisible(displayedWhenStopped_);
}

void SpinningProgressIndicator::setDisplayedWhenStopped(bool displayed) {
  displayedWhenStopped_ = displayed;
  if (!isAnimating()) setVisible(displayed);
}

void SpinningProgressIndicator::startAnimation() {
  if (!timer_.isActive()) timer_.start();
  show();
  update();
}

void SpinningProgressIndicator::stopAnimation() {
  timer_.stop();
  if (!displayedWhenStopped_) hide();
  update();
}

QSize SpinningProgressIndicator::sizeHint() const {
  return controlSize_ == RegularControlSize ? QSize(32, 32) : QSize(16, 16);
}

void SpinningProgressIndicator::paintEvent(QPaintEvent*) {
  const qreal side = std::min(width(), height());
  if (side <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  const qreal outer = side / 2 * 0.92, inner = side / 2 * 0.45;
  QColor color = palette().color(QPalette::WindowText);
  for (int i = 0; i < kSpokes; ++i) {
    // The leading spoke is solid; the ones behind it fade out.
    const int behind = (step_ - i + kSpokes) % kSpokes;
    color.setAlphaF(std::max(0.15, 1.0 - behind / qreal(kSpokes)));
    p.setPen(QPen(color, std::max<qreal>(1.5, side * 0.08), Qt::SolidLine, Qt::RoundCap));
    p.save();
    p.rotate(i * 360.0 / kSpokes);
    p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
    p.restore();
  }
}
