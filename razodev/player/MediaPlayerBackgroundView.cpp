/*
 * Shows one state at a time, each a mix of a picture, a spinner, a cast source with running lights
 * and a line of text. A state method hides the pieces it does not use, sets up its own and records
 * state_ last. Loading, connecting and playing pass through onMainThread and can be asked for from
 * another thread; the other states touch the widgets directly and need the widget's own thread.
 * The pieces sit in animationView_, a child of fixed size, so they are placed within it and only
 * that child moves on a resize.
 */
#include "MediaPlayerBackgroundView.h"

#include "Bundle.h"
#include "ChrysanthemumLayer.h"
#include "UIManager.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

QSize pointSize(const QImage& image) {
  if (image.isNull()) return {};
  // An image 200 pixels wide with a ratio of 2 measures 100 points; a ratio that is not positive
  // counts as 1.
  const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSize(int(std::lround(image.width() / dpr)), int(std::lround(image.height() / dpr)));
}

// Puts a slice of the illustration atlas into a picture label at its own size.
QSize setSlice(QLabel* label, const QString& name) {
  const QImage image = UIManager::sliceNamedInIllustration(name);
  // A null image clears the label's previous picture instead of leaving it on show.
  label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  const QSize size = pointSize(image);
  label->resize(size);
  return size;
}

QLabel* newPictureLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAttribute(Qt::WA_TranslucentBackground, true);
  // Lets clicks pass through the picture to the view beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  label->setScaledContents(false);
  label->hide();
  return label;
}

QString format(const QString& key, const QString& value) {
  // The placeholder is part of the lookup key, so the text is localized first and the value put in
  // afterwards.
  return platform::LocalizedString(key).replace(QStringLiteral("%@"), value);
}

}  // namespace

QString MediaPlayerBackgroundView::connectLightSliceName(int light, int frame) {
  // In frame 3, light 0 gets dian-1_, light 1 dian-2_, light 2 dian-3_ and later lights dian-4_.
  // Each further frame shifts this pattern one light along, which makes it seem to run towards the
  // picture.
  switch (frame - light) {
    case 1: return QStringLiteral("dian-3_");
    case 2: return QStringLiteral("dian-2_");
    case 3: return QStringLiteral("dian-1_");
    default: return QStringLiteral("dian-4_");
  }
}

QRect MediaPlayerBackgroundView::animationRect(const QSize& size) {
  // Centred, then raised 68 points above the middle.
  const int x = int(std::floor((size.width() - kAnimationWidth) / 2.0));
  // std::floor rounds down for negative differences too, as when the view is smaller than the
  // animation: -7 gives -4, where integer division would give -3.
  const int y = int(std::floor((size.height() - kAnimationHeight) / 2.0)) - kAnimationRaise;
  return QRect(x, y, kAnimationWidth, kAnimationHeight);
}

MediaPlayerBackgroundView::MediaPlayerBackgroundView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);

  animationView_ = new QWidget(this);
  animationView_->setAttribute(Qt::WA_TranslucentBackground, true);
  animationView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  animationView_->setGeometry(animationRect(frame.size()));

  moniter_ = newPictureLabel(animationView_);

  castSource_ = newPictureLabel(animationView_);
  connectLights_ = new QWidget(animationView_);
  connectLights_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  connectLights_->resize(kLightsWidth, kLightHeight);
  connectLights_->hide();
  for (int i = 0; i < kLights; ++i) {
    QLabel* light = newPictureLabel(connectLights_);
    light->setGeometry(kLightPitch * i, 0, kLightWidth, kLightHeight);
    // The light is marked as shown within its hidden parent, so later showing or hiding
    // connectLights_ alone switches the whole row.
    light->show();
    lights_[size_t(i)] = light;
  }

  // The message band: as high above the animation view's bottom as that
  // bottom stands in the frame given, kept inside the animation view.
  const int bottomUp = (frame.height() - kAnimationHeight) / 2 + kAnimationRaise;
  // The frame height is used for this only once: a later resize moves the animation view but not
  // the band inside it. The clamp needs kTipsHeight to be no more than kAnimationHeight.
  const int top = std::clamp(kAnimationHeight - bottomUp - kTipsHeight, 0, kAnimationHeight - kTipsHeight);
  tips_ = new QLabel(animationView_);
  tips_->setAttribute(Qt::WA_TranslucentBackground, true);
  tips_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  tips_->setAlignment(Qt::AlignCenter);
  QFont font = QApplication::font();
  font.setPixelSize(20);
  tips_->setFont(font);
  QPalette palette = tips_->palette();
  palette.setColor(QPalette::WindowText, tipsColor());
  tips_->setPalette(palette);
  tips_->setGeometry(0, top, kAnimationWidth, kTipsHeight);
  tips_->hide();

  // Gives the lights their pictures before a connecting state is first shown.
  setConnectFrame(1);
}

