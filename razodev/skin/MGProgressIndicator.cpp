/*
 * Paints a progress bar, or a looping frame animation in its place. The setters store values as
 * given and ask for a repaint; limits and odd ranges are dealt with at paint time by two static
 * functions that turn the value into a fill size. drawContents picks the drawing: the current
 * frame while animating, flat colours without a background image, the three-part images otherwise.
 * The timer's only work is to step the frame index, which the next paint reads.
 */
#include "MGProgressIndicator.h"

#include "CustomerProgressView.h"
#include "UIManager.h"

#include <QPainter>

#include <cmath>

namespace {

const char* const kBackgroundSlice = "Slice-picture-565_";
const char* const kFillSlice = "Slice-picture-567_";

}  // namespace

MGProgressIndicator::MGProgressIndicator(QWidget* parent) : QWidget(parent) {
  // Steps are only tens of milliseconds long with the default frames, so the timer asks Qt for
  // millisecond accuracy.
  animationTimer_.setTimerType(Qt::PreciseTimer);
  connect(&animationTimer_, &QTimer::timeout, this, &MGProgressIndicator::advanceAnimationFrame);
  initCoverAnimcationImages();
}

MGProgressIndicator::~MGProgressIndicator() = default;

void MGProgressIndicator::setBackgroundName(const QString& name) {
  backgroundName_ = name;
  update();
}

void MGProgressIndicator::setFillName(const QString& name) {
  fillName_ = name;
  update();
}

void MGProgressIndicator::setShowProgressText(bool show) {
  showProgressText_ = show;
  update();
}

void MGProgressIndicator::setFillMargins(const QRectF& margins) {
  fillMargins_ = margins;
  update();
}

void MGProgressIndicator::setMaxValue(double value) {
  maxValue_ = value;
  update();
}

void MGProgressIndicator::setMinValue(double value) {
  minValue_ = value;
  update();
}

void MGProgressIndicator::setDoubleValue(double value) {
  doubleValue_ = value;
  update();
}

void MGProgressIndicator::setBgImage(const QImage& image) {
  bgImage_ = image;
  update();
}

void MGProgressIndicator::setFillImage(const QImage& image) {
  fillImage_ = image;
  update();
}

void MGProgressIndicator::initCoverAnimcationImages() {
  // Fills the frames only if there are none, but takes the two bar images again on each call,
  // replacing any set through setBgImage or setFillImage.
  if (animationImages_.isEmpty()) {
    QStringList names{"Slice-picture-551_"};
    // Adds 553 to 563 after 551, twelve names in all; 552 is not among them. Frames the atlas
    // lacks are left out.
    for (int i = 553; i <= 563; ++i) names << QString("Slice-picture-%1_").arg(i);
    for (const QString& name : names) {
      const QImage frame = UIManager::sliceNamedInMain(name);
      if (!frame.isNull()) animationImages_.push_back(frame);
    }
  }
  bgImage_ = UIManager::sliceNamedInMain(kBackgroundSlice);
  fillImage_ = UIManager::sliceNamedInMain(kFillSlice);
}

void MGProgressIndicator::setAnimationImages(const QStringList& sliceNames) {
  QVector<QImage> frames;
  for (const QString& name : sliceNames) {
    const QImage frame = UIManager::sliceNamedInAnimation4(name);
    if (!frame.isNull()) frames.push_back(frame);
  }
  animationImages_ = frames;
  // Restarting at 0 keeps the index inside the new list, which may be shorter.
  frameIndex_ = 0;
  update();
}

void MGProgressIndicator::startAnimation() {
  // A second start is ignored, so a running round isn't thrown back to its first frame.
  if (animating_) return;
  animating_ = true;
  frameIndex_ = 0;
  const int frames = animationImages_.isEmpty() ? 1 : int(animationImages_.size());
  // Twelve frames give 500 / 12 = 41 ms a step. The interval is fixed here from the current frame
  // count; the lower bound of 1 matters above 500 frames, where the division gives 0.
  animationTimer_.start(std::max(1, kAnimationDurationMs / frames));
  update();
}

void MGProgressIndicator::stopAnimation() {
  if (!animating_) return;
  animationTimer_.stop();
  animating_ = false;
  frameIndex_ = 0;
  update();
}

void MGProgressIndicator::advanceAnimationFrame() {
  // The empty check also protects the modulo below from dividing by zero.
  if (!animating_ || animationImages_.isEmpty()) return;
  frameIndex_ = (frameIndex_ + 1) % int(animationImages_.size());
  update();
}

std::optional<QRectF> MGProgressIndicator::flatFillRect(const QSizeF& bounds, double value, double minValue,
                                                        double maxValue, const QRectF& margins) {
  if (value < 0.0001) return std::nullopt;
  // Near the maximum the fill ignores the insets: with a maximum of 100, a value of 99.5 covers
  // the full bounds, while exactly 99 still takes the fraction path.
  if (value + 1 > maxValue) return QRectF(QPointF(0, 0), bounds);
  const double range = maxValue - minValue;
  if (range == 0.0) return std::nullopt;
  const double fraction = value / range;
  // With a width of 200, insets of 2 on both sides, a value of 30 and a range of 0 to 100, this
  // gives 196 * 0.3 = 58.8.
  const float width = float(std::fabs((bounds.width() - margins.x() - margins.width()) * fraction));
  // A NaN value passes the comparisons above and is stopped here.
  if (!std::isfinite(width) || !(width > 0)) return std::nullopt;
  return QRectF(margins.x(), margins.y(), width, bounds.height() - margins.y() - margins.height());
}

// Follows flatFillRect but always returns a number, with 0 for an equal minimum and maximum or a
// result that isn't finite. Only the left and right insets count.
double MGProgressIndicator::imageFillWidth(double width, double value, double minValue, double maxValue,
                                           const QRectF& margins) {
  if (value + 1 > maxValue) return width;
  const double range = maxValue - minValue;
  if (range == 0.0) return 0.0;
  const double f = std::fabs((width - margins.x() - margins.width()) * value / range);
  return std::isfinite(f) ? f : 0.0;
}

void MGProgressIndicator::drawFlat(QPainter* painter) const {
  const QSizeF bounds(width(), height());
  painter->fillRect(QRectF(QPointF(0, 0), bounds), flatBackgroundColor());
  const auto fill = flatFillRect(bounds, doubleValue_, minValue_, maxValue_, fillMargins_);
  if (!fill) return;
  // Unflipped rectangle into the painter's rows.
  const QRectF r(fill->x(), bounds.height() - fill->y() - fill->height(), fill->width(), fill->height());
  painter->fillRect(r, flatFillColor());
}

void MGProgressIndicator::drawRectByImage(QPainter* painter) const {
  const double f = imageFillWidth(width(), doubleValue_, minValue_, maxValue_, fillMargins_);
  CustomerProgressView::drawThreePart(painter, QSizeF(width(), height()), bgImage_, fillImage_, redianLength_, f);
}

void MGProgressIndicator::drawContents(QPainter* painter) const {
  // While animating without frames nothing is drawn, not even the bar. The index is checked
  // because setAnimationFrames swaps the list without resetting it: at index 10 with four new
  // frames, painting pauses until the next step gives 11 % 4 = 3.
  if (animating_) {
    // The frame stands in for the bar's drawing, stretched over the bounds.
    if (frameIndex_ < animationImages_.size())
      painter->drawImage(QRectF(0, 0, width(), height()), animationImages_[frameIndex_]);
    return;
  }
  if (bgImage_.isNull())
    drawFlat(painter);
  else
    drawRectByImage(painter);
}

void MGProgressIndicator::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  drawContents(&painter);
}
