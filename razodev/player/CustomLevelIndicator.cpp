#include "CustomLevelIndicator.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

const QString CustomLevelIndicator::kIntValueDidChangeNotification = QStringLiteral("IntValueDidChangeNotification");

CustomLevelIndicator::CustomLevelIndicator(QWidget* parent) : QWidget(parent) {}

CustomLevelIndicator::~CustomLevelIndicator() = default;

double CustomLevelIndicator::clamped(double value) const {
  if (!std::isfinite(value)) value = minValue_;
  return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

void CustomLevelIndicator::setMinValue(double value) {
  minValue_ = std::isfinite(value) ? value : 0.0;
  value_ = clamped(value_);
  update();
}

void CustomLevelIndicator::setMaxValue(double value) {
  maxValue_ = std::isfinite(value) ? value : 0.0;
  value_ = clamped(value_);
  update();
}

int CustomLevelIndicator::intValue() const { return int(std::lround(value_)); }

void CustomLevelIndicator::setIntValue(int value) {
  const int previous = intValue();
  value_ = clamped(value);
  update();
  if (intValue() == previous || !delegate_) return;
  platform::Notification note;
  note.name = kIntValueDidChangeNotification;
  note.object = QVariant::fromValue<QObject*>(this);
  delegate_->levelIndicatorIntValueDidChange(note);
}

QRectF CustomLevelIndicator::levelRect(const QSizeF& size) const {
  const double range = maxValue_ - minValue_;
  const double share = range > 0 ? std::clamp((value_ - minValue_) / range, 0.0, 1.0) : 0.0;
  return QRectF(0, 0, size.width() * share, size.height());
}

QSize CustomLevelIndicator::sizeHint() const { return QSize(96, 8); }

void CustomLevelIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF bounds(rect());
  const qreal radius = std::min(bounds.height(), bounds.width()) / 2;
  QPainterPath trough;
  trough.addRoundedRect(bounds, radius, radius);
  painter.fillPath(trough, troughColor());
  const QRectF level = levelRect(bounds.size());
  if (level.width() > 0) {
    painter.setClipPath(trough);
    painter.fillRect(level, isEnabled() ? levelColor() : levelColor().lighter(150));
  }
}
