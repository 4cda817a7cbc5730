/*
 * Draws a time ruler with a movable play-head and turns mouse input into either a new time or a
 * new zoom. TimelineRuler converts between milliseconds and pixels at its current zoom, so it has
 * to hold the same zoom as zoom_ whenever painting or hit testing happens. The play-head is kept
 * twice, as currentTime_ and as the pixel vernierPos_, which excludes the side margin; the margin
 * is added when drawing and taken off pointer positions. A press picks the gesture, the moves
 * carry it out, and the release ends it; the delegate supplies grid and limit and hears the
 * results.
 */
#include "ScaleAndVernierView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ScaleAndVernierViewDelegate.h"
#include "TimelineRuler.h"
#include "UIManager.h"

namespace {

const QColor kScaleColor = QColor::fromRgbF(52 / 255.0, 49 / 255.0, 58 / 255.0, 1.0);

// The label band of a zoom: its width and whether frame numbers are shown.
struct LabelBand {
  int width = 0;
  bool frames = false;
};

// A zoom in none of the ranges gets width 0, which leaves labelTextForTime() a single unit width,
// exactly 30, that is still labelled.
LabelBand labelBandForZoom(double zoom) {
  if (zoom >= 0 && zoom <= 120) return {120, true};
  if (zoom >= 121 && zoom <= 240) return {120, false};
  if (zoom >= 241 && zoom <= 360) return {120, false};
  if (zoom >= 361 && zoom <= 510) return {150, false};
  if (zoom >= 511 && zoom <= 630) return {120, false};
  if (zoom >= 631 && zoom <= 780) return {150, false};
  return {0, false};
}

}  // namespace

ScaleAndVernierView::ScaleAndVernierView(QWidget* parent)
    : QWidget(parent), timeLineRuler_(std::make_unique<TimelineRuler>()) {
  vernierBtn_ = UIManager::sliceNamedInMain(QStringLiteral("vernierBtn_new_"));
  currentTime_ = 0;
  // Half a knob of room on each side lets the play-head be centred on the first tick; a 12 pixel
  // knob gives a margin of 5.
  leftAndRightMargin_ = (static_cast<int>(knobSize().width()) - 1) / 2;
  if (leftAndRightMargin_ < 0) leftAndRightMargin_ = 0;
  maxPixel_ = 0;
  minPixel_ = leftAndRightMargin_;
  mouseDownTime_ = 0;
  zoom_ = kStartZoom;
  limitMaxZoom_ = kMaxZoom;
  limitMinZoom_ = 0.0;
  timeLineRuler_->setZoom(zoom_);
  // Single shot and restarted by each zoom drag move, so the delegate gets one notice once the
  // pointer has rested for the delay, not one per move.
  zoomNoticeTimer_ = new QTimer(this);
  zoomNoticeTimer_->setSingleShot(true);
  zoomNoticeTimer_->setInterval(kZoomNoticeDelayMs);
  connect(zoomNoticeTimer_, &QTimer::timeout, this,
          &ScaleAndVernierView::performTimelineScaledChanged);
  // Without tracking, moves with no button held would not arrive and the hover cursor could not
  // change.
  setMouseTracking(true);
}

ScaleAndVernierView::~ScaleAndVernierView() = default;

// Size in logical pixels: a 24 x 32 image with device pixel ratio 2 counts as 12 x 16.
QSize ScaleAndVernierView::knobSize() const {
  // Without the skin the play-head keeps its size (and so its margin and hit area).
  if (vernierBtn_.isNull()) return {12, 16};
  return (QSizeF(vernierBtn_.size()) / vernierBtn_.devicePixelRatio()).toSize();
}

// Clips the view by each ancestor up to its window, in the view's own coordinates. Inside a scroll
// area x() is therefore the first pixel scrolled into view, which the zoom and label code measures
// from.
QRect ScaleAndVernierView::visibleRect() const {
  QRect visible = rect();
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    visible &= QRect(mapFrom(w, QPoint(0, 0)), w->size());
    if (w->isWindow()) break;
  }
  return visible;
}

// Does not tell the delegate, so an owner can set the time without getting it reported back. The
// limit of maxVernierPosition() is not applied here.
void ScaleAndVernierView::setCurrentTime(int64_t ms) {
  currentTime_ = ms;
  vernierPos_ = timeLineRuler_->timeToPixel(ms);
  update();
}

// Snaps towards zero to a multiple of the delegate's grid: with a grid of 8, pixel 27 becomes 24
// and -5 becomes 0.
int ScaleAndVernierView::sortVernierPosition(int pixel) {
  if (!delegate_) return pixel;
  const std::optional<int> grid = delegate_->minOffSetDistOfVernierMoving();
  if (!grid || *grid <= 0) return pixel;  // a grid of 0 is no grid
  return pixel - pixel % *grid;
}

