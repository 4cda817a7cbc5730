#include "QuitCheckDialogboxController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "BackgroundView.h"
#include "Bundle.h"
#include "DeleteModalWindowCtr.h"
#include "DialogPlacement.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "UIManager.h"
#include "UserDefaults.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

constexpr int kWidth = 440;

}  // namespace

QuitCheckDialogboxController::QuitCheckDialogboxController(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("QuitCheckDialogbox"));
  setFixedSize(kWidth, kHeight);
  titleStrip_ = new BackgroundView(this);
  titleText_ = new QLabel(this);
  iconView_ = new QLabel(this);
  message_ = new QLabel(this);
  checkButton_ = new MGCheckButton(this);
  okButton_ = new MGHoverButton(this);
  cancelButton_ = new MGHoverButton(this);

  setUpDialogChrome(this, titleStrip_, titleText_);
  titleStrip_->setBottomLineColor(dialogTitleBarColor());
  titleText_->setText(localized("Razodev"));
  setWindowTitle(titleText_->text());
  iconView_->setGeometry(20, 30, 48, 48);
  iconView_->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("MessageBox_Qustion")))
          .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  message_->setGeometry(84, 30, kWidth - 104, 56);
  message_->setWordWrap(true);
  QPalette pal = message_->palette();
  pal.setColor(QPalette::WindowText, DeleteModalWindowCtr::bodyTextColor());
  message_->setPalette(pal);
  checkButton_->setTitle(localized("Don't ask me again"));
  checkButton_->setTextColor(DeleteModalWindowCtr::bodyTextColor());
  okButton_->setButtonDisplayType(3);
  cancelButton_->setButtonDisplayType(3);
  cancelButton_->setTitle(localized("Cancel"));
  okButton_->setTitle(localized("OK"));
  okButton_->setFocusPolicy(Qt::StrongFocus);
  cancelButton_->setFocusPolicy(Qt::StrongFocus);
  connect(okButton_, &QAbstractButton::clicked, this, &QuitCheckDialogboxController::clickQuit);
  connect(cancelButton_, &QAbstractButton::clicked, this,
          &QuitCheckDialogboxController::clickCancel);
}

QuitCheckDialogboxController::~QuitCheckDialogboxController() = default;

QString QuitCheckDialogboxController::defaultsKeyForType(int type) {
  if (type == 5) return QStringLiteral("isShowquitWhentaskRunning");
  if (type == 2) return QStringLiteral("AlertWhenDeleteAllDownloading");
  return QStringLiteral("AlertWhenDeleteDownloading");
}

int QuitCheckDialogboxController::runModalForType(int type) {
  type_ = type;
  int height = kHeight;
  QWidget* defaultButton = nullptr;
  switch (type) {
    case 0:
    case 1:
    case 2:
      message_->setText(
          type == 2
              ? localized(
                    "Are you sure you want to delete all of the tasks from the downloading queue?")
              : localized(
                    "Are you sure you want to delete these task(s) from the downloading queue?"));
      okButton_->setTitle(localized("Delete"));
      defaultButton = cancelButton_;
      height -= 15;
      break;
    case 5:
      message_->setText(localized("Some tasks are in progress, are you sure you want to quit?"));
      okButton_->setTitle(localized("Quit"));
      defaultButton = okButton_;
      break;
    default:
      break;
  }
  checkButton_->setVisible(true);
  setFixedSize(kWidth, height);
  checkButton_->setGeometry(84, height - 20 - 28 - 4, 200, 20);
  cancelButton_->setGeometry(kWidth - 20 - 90 - 10 - 90, height - 20 - 28, 90, 28);
  okButton_->setGeometry(kWidth - 20 - 90, height - 20 - 28, 90, 28);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height) / 2);
  }
  answer_ = kAnswerCancelled;
  setWindowModality(Qt::ApplicationModal);
  if (defaultButton) defaultButton->setFocus();
  exec();
  return answer_;
}

void QuitCheckDialogboxController::clickQuit() {
  if (checkButton_->state() == 1) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(false, defaultsKeyForType(type_));
    defaults.synchronize();
  }
  answer_ = kAnswerConfirmed;
  hide();
  done(kAnswerConfirmed);
}

void QuitCheckDialogboxController::clickCancel() {
  answer_ = kAnswerCancelled;
  hide();
  done(kAnswerCancelled);
}

void QuitCheckDialogboxController::reject() { clickCancel(); }
