/*
 * Builds the copy animation in child widgets and drives it with one endless QVariantAnimation. A
 * request from showCopyAnimation() is posted to the main thread, where the picture and lights are
 * created once and then reused. Each animation value becomes a frame number, and showFrame() turns
 * that into one slice per light. Show and hide events start and stop the animation, so it runs
 * only while the view is visible.
 */
#include "CopyAnimationView.h"

#include <QHideEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QVariantAnimation>
#include <cmath>

#include "MainThread.h"
#include "MediaPlayerBackgroundView.h"
#include "UIManager.h"

namespace {

QSize pointSize(const QImage& image) {
  if (image.isNull()) return {};
  // Layout is in points: an image 200 pixels wide with a ratio of 2 counts as 100.
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSize(int(std::lround(image.width() / dpr)), int(std::lround(image.height() / dpr)));
}

void setSlice(QLabel* label, const QString& name) {
  const QImage image = UIManager::sliceNamedInIllustration(name);
  label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

}  // namespace

CopyAnimationView::CopyAnimationView(QWidget* parent)
    : CopyAnimationView(QRect(0, 0, 800, 600), parent) {}

CopyAnimationView::CopyAnimationView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  _animationView = new QWidget(this);
  _animationView->setGeometry(stageRect(frame.size()));
}

CopyAnimationView::~CopyAnimationView() = default;

QRect CopyAnimationView::stageRect(const QSize& size) {
  // Centred, then raised above the middle.
  const int x = int(std::floor((size.width() - kStageWidth) / 2.0));
  // In an 800 x 600 view this is 95 - 68 = 27, with x = 25.
  const int y = int(std::floor((size.height() - kStageHeight) / 2.0)) - kStageRaise;
  return QRect(x, y, kStageWidth, kStageHeight);
}

void CopyAnimationView::showCopyAnimation() {
  // The view may be destroyed before the posted call runs; the guarded pointer then turns it into
  // a no-op.
  QPointer<CopyAnimationView> self(this);
  platform::MainThread::post([self] {
    if (self) self->doShowCopyAnimation();
  });
}

void CopyAnimationView::doShowCopyAnimation() {
  // The picture comes before the lights, whose position is taken from its geometry.
  if (!_castSource) {
    _castSource = new QLabel(_animationView);
    const QImage picture = UIManager::sliceNamedInIllustration(castSourceSliceName());
    _castSource->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    const QSize size = pointSize(picture);
    _castSource->setGeometry(0, (kStageHeight - size.height()) / 2, size.width(), size.height());
  }
  _castSource->show();

  if (!_connectLights) {
    _connectLights = new QWidget(_animationView);
    for (int i = 0; i < kLights; ++i) {
      auto* light = new QLabel(_connectLights);
      // The last light starts at 11 * 29 = 319 and ends at 336, which is kLightsWidth.
      light->setGeometry(i * kLightPitch, 0, kLightWidth, kLightHeight);
      lights_[size_t(i)] = light;
    }
    // Fills the lights at once, so they are not blank if the animation has to wait for the view to
    // be shown.
    showFrame(1);
    lightsAnimation_ = new QVariantAnimation(this);
    // Frames 1..12 in equal steps over one round.
    lightsAnimation_->setStartValue(0.0);
    lightsAnimation_->setEndValue(double(kLights));
    lightsAnimation_->setDuration(kCycleMilliseconds);
    lightsAnimation_->setLoopCount(-1);
    connect(lightsAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
              // A value of 3.7 gives frame 4. The end value 12.0 would give 13, hence the clamp.
              showFrame(std::clamp(int(value.toDouble()) + 1, 1, kLights));
            });
  }
  // QRect::right() is the last column inside, so 1 is added: a picture 100 wide puts the lights at
  // 118.
  _connectLights->setGeometry(_castSource->geometry().right() + 1 + kGap,
                              (kStageHeight - kLightHeight) / 2, kLightsWidth, kLightHeight);
  _connectLights->show();
  // While the view is hidden the start is left to showEvent().
  if (lightsAnimation_->state() != QAbstractAnimation::Running && isVisible())
    lightsAnimation_->start();
}

void CopyAnimationView::showFrame(int frame) {
  frame_ = frame;
  for (int i = 0; i < kLights; ++i) {
    const QString name = MediaPlayerBackgroundView::connectLightSliceName(i, frame);
    // Values arrive far more often than the frame changes, so a light whose slice is unchanged is
    // not loaded again.
    if (name == lightNames_[size_t(i)]) continue;
    lightNames_[size_t(i)] = name;
    setSlice(lights_[size_t(i)], name);
  }
}

QLabel* CopyAnimationView::light(int index) const {
  return index >= 0 && index < kLights ? lights_[size_t(index)] : nullptr;
}

QString CopyAnimationView::lightSliceName(int index) const {
  return index >= 0 && index < kLights ? lightNames_[size_t(index)] : QString();
}

void CopyAnimationView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fillColor());
}

void CopyAnimationView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _animationView->setGeometry(stageRect(size()));
}

void CopyAnimationView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (lightsAnimation_ && _connectLights && _connectLights->isVisibleTo(this) &&
      lightsAnimation_->state() != QAbstractAnimation::Running)
    lightsAnimation_->start();
}

void CopyAnimationView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A later start() begins the round again from its first frame.
  if (lightsAnimation_) lightsAnimation_->stop();
}
