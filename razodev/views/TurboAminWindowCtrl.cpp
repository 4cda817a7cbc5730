/*
 * Runs a modal dialog whose middle label plays a looping frame animation. The type picks one
 * animation record, and the title, frame count, frame names and image source follow from it.
 * showTurboWindow() starts a repeating timer and blocks in exec(), while each tick advances the
 * one shared frame index. The button ends the dialog with 1 and reject() ends it with 0; both stop
 * the timer first.
 */
#include "TurboAminWindowCtrl.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "Bundle.h"
#include "MGHoverButton.h"
#include "UIManager.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// The format's %1 takes the image number, and first is the number that index 0 maps to.
struct Animation {
  const char* title;
  const char* format;
  int frames;
  int first;
};

// For type 1, indices 0 to 67 become image numbers 5 to 72; for any other type, 0 to 89 become 2
// to 91.
Animation animationFor(int type) {
  if (type == 1) return {"High Speed Conversion", "convert-speedx20up-%1_", 68, 5};
  return {"Turbo mode", "download-speedx20up-%1_", 90, 2};
}

}  // namespace

TurboAminWindowCtrl::TurboAminWindowCtrl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TurboAminWindowCtrl"));
  setModal(true);
  setFixedSize(420, 330);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);

  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("title"));
  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPointSizeF(14);
  title_->setFont(bold);
  title_->setAlignment(Qt::AlignHCenter);
  title_->setStyleSheet(QStringLiteral("color: rgb(52, 49, 58);"));
  layout->addWidget(title_);

  animation_ = new QLabel(this);
  animation_->setObjectName(QStringLiteral("animation"));
  animation_->setAlignment(Qt::AlignCenter);
  animation_->setMinimumHeight(120);
  layout->addWidget(animation_, 1);

  text_ = new QLabel(
      localized("Use hardware acceleration to convert videos up to many times faster."), this);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignHCenter);
  text_->setStyleSheet(QStringLiteral("color: rgb(52, 49, 58);"));
  layout->addWidget(text_);

  turnOn_ = new MGHoverButton(this);
  turnOn_->setObjectName(QStringLiteral("turnOn"));
  turnOn_->setButtonDisplayType(5);
  turnOn_->setTitle(localized("Turn On"));
  turnOn_->setFixedSize(150, 32);
  layout->addWidget(turnOn_, 0, Qt::AlignHCenter);
  connect(turnOn_, &QAbstractButton::clicked, this, [this] {
    stopAnimation();
    done(1);
  });

  timer_ = new QTimer(this);
  timer_->setInterval(kFrameIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { showFrame(currentFrame_ + 1); });

  // Runs after the labels exist, because it writes the title and, through showFrame(), the
  // picture.
  setAminType(1);
}

TurboAminWindowCtrl::~TurboAminWindowCtrl() { stopAnimation(); }

void TurboAminWindowCtrl::setAminType(int type) {
  aminType_ = type;
  const Animation a = animationFor(type);
  title_->setText(localized(a.title));
  setWindowTitle(title_->text());
  showFrame(0);
}

void TurboAminWindowCtrl::setDisplayForDownload() {
  text_->hide();
  setFixedSize(kDownloadWidth, kDownloadHeight);
  // Only type 1 is switched; a view already on another type keeps it, along with its current
  // frame.
  if (aminType_ == 1) setAminType(0);
}

int TurboAminWindowCtrl::frameCount() const { return animationFor(aminType_).frames; }

QString TurboAminWindowCtrl::frameName(int index) const {
  const Animation a = animationFor(aminType_);
  // The C++ remainder keeps the sign of the dividend, so the count is added before the second
  // remainder: with 90 frames, index -1 gives 89 and index 90 gives 0.
  const int n = ((index % a.frames) + a.frames) % a.frames;
  return QString::fromLatin1(a.format).arg(a.first + n, 2, 10, QLatin1Char('0'));
}

bool TurboAminWindowCtrl::isAnimating() const { return timer_->isActive(); }

void TurboAminWindowCtrl::showFrame(int index) {
  currentFrame_ = ((index % frameCount()) + frameCount()) % frameCount();
  const QString name = frameName(currentFrame_);
  const QImage image = aminType_ == 1 ? UIManager::sliceNamedInSpeedUpAnimation(name)
                                      : UIManager::sliceNamedInTurboModeAnimation(name);
  // An image that was not found clears the label, so the previous frame does not linger.
  animation_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void TurboAminWindowCtrl::stopAnimation() {
  if (timer_) timer_->stop();
}

// QDialog sends both Escape and closing the window here, so either way out counts as not choosing.
void TurboAminWindowCtrl::reject() {
  stopAnimation();
  done(0);
}

int TurboAminWindowCtrl::showTurboWindow(const QRect& parentRect) {
  QRect over = parentRect;
  if (over.isEmpty()) {
    QScreen* screen = QGuiApplication::primaryScreen();
    over = screen ? screen->geometry() : QRect(0, 0, width(), height());
  }
  // With a 420 x 330 window over a 1000 x 800 rectangle at 0,0, the centre is 499,399 and the
  // window moves to 289,234.
  move(over.center() - QPoint(width() / 2, height() / 2));
  showFrame(0);
  timer_->start();
  // The timer's ticks are delivered by the event loop that exec() runs, so the animation plays
  // while this call waits.
  const int result = exec();
  stopAnimation();
  return result == 1 ? 1 : 0;
}