MediaPlayerBackgroundView::~MediaPlayerBackgroundView() = default;

// --- states ------------------------------------------------------------------

void MediaPlayerBackgroundView::showNoneAnimation() {
  hideSpinner();
  hideCast();
  showPicture(QString());
  showTips(QString());
  state_ = State::None;
}

void MediaPlayerBackgroundView::showStandByAnimation() {
  hideSpinner();
  hideCast();
  showPicture(standByPictureName());
  showTips(QString());
  state_ = State::StandBy;
}

void MediaPlayerBackgroundView::showMusicAnimation() {
  hideSpinner();
  hideCast();
  showPicture(musicPictureName());
  showTips(QString());
  state_ = State::Music;
}

void MediaPlayerBackgroundView::showErrorAnimation(const QString& message) {
  hideSpinner();
  hideCast();
  showPicture(errorPictureName());
  showTips(message);
  state_ = State::Error;
}

void MediaPlayerBackgroundView::showLoadingAnimation() {
  onMainThread([this] { doLoading(); });
}

void MediaPlayerBackgroundView::showConnectAnimation(const QString& deviceName) {
  // The name is captured by value because a queued call runs after this method has returned, when
  // the caller's string may be gone.
  onMainThread([this, deviceName] { doConnect(deviceName); });
}

void MediaPlayerBackgroundView::showPlayingAnimation(const QString& deviceName) {
  onMainThread([this, deviceName] { doPlaying(deviceName); });
}

void MediaPlayerBackgroundView::onMainThread(std::function<void()> work) {
  // On the widget's own thread the work is done before returning. From another thread it waits for
  // the event loop, so the state may still be the old one when the caller goes on; Qt drops the
  // queued call if the widget is destroyed first.
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void MediaPlayerBackgroundView::doLoading() {
  hideCast();
  showPicture(standByPictureName());
  showTips(QString());
  // The spinner is made on first use, with its cycle added once; later states just show or hide
  // it.
  if (!chrysanthemum_) {
    chrysanthemum_ = ChrysanthemumLayer::layer(animationView_);
    chrysanthemum_->setGeometry((kAnimationWidth - kSpinnerSize) / 2, (kAnimationHeight - kSpinnerSize) / 2,
                                kSpinnerSize, kSpinnerSize);
    chrysanthemum_->addCycleAnimation(ChrysanthemumLayer::kCycleMilliseconds);
  }
  // The stand-by picture shares the middle, so the spinner is lifted above it.
  chrysanthemum_->raise();
  chrysanthemum_->show();
  state_ = State::Loading;
}

void MediaPlayerBackgroundView::doConnect(const QString& deviceName) {
  hideSpinner();
  const QSize source = setSlice(castSource_, castSourcePictureName());
  // Must come before the widths are added up, since it gives moniter_ the size read next. It also
  // centres the picture, a place the move further down replaces.
  showPicture(standByPictureName());
  const QSize picture = moniter_->size();
  const int total = source.width() + kConnectGap + kLightsWidth + kConnectGap + picture.width();
  // Source, gap, lights, gap and picture are centred as one row, each piece then starting where
  // the one before it ends.
  const int x = (kAnimationWidth - total) / 2;
  castSource_->move(x, (kAnimationHeight - source.height()) / 2);
  castSource_->show();
  const int lightsX = x + source.width() + kConnectGap;
  connectLights_->move(lightsX, (kAnimationHeight - kLightHeight) / 2);
  connectLights_->show();
  moniter_->move(lightsX + kLightsWidth + kConnectGap, (kAnimationHeight - picture.height()) / 2);

  // Built and connected once, so that repeated connecting states do not add further handlers.
  if (!lightsAnimation_) {
    lightsAnimation_ = new QVariantAnimation(this);
    lightsAnimation_->setStartValue(0.0);
    lightsAnimation_->setEndValue(double(kLightFrames));
    lightsAnimation_->setDuration(kLightCycleMilliseconds);
    lightsAnimation_->setLoopCount(-1);
    connect(lightsAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      // Values from 0 up to 1 give frame 1. The end value itself would give one frame too many, so
      // the clamp holds it at the last.
      const int frame = std::clamp(int(std::floor(value.toDouble())), 0, kLightFrames - 1) + 1;
      setConnectFrame(frame);
    });
  }
  setConnectFrame(1);
  // Starting an animation that is already running does nothing, so it is stopped first to begin
  // the cycle afresh.
  lightsAnimation_->stop();
  lightsAnimation_->start();

  showTips(format(QStringLiteral("Connecting to %@"), deviceName));
  state_ = State::Connecting;
}