// Collects tick times in milliseconds, not pixels, and draws nothing. With a unit of 1000, the
// range 2500 to 5200 gives 2000, 3000, 4000 and 5000.
void ScaleAndVernierView::drawPointWithStartTime(int64_t startTime, int64_t endTime) {
  xCoordinateArr_.clear();
  const int64_t unit = timeLineRuler_->timeUnit();
  if (unit <= 0 || endTime < startTime) return;
  for (int64_t i = startTime / unit; i <= endTime / unit; ++i) xCoordinateArr_.append(i * unit);
}

// Whole seconds, rounded towards zero: 3725000 gives "01:02:05". From -1000 downwards the result
// is empty.
QString ScaleAndVernierView::convertTimeToHMS(int64_t ms) {
  const int64_t s = static_cast<int64_t>(ms / 1000.0);
  if (s < 0) return {};
  const int64_t h = s / 3600;
  const int64_t m = (s - 3600 * h) / 60;
  const int64_t sec = s - 3600 * h - 60 * m;
  if (h == 0) return QString::asprintf("00:%02d:%02d", int(m), int(sec));
  return QString::asprintf("%02d:%02d:%02d", int(h), int(m), int(sec));
}

// The wider a unit is on screen, the more ticks get text. For a band width of 120, units of 30 to
// 60 pixels label every fourth tick, up to 120 every second, up to 150 each one; other widths give
// no labels.
QString ScaleAndVernierView::labelTextForTime(int64_t ms, int index) const {
  const LabelBand band = labelBandForZoom(zoom_);
  const int w = band.width;
  const int q = w / 4 + 30;
  const int h = 3 * w / 4 + 30;
  const int f = w + 30;
  const double u = timeLineRuler_->rulerUnit();
  bool labelled = false;
  if (u >= 30 && u <= q)
    labelled = index % 4 == 0;
  else if (u > q && u <= h)
    labelled = index % 2 == 0;
  else if (u > h && u <= f)
    labelled = true;
  if (!labelled) return {};
  const int64_t rest = ms % 1000;
  // A frame lasts 40 ms here, so 1480 ms reads "00:00:01:12".
  if (band.frames && rest != 0)
    return convertTimeToHMS(ms) + QString::asprintf(":%02lld", (long long)(rest / 40));
  return convertTimeToHMS(ms) + QStringLiteral(":00");
}

void ScaleAndVernierView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect r = event->rect();
  const QRect v = visibleRect();
  const int m = leftAndRightMargin_;
  const qreal bottom = height();
  const TimelineRuler& ruler = *timeLineRuler_;
  const double u = ruler.rulerUnit();

  QPainterPath path;
  QList<QPair<qreal, QString>> labels;
  if (ruler.timeUnit() > 0 && u > 0) {
    // Only the ticks of the rectangle being drawn, one unit to the left and 2 pixels to the right.
    const int64_t start = std::max<int64_t>(0, ruler.pixelToTime(static_cast<int>(r.x() - u)));
    const int64_t end = ruler.pixelToTime(r.x() + r.width() + 2);
    drawPointWithStartTime(start, end);
    const qreal left = r.x() + m;
    const qreal right = r.x() + r.width() - m;
    for (int i = 0; i < xCoordinateArr_.size(); ++i) {
      const int64_t t = xCoordinateArr_.at(i);
      // The division in drawPointWithStartTime() rounds down, so the first tick collected can lie
      // before the range.
      if (t < start || t > end) continue;
      const int x = ruler.timeToPixel(t) + m;
      if (x >= left && x <= right) {
        // The half pixel centres the 1 pixel pen on a pixel column, which keeps the line sharp.
        path.moveTo(x + 0.5, bottom - 1);
        path.lineTo(x + 0.5, bottom - 6);
      }
      // Four short ticks split a unit in five: 50 pixels puts them at 10, 20, 30 and 40. Each is
      // tested on its own, since they can fall inside the rectangle when their long tick does not.
      for (int k = 1; k <= 4; ++k) {
        const qreal xk = std::nearbyint(u * k / 5) + x + 0.5;
        if (xk >= left && xk <= right) {
          path.moveTo(xk, bottom - 1);
          path.lineTo(xk, bottom - 4);
        }
      }
      // Text runs to the right of its tick, so the test uses the visible area: a label starting
      // left of the repainted rectangle still has its part inside redrawn.
      if (x >= v.x() + m && x <= v.x() + v.width() - m) {
        const QString text = labelTextForTime(t, i);
        if (!text.isEmpty()) labels.append({qreal(x), text});
      }
    }
  } else {
    xCoordinateArr_.clear();
  }
  path.moveTo(v.x() + m, bottom - 0.5);
  path.lineTo(v.x() + v.width() - m, bottom - 0.5);
  painter.setPen(QPen(kScaleColor, 1));
  painter.drawPath(path);

  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  for (const auto& [x, text] : labels)
    painter.drawText(QPointF(x, bottom - 6 - metrics.descent()), text);

  const QSize knob = knobSize();
  const int kx = vernierPos_ + m - static_cast<int>(knob.width() * 0.5);
  // Drawn whenever any of it is in view: at 0 s (and at the last time) the
  // knob's rounded half may stand out over the edge by a pixel.
  if (kx + knob.width() > v.x() && kx < v.x() + v.width()) {
    const QRectF knobRect(kx, bottom - knob.height(), knob.width(), knob.height());
    if (vernierBtn_.isNull())
      painter.fillRect(knobRect, kScaleColor);
    else
      painter.drawImage(knobRect, vernierBtn_);
  }
}

