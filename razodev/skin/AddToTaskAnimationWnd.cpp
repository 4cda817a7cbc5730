/*
 * Flies pictures across an overlay widget. animateImage() builds a Flight record and a group of
 * three parallel animations whose value signals write into that record and request a repaint;
 * paintEvent() draws whatever the records in flights_ currently hold. When a group finishes,
 * animationDidStop() tells the delegate, drops the record and hides the overlay once no flight is
 * left. A record has to stay in flights_ while its animations run, because their handlers hold a
 * plain pointer to it.
 */
#include "AddToTaskAnimationWnd.h"

#include <QEasingCurve>

#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QScreen>
#include <QVariantAnimation>

// Live state of one flight: start and end stay fixed in overlay coordinates, while centre, size
// and opacity are each overwritten by their own animation. The group pointer doubles as the key by
// which animationDidStop() finds the record.
struct AddToTaskAnimationWnd::Flight {
  QImage image;
  QPointF start;
  QPointF end;
  QPointF centre;
  qreal size = kStartSize;
  qreal opacity = 1.0;
  QParallelAnimationGroup* group = nullptr;
};

namespace {

QEasingCurve easeInEaseOutCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // A Bezier timing curve has to end at (1, 1). The control points mirror each other, so half the
  // time gives exactly half the motion.
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

}  // namespace

AddToTaskAnimationWnd::AddToTaskAnimationWnd(QWidget* host) : QWidget(host), host_(host) {
  // The overlay covers the whole host, so without this it would swallow clicks meant for the
  // widgets below it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  if (host_) {
    host_->installEventFilter(this);
  } else {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint |
                   Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  followHost();
  hide();
}

AddToTaskAnimationWnd::~AddToTaskAnimationWnd() {
  for (const auto& flight : flights_) {
    if (flight->group) {
      // Disconnected before stopping, so that no finished signal can reach animationDidStop() and
      // remove entries from the list being walked here.
      flight->group->disconnect(this);
      flight->group->stop();
    }
  }
  flights_.clear();
}

void AddToTaskAnimationWnd::followHost() {
  if (host_) {
    // The overlay is a child of the host, so it moves along with it; only a change of size has to
    // be followed.
    setGeometry(host_->rect());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(screen->geometry());
  }
}

bool AddToTaskAnimationWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) followHost();
  return QWidget::eventFilter(watched, event);
}

QPointF AddToTaskAnimationWnd::centreOf(const QRectF& rect) {
  const double x = double(rect.x()) + double(rect.width()) - double(rect.width()) * 0.5;
  const double y = double(rect.y()) + double(rect.height()) - double(rect.height()) * 0.5;
  return QPointF(float(x), float(y));
}

QPointF AddToTaskAnimationWnd::pathPoint(const QPointF& start, const QPointF& end, qreal u) {
  const QPointF c1(end.x(), start.y());
  const QPointF c2 = end;
  const qreal v = 1 - u;
  // Cubic Bezier with its second control point on the end. From (0, 0) to (100, 200), u = 0.5
  // gives (87.5, 100): most of the sideways way is done at half the height.
  return v * v * v * start + 3 * v * v * u * c1 + 3 * v * u * u * c2 + u * u * u * end;
}

qreal AddToTaskAnimationWnd::easeInEaseOut(qreal t) {
  static const QEasingCurve curve = easeInEaseOutCurve();
  return curve.valueForProgress(std::clamp<qreal>(t, 0, 1));
}

AddToTaskAnimationWnd::FlightFrame AddToTaskAnimationWnd::frameAt(const QPointF& start, const QPointF& end, qreal t) {
  t = std::clamp<qreal>(t, 0, 1);
  FlightFrame frame;
  // Only the position is eased; size and opacity use the raw t, matching the animations in
  // animateImage(). At t = 0.5 the size is 40 - 14 * 0.5 = 33 and the opacity 1 - 0.8 * 0.5 = 0.6.
  frame.centre = pathPoint(start, end, easeInEaseOut(t));
  frame.size = kStartSize + (kEndSize - kStartSize) * t;
  frame.opacity = 1.0 + (kEndOpacity - 1.0) * t;
  return frame;
}

