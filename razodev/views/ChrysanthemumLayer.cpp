#include "ChrysanthemumLayer.h"

#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

ChrysanthemumLayer* ChrysanthemumLayer::layer(QWidget* parent) { return new ChrysanthemumLayer(parent); }

ChrysanthemumLayer::ChrysanthemumLayer(QWidget* parent) : QWidget(parent) {
  // Only the spokes paint; what lies beneath shows between them, and the
  // spinner never takes a click from the view it stands on.
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

ChrysanthemumLayer::~ChrysanthemumLayer() = default;

void ChrysanthemumLayer::setCycle(double cycle) {
  if (!std::isfinite(cycle)) cycle = 0;
  cycle = std::clamp(cycle, 0.0, 1.0);
  if (cycle == cycle_) return;
  cycle_ = cycle;
  if (needsDisplayForKey(cycleKey())) update();
}

ChrysanthemumLayer::Geometry ChrysanthemumLayer::spokeGeometry(const QRectF& bounds, double cycle) {
  Geometry g;
  if (!std::isfinite(cycle)) cycle = 0;
  cycle = std::clamp(cycle, 0.0, 1.0);
  g.step = int(std::lround(cycle / (1.0 / kSpokes)));
  g.size = std::max<qreal>(0, std::min(bounds.width(), bounds.height()));
  g.centre = bounds.center();
  g.lineWidth = 0.08 * g.size;
  const bool large = g.size >= 32;
  g.innerRadius = (large ? 0.23 : 0.27) * g.size;
  g.outerRadius = (large ? 0.38 : 0.48) * g.size;
  g.firstAngle = -(30.0 * g.step + 270.0);
  for (int i = 0; i < kSpokes; ++i) {
    const qreal radians = (g.firstAngle + 30.0 * i) * M_PI / 180.0;
    // Counter-clockwise on paper: y grows downwards on screen.
    const QPointF direction(std::cos(radians), -std::sin(radians));
    g.spokes[size_t(i)].inner = g.centre + direction * g.innerRadius;
    g.spokes[size_t(i)].outer = g.centre + direction * g.outerRadius;
    g.spokes[size_t(i)].opacity = 1.0 - 0.2 * std::sqrt(qreal(i));
  }
  return g;
}

void ChrysanthemumLayer::drawInContext(QPainter& painter, const QRectF& bounds, double cycle) {
  const Geometry g = spokeGeometry(bounds, cycle);
  if (!(g.size > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(Qt::white, g.lineWidth, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  const qreal base = painter.opacity();
  for (const Spoke& spoke : g.spokes) {
    painter.setOpacity(base * spoke.opacity);
    painter.drawLine(spoke.inner, spoke.outer);
  }
  painter.restore();
}

QPropertyAnimation* ChrysanthemumLayer::addCycleAnimation(int milliseconds) {
  if (animation_) return animation_;
  animation_ = new QPropertyAnimation(this, "cycle", this);
  animation_->setObjectName(cycleKey());
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(std::max(1, milliseconds));
  animation_->setLoopCount(-1);
  animation_->start();
  return animation_;
}

void ChrysanthemumLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawInContext(painter, QRectF(rect()), cycle_);
}
