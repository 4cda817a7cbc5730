/*
 * Draws an image scaled to fit and turned about the widget's centre. newTurn() builds an endless
 * animation whose values go through setRotation(), which asks for a repaint; the caller has to
 * start the animation.
 */
#include "RotatingImageLayer.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "IM_Logger.h"

RotatingImageLayer::RotatingImageLayer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RotatingImageLayer::setImage(const QImage& image) {
  image_ = image;
  update();
}

void RotatingImageLayer::setRotation(qreal radians) {
  rotation_ = radians;
  update();
}

QVariantAnimation* RotatingImageLayer::newTurn(QObject* owner, qreal from, qreal to,
                                               int milliseconds, const QEasingCurve& curve,
                                               std::function<void()> stopped) {
  auto* turn = new QVariantAnimation(owner);
  turn->setObjectName(rotationKey());
  turn->setStartValue(from);
  turn->setEndValue(to);
  turn->setDuration(milliseconds);
  turn->setEasingCurve(curve);
  // Loops until it is stopped, so the stopped callback runs on stop() and not at the end of a
  // turn.
  turn->setLoopCount(-1);
  connect(turn, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setRotation(value.toDouble()); });
  // With the owner as context, the callback is dropped once the owner is destroyed.
  connect(turn, &QAbstractAnimation::stateChanged, owner,
          [stopped = std::move(stopped)](QAbstractAnimation::State now, QAbstractAnimation::State) {
            if (now == QAbstractAnimation::Running) IM_Logger::share().info("animationDidStart");
            if (now != QAbstractAnimation::Stopped) return;
            IM_Logger::share().info("animationDidStop");
            if (stopped) stopped();
          });
  return turn;
}

QRectF RotatingImageLayer::imageRect(const QRectF& bounds, const QSizeF& imageSize) {
  if (imageSize.isEmpty() || bounds.isEmpty()) return QRectF();
  // The 1.0 keeps small images from being enlarged. An image of 100 by 50 in 40 by 40 gets the
  // factor 0.4 and becomes 40 by 20.
  const qreal factor =
      std::min({1.0, bounds.width() / imageSize.width(), bounds.height() / imageSize.height()});
  const QSizeF size = imageSize * factor;
  return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void RotatingImageLayer::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  const QRectF target = imageRect(QRectF(rect()), image_.deviceIndependentSize());
  if (target.isEmpty()) return;
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const QPointF centre = QRectF(rect()).center();
  // The origin moves to the centre and back, so the turn is about the centre, not the top left
  // corner.
  p.translate(centre);
  // Counter-clockwise on screen is a negative turn of the painter.
  p.rotate(-rotation_ * 180.0 / M_PI);
  p.translate(-centre);
  p.drawImage(target, image_);
}
