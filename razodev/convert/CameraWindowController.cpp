#include "CameraWindowController.h"

#include <QLabel>
#include <QProgressBar>

#include "Bundle.h"
#include "CameraWindowControllerDelegate.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

}  // namespace

CameraWindowController::CameraWindowController(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CameraWindowController"));
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(239, 239, 239));
  setPalette(pal);

  messageText_ = new QLabel(localized("Load Camcorder Files..."), this);
  messageText_->setObjectName(QStringLiteral("message"));
  messageText_->setGeometry(24, 18, kWidth - 48, 20);
  messageText_->setStyleSheet(QStringLiteral("color: rgb(52, 49, 58);"));

  // The platform's busy bar, animating on its own, and the skin's frame
  // animation over the same strip.
  progressIndicator_ = new QProgressBar(this);
  progressIndicator_->setObjectName(QStringLiteral("progress"));
  progressIndicator_->setTextVisible(false);
  progressIndicator_->setGeometry(24, 50, kWidth - 48, 8);
  mgProgressIndicator_ = new MGProgressIndicator(this);
  mgProgressIndicator_->setObjectName(QStringLiteral("skinnedProgress"));
  mgProgressIndicator_->setGeometry(24, 64, kWidth - 48, 12);
  mgProgressIndicator_->initCoverAnimcationImages();

  cancle_ = new MGHoverButton(this);
  cancle_->setObjectName(QStringLiteral("cancel"));
  cancle_->setButtonDisplayType(3);
  cancle_->setTitle(localized("Cancel"));
  cancle_->setGeometry(kWidth - 24 - 90, kHeight - 18 - 28, 90, 28);
  connect(cancle_, &QAbstractButton::clicked, this, [this] { cancelLoadCamraVideo(); });
}

CameraWindowController::~CameraWindowController() { stopAnimation(); }

void CameraWindowController::setHiddenCancel() {
  isHiddenCancle_ = true;
  cancle_->setVisible(false);
  setFixedSize(kWidth, kHeightWithoutCancel);
}

void CameraWindowController::startAnimation() {
  progressIndicator_->setRange(0, 0);  // busy: the bar runs by itself
  mgProgressIndicator_->startAnimation();
  animating_ = true;
}

void CameraWindowController::stopAnimation() {
  if (!animating_) return;
  mgProgressIndicator_->stopAnimation();
  progressIndicator_->setRange(0, 1);
  animating_ = false;
}

void CameraWindowController::runModalWindow(QWidget* parentWindow) {
  if (parentWindow && parentWidget() != parentWindow) setParent(parentWindow, Qt::Dialog);
  setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
  if (parentWindow) {
    const QRect pf = parentWindow->geometry();
    move(pf.x() + (pf.width() - width()) / 2, pf.y());
  }
  cancle_->setVisible(!isHiddenCancle_);
  startAnimation();
  show();
  raise();
  activateWindow();
}

void CameraWindowController::closeWindow() {
  stopAnimation();
  hide();
}

void CameraWindowController::cancelLoadCamraVideo() {
  if (delegate_) delegate_->notifyCancelLoadCameraVideo();
  closeWindow();
}

// Escape and the close box cancel as the button does; without the button
// the load cannot be cancelled, and they do nothing.
void CameraWindowController::reject() {
  if (!isHiddenCancle_) cancelLoadCamraVideo();
}