void MediaPlayerBackgroundView::doPlaying(const QString& deviceName) {
  hideSpinner();
  hideCast();
  // The picture stays; without the cast source and the lights beside it, it
  // goes back to the middle.
  if (!pictureName_.isEmpty()) placePictureCentred();
  // With no device name the message line is hidden.
  showTips(deviceName.isEmpty() ? QString() : format(QStringLiteral("Play On %@"), deviceName));
  state_ = State::Playing;
}

// --- pieces --------------------------------------------------------------------

void MediaPlayerBackgroundView::showPicture(const QString& name) {
  pictureName_ = name;
  if (name.isEmpty()) {
    moniter_->hide();
    return;
  }
  // The slice sets the label's size, which the centring then reads, so this order matters.
  setSlice(moniter_, name);
  placePictureCentred();
  moniter_->show();
}

void MediaPlayerBackgroundView::placePictureCentred() {
  const QSize size = moniter_->size();
  moniter_->move((kAnimationWidth - size.width()) / 2, (kAnimationHeight - size.height()) / 2);
}

void MediaPlayerBackgroundView::showTips(const QString& text) {
  tips_->setText(text);
  tips_->setVisible(!text.isEmpty());
}

void MediaPlayerBackgroundView::hideSpinner() {
  if (chrysanthemum_) chrysanthemum_->hide();
}

void MediaPlayerBackgroundView::hideCast() {
  // The animation loops without end and would go on changing the hidden lights if it were not
  // stopped.
  if (lightsAnimation_) lightsAnimation_->stop();
  castSource_->hide();
  connectLights_->hide();
}

void MediaPlayerBackgroundView::setConnectFrame(int frame) {
  connectFrame_ = frame;
  for (int i = 0; i < kLights; ++i) {
    const QString name = connectLightSliceName(i, frame);
    // The animation reports values far more often than the frame changes; lights that keep their
    // picture skip the atlas lookup.
    if (name == lightNames_[size_t(i)]) continue;
    lightNames_[size_t(i)] = name;
    setSlice(lights_[size_t(i)], name);
  }
}

// --- answers -------------------------------------------------------------------

QString MediaPlayerBackgroundView::pictureName() const { return pictureName_; }
QRect MediaPlayerBackgroundView::pictureFrame() const { return moniter_->geometry(); }
// isHidden() tells whether the label itself was hidden, whereas isVisible() would also be false
// while a parent is not on screen. The other shown-or-not answers rely on the same difference.
QString MediaPlayerBackgroundView::tipsText() const { return tips_->isHidden() ? QString() : tips_->text(); }
QRect MediaPlayerBackgroundView::tipsFrame() const { return tips_->geometry(); }
bool MediaPlayerBackgroundView::isSpinnerShown() const { return chrysanthemum_ && !chrysanthemum_->isHidden(); }
bool MediaPlayerBackgroundView::isCastSourceShown() const { return !castSource_->isHidden(); }
QRect MediaPlayerBackgroundView::castSourceFrame() const { return castSource_->geometry(); }
QRect MediaPlayerBackgroundView::lightsFrame() const { return connectLights_->geometry(); }
bool MediaPlayerBackgroundView::isConnectAnimationRunning() const {
  return lightsAnimation_ && lightsAnimation_->state() == QAbstractAnimation::Running;
}
QString MediaPlayerBackgroundView::lightSliceName(int index) const {
  // An index outside the row gives an empty name.
  return index >= 0 && index < kLights ? lightNames_[size_t(index)] : QString();
}

// --- drawing and layout --------------------------------------------------------

void MediaPlayerBackgroundView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fillColor());
}

void MediaPlayerBackgroundView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  animationView_->setGeometry(animationRect(size()));
}