// The knob stands on the bottom edge, hence the height measured from there. The ruler must be at
// zoom_ when this is called.
bool ScaleAndVernierView::overKnob(const QPointF& pos) const {
  const QSize knob = knobSize();
  const qreal kx =
      timeLineRuler_->timeToPixel(currentTime_) - knob.width() * 0.5 + leftAndRightMargin_;
  const qreal yFromBottom = height() - pos.y();
  return pos.x() >= kx && pos.x() <= kx + knob.width() && yFromBottom >= 0 &&
         yFromBottom <= knob.height();
}

// Call before reporting to the delegate, so that it receives limited values. The pixel is only
// ever lowered, which keeps a snapped position left of the limit.
void ScaleAndVernierView::applyMaxVernierPosition() {
  if (!delegate_) return;
  const std::optional<int64_t> maxTime = delegate_->maxVernierPosition();
  if (!maxTime) return;
  currentTime_ = std::min(*maxTime, currentTime_);
  vernierPos_ = std::min(timeLineRuler_->timeToPixel(currentTime_), vernierPos_);
}

void ScaleAndVernierView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  const QPointF pos = event->position();
  const QRect v = visibleRect();
  const int m = leftAndRightMargin_;
  TimelineRuler& ruler = *timeLineRuler_;
  mouseDownPoint_ = pos;
  // Play-head distance from the visible left edge, as the margin cancels out: 300 with the view
  // scrolled to 120 gives 180. It has to be taken before the next lines move vernierPos_.
  relativePosition_ = float((vernierPos_ + m) - (m + v.x()));
  ruler.setZoom(zoom_);
  vernierPos_ = sortVernierPosition(static_cast<int>(pos.x() - m));
  mouseDownTime_ = ruler.pixelToTime(vernierPos_);
  startTime_ = ruler.pixelToTime(static_cast<int>(v.x() - m));
  // Measures where the pressed time would lie at both ends of the zoom range; these pixels bound
  // the pointer during a zoom drag. The ruler must be back at zoom_ before overKnob() uses it.
  ruler.setZoom(0.0);
  maxPixel_ = ruler.timeToPixel(mouseDownTime_);
  ruler.setZoom(kMaxZoom);
  minPixel_ = ruler.timeToPixel(mouseDownTime_);
  ruler.setZoom(zoom_);
  if (overKnob(pos)) {
    // Gesture codes: 1 drags the knob, 2 is a press elsewhere that has not moved yet, 0 is a zoom
    // drag.
    mouseMoveType_ = 1;
    if (delegate_) delegate_->startDragVernier();
  } else {
    mouseMoveType_ = 2;
  }
}

