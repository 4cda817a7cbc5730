/*
 * Builds one fixed-size confirmation dialog and reuses it for every delete question. The static
 * show functions differ only in the message type and check box visibility they pass to showModal,
 * which positions the shared dialog, resets it and blocks in exec() until a button or a rejection
 * calls done(). The number given to done() travels back through runModal to the caller. This code
 * deletes nothing itself; it only reports the choice.
 */
#include "DeleteModalWindowCtr.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <mutex>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "DialogPlacement.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "UIManager.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

constexpr int kWidth = 420;
constexpr int kHeight = 150;

}  // namespace

// The lock covers creation alone. The dialog is a widget, so the first call and all use of the
// result belong on the GUI thread. It has no parent and is never deleted here, so it outlives the
// windows it is placed over.
DeleteModalWindowCtr* DeleteModalWindowCtr::shareDeleteModalWindowCtr() {
  static std::mutex mutex;
  static DeleteModalWindowCtr* shared = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!shared) shared = new DeleteModalWindowCtr;
  return shared;
}

DeleteModalWindowCtr::DeleteModalWindowCtr(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DeleteModalWindow"));
  setFixedSize(kWidth, kHeight);
  titleStrip_ = new BackgroundView(this);
  titleText_ = new QLabel(this);
  iconView_ = new QLabel(this);
  lblTip_ = new QLabel(this);
  checkButton_ = new MGCheckButton(this);
  cancelButton_ = new MGHoverButton(this);
  deleteButton_ = new MGHoverButton(this);

  setUpDialogChrome(this, titleStrip_, titleText_);
  const QString name = CommonFunUI::bundleDisplayName();
  titleText_->setText(name);
  setWindowTitle(name);

  iconView_->setGeometry(20, 30, 48, 48);
  iconView_->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInMain(QStringLiteral("MessageBox_Warning")))
          .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  lblTip_->setGeometry(84, 30, kWidth - 104, 40);
  lblTip_->setWordWrap(true);
  QFont bold = lblTip_->font();
  bold.setPixelSize(13);
  bold.setBold(true);
  lblTip_->setFont(bold);
  QPalette pal = lblTip_->palette();
  pal.setColor(QPalette::WindowText, bodyTextColor());
  lblTip_->setPalette(pal);
  checkButton_->setGeometry(84, 76, kWidth - 104, 20);
  checkButton_->setTextColor(bodyTextColor());
  cancelButton_->setButtonDisplayType(2);
  deleteButton_->setButtonDisplayType(3);
  cancelButton_->setTitle(localized("Cancel"));
  // Laid out from the right edge with a margin of 20 and a gap of 10: Cancel starts at x = 210 and
  // Delete at x = 310, both at y = 102.
  cancelButton_->setGeometry(kWidth - 20 - 90 - 10 - 90, kHeight - 20 - 28, 90, 28);
  deleteButton_->setGeometry(kWidth - 20 - 90, kHeight - 20 - 28, 90, 28);
  cancelButton_->setFocusPolicy(Qt::StrongFocus);
  deleteButton_->setFocusPolicy(Qt::StrongFocus);
  connect(cancelButton_, &QAbstractButton::clicked, this, &DeleteModalWindowCtr::cancelButton);
  connect(deleteButton_, &QAbstractButton::clicked, this, &DeleteModalWindowCtr::deleteButtion);
  // Must come last, because it writes to the label, the check box and both buttons.
  setDisplayType(0);
}

void DeleteModalWindowCtr::setDisplayType(int type) {
  lblTip_->setText(type == 1
                       ? localized("Are you sure you want to delete all item(s)?")
                       : localized("Are you sure you want to delete the item(s) from the list?"));
  deleteButton_->setTitle(localized("Delete"));
  checkButton_->setTitle(localized("Delete original file(s) as well."));
  checkButton_->setTextColor(bodyTextColor());
  // The dialog is shared, so a check left from the previous question would otherwise carry over
  // and add file deletion to this one.
  checkButton_->setState(0);
  cancelButton_->setFocus();
}

void DeleteModalWindowCtr::setFrameOriginWithParentRect(const QRect& parentRect) {
  if (parentRect.isNull() || parentRect.isEmpty()) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    return;
  }
  // A 1000 x 700 parent at (100, 100) gives dx = 580 and dy = 550, so the dialog lands at (390,
  // 375). With a parent smaller than the dialog the differences are negative and it overhangs on
  // both sides.
  const int dx = parentRect.width() - width();
  const int dy = parentRect.height() - height();
  move(parentRect.x() + dx / 2, parentRect.y() + dy / 2);
}

int DeleteModalWindowCtr::runModal() {
  setWindowModality(Qt::ApplicationModal);
  raise();
  activateWindow();
  cancelButton_->setFocus();
  return exec();
}

void DeleteModalWindowCtr::cancelButton() {
  hide();
  done(kAnswerCancel);
}

// The file-deleting answer needs state 1. When the check box is hidden the state stays at the 0
// set by setDisplayType, so the answer is then kAnswerDelete.
void DeleteModalWindowCtr::deleteButtion() {
  hide();
  done(checkButton_->state() == 1 ? kAnswerDeleteFiles : kAnswerDelete);
}

// Escape and closing the window arrive here and count as Cancel. cancelButton must therefore end
// with done(), since calling reject() there would recurse.
void DeleteModalWindowCtr::reject() { cancelButton(); }

int DeleteModalWindowCtr::showModal(const QRect& parentRect, int type, bool checkVisible) {
  DeleteModalWindowCtr* dialog = shareDeleteModalWindowCtr();
  dialog->setFrameOriginWithParentRect(parentRect);
  dialog->setDisplayType(type);
  dialog->checkButton_->setVisible(checkVisible);
  return dialog->runModal();
}

int DeleteModalWindowCtr::showDeleteOneItemTip(const QRect& parentRect) {
  return showModal(parentRect, 0, true);
}
int DeleteModalWindowCtr::showDeleteItemsTip(const QRect& parentRect) {
  return showModal(parentRect, 0, true);
}
int DeleteModalWindowCtr::showDeleteAllItemsTip(const QRect& parentRect) {
  return showModal(parentRect, 1, true);
}
int DeleteModalWindowCtr::showDeleteItemsTipHiddenCheck(const QRect& parentRect) {
  return showModal(parentRect, 0, false);
}
int DeleteModalWindowCtr::showDeleteAllItemsTipHiddenCheck(const QRect& parentRect) {
  return showModal(parentRect, 1, false);
}