QImage AddToTaskAnimationWnd::defaultDotImage() {
  QImage image(int(kStartSize * 2), int(kStartSize * 2), QImage::Format_ARGB32_Premultiplied);
  // Set before the painter is opened, so that the 80 x 80 pixels are painted as 40 x 40 units; a
  // corner radius of 20 then turns the square into a circle.
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 113, 0));
  painter.drawRoundedRect(QRectF(0, 0, kStartSize, kStartSize), 20, 20);
  return image;
}

void AddToTaskAnimationWnd::animateImage(const QImage& image, const QRectF& from, const QRectF& to) {
  // The geometry must be current before mapToGlobal() is used below, or the flight would be
  // shifted.
  followHost();
  auto flight = std::make_shared<Flight>();
  flight->image = image.isNull() ? defaultDotImage() : image;
  // Screen rectangles into the overlay's coordinates.
  const QPointF offset = mapToGlobal(QPointF(0, 0));
  // With the overlay's corner at (100, 50) on screen, a rectangle (130, 90, 40, 20) becomes (30,
  // 40, 40, 20), with its centre at (50, 50).
  flight->start = centreOf(from.translated(-offset));
  flight->end = centreOf(to.translated(-offset));
  flight->centre = flight->start;

  auto* group = new QParallelAnimationGroup(this);
  auto* position = new QVariantAnimation(group);
  // This animates the curve parameter, not a point; the handler turns it into a centre with
  // pathPoint().
  position->setStartValue(0.0);
  position->setEndValue(1.0);
  position->setDuration(kDurationMs);
  position->setEasingCurve(easeInEaseOutCurve());
  auto* opacity = new QVariantAnimation(group);
  opacity->setStartValue(1.0);
  opacity->setEndValue(kEndOpacity);
  opacity->setDuration(kDurationMs);
  auto* bounds = new QVariantAnimation(group);
  bounds->setStartValue(kStartSize);
  bounds->setEndValue(kEndSize);
  bounds->setDuration(kDurationMs);
  group->addAnimation(position);
  group->addAnimation(opacity);
  group->addAnimation(bounds);
  flight->group = group;

  Flight* f = flight.get();
  connect(position, &QVariantAnimation::valueChanged, this, [this, f](const QVariant& value) {
    f->centre = pathPoint(f->start, f->end, value.toReal());
    update();
  });
  connect(opacity, &QVariantAnimation::valueChanged, this, [this, f](const QVariant& value) {
    f->opacity = value.toReal();
    update();
  });
  connect(bounds, &QVariantAnimation::valueChanged, this, [this, f](const QVariant& value) {
    f->size = value.toReal();
    update();
  });
  connect(group, &QAbstractAnimation::finished, this, [this, group] { animationDidStop(group); });

  // The record is listed before the group starts, so animationDidStop() can find it whenever the
  // end comes. KeepWhenStopped leaves deleting the group to that method.
  flights_.append(flight);
  group->start(QAbstractAnimation::KeepWhenStopped);
  show();
  raise();
  emit flightStarted(from, to);
}

void AddToTaskAnimationWnd::animationDidStop(QAbstractAnimation* animation) {
  // The delegate is called before the record is removed, so runningFlights() still counts the
  // ended flight during the call.
  if (delegate_) delegate_->animationWindowDidStop();
  for (int i = int(flights_.size()) - 1; i >= 0; --i) {
    if (flights_[i]->group == animation) flights_.removeAt(i);
  }
  // This runs inside the group's own finished signal, so deletion waits for the event loop; the
  // three child animations go with the group.
  animation->deleteLater();
  update();
  if (flights_.isEmpty()) hide();
}

void AddToTaskAnimationWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const auto& flight : flights_) {
    painter.setOpacity(flight->opacity);
    // The picture is stretched into a square around the centre, whatever its proportions: size 26
    // at (100, 100) starts at (87, 87).
    const QRectF target(flight->centre.x() - flight->size / 2, flight->centre.y() - flight->size / 2, flight->size,
                        flight->size);
    painter.drawImage(target, flight->image);
  }
}