void ScaleAndVernierView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
    const QRect v = visibleRect();
    const QRect inner = v.adjusted(7, 0, -7, 0);
    if (!inner.contains(pos.toPoint()) && !isMouseDraggingVernier_)
      setCursor(Qt::ArrowCursor);
    else if (rect().contains(pos.toPoint()))
      setCursor(overKnob(pos) ? Qt::PointingHandCursor : Qt::SizeHorCursor);
    QWidget::mouseMoveEvent(event);
    return;
  }
  const int m = leftAndRightMargin_;
  TimelineRuler& ruler = *timeLineRuler_;
  if (mouseMoveType_ == 1) {
    isMouseDraggingVernier_ = true;
    const int p = std::max(0, sortVernierPosition(static_cast<int>(pos.x() - m)));
    vernierPos_ = p;
    currentTime_ = std::max<int64_t>(0, ruler.pixelToTime(p));
    applyMaxVernierPosition();
    if (delegate_) delegate_->vernierCurrrentTime(currentTime_, vernierPos_);
    update();
    return;
  }

  // A zoom drag: the pressed time follows the pointer.
  mouseMoveType_ = 0;
  const QRect v = visibleRect();
  qreal px = pos.x() - v.x();
  if (maxPixel_ > 0 && px > maxPixel_) px = maxPixel_;
  if (px < minPixel_) px = minPixel_;
  // Both distances count from the visible left edge: a press at 8000 ms with the edge at 2000 ms
  // passes 6000 ms. An answer outside the limits leaves the zoom as it was, except -1 while the
  // pointer is right of the press, which selects the minimum.
  const double z = ruler.findZoomWithTime(mouseDownTime_ - startTime_, static_cast<int>(px - m));
  if (z >= 0 && z <= kMaxZoom && z >= limitMinZoom_ && z <= limitMaxZoom_)
    zoom_ = z;
  else if (z == -1.0 && pos.x() > mouseDownPoint_.x())
    zoom_ = limitMinZoom_;
  ruler.setZoom(zoom_);
  update();
  if (delegate_) {
    vernierPos_ = sortVernierPosition(ruler.timeToPixel(currentTime_));
    cancelTimelineScaledChanged();
    // Stored for the timer, which may fire after the button is released; a later move overwrites
    // them.
    preVerniePos_ = QPointF(vernierPos_, 0);
    preRelaivePosition_ = relativePosition_;
    zoomNoticeTimer_->start();
  }
}

void ScaleAndVernierView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  pressed_ = false;
  isMouseDraggingVernier_ = false;
  // A plain click jumps to the snapped pixel. A zoom drag reports nothing here, as its notice
  // comes from the timer.
  if (mouseMoveType_ == 2) {
    vernierPos_ = std::max(
        0, sortVernierPosition(static_cast<int>(event->position().x() - leftAndRightMargin_)));
    currentTime_ = std::max<int64_t>(0, timeLineRuler_->pixelToTime(vernierPos_));
    applyMaxVernierPosition();
    if (delegate_) delegate_->vernierCurrrentTime(currentTime_, vernierPos_);
    update();
  } else if (mouseMoveType_ == 1) {
    if (delegate_) delegate_->onceDragVernierOverCurrentTime(currentTime_);
  }
}

// Accepting the event keeps it from reaching a surrounding scroll area, so the wheel does not
// scroll the ruler.
void ScaleAndVernierView::wheelEvent(QWheelEvent* event) { event->accept(); }

void ScaleAndVernierView::leaveEvent(QEvent* event) {
  setCursor(Qt::ArrowCursor);
  QWidget::leaveEvent(event);
}

void ScaleAndVernierView::cancelTimelineScaledChanged() { zoomNoticeTimer_->stop(); }

bool ScaleAndVernierView::isZoomNoticePending() const { return zoomNoticeTimer_->isActive(); }

void ScaleAndVernierView::performTimelineScaledChanged() {
  if (delegate_) delegate_->scaleZoomIsChange(preVerniePos_, preRelaivePosition_);
  update();
}

void ScaleAndVernierView::changeZoom(double zoom) {
  // Written as a negated test so that NaN is refused too.
  if (!(zoom >= 0 && zoom <= kMaxZoom && zoom >= limitMinZoom_ && zoom <= limitMaxZoom_)) return;
  TimelineRuler& ruler = *timeLineRuler_;
  // Has to be read before the ruler's zoom changes, because the delegate is given the play-head's
  // old place in the view. Unlike a zoom drag, this notifies at once.
  const int old = ruler.timeToPixel(currentTime_);
  zoom_ = zoom;
  ruler.setZoom(zoom_);
  update();
  if (delegate_) {
    vernierPos_ = sortVernierPosition(ruler.timeToPixel(currentTime_));
    const QRect v = visibleRect();
    delegate_->scaleZoomIsChange(QPointF(vernierPos_, 0),
                                 float(old - (leftAndRightMargin_ + v.x())));
  }
}

// Scrolls horizontally by the least amount needed and answers whether the bar really moved, since
// it clamps to its own range.
bool ScaleAndVernierView::scrollRectToVisible(const QRect& rect) {
  const QRect target = rect.adjusted(0, 0, 2 * leftAndRightMargin_, 0);
  QScrollArea* area = nullptr;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    // The direct parent is the scroll area's viewport, so the search has to climb further.
    if (auto* a = qobject_cast<QScrollArea*>(w); a && a->widget() == this) {
      area = a;
      break;
    }
  }
  if (!area) return false;
  QScrollBar* bar = area->horizontalScrollBar();
  const int before = bar->value();
  const int viewWidth = area->viewport()->width();
  if (target.left() < bar->value())
    bar->setValue(target.left());
  else if (target.right() > bar->value() + viewWidth)
    bar->setValue(std::min(target.left(), target.right() - viewWidth + 1));
  return bar->value() != before;
}
