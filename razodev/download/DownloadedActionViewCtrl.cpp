/*
 * Turns clicks on five buttons into numeric action types and hands them to the current delegate
 * through report(). The display methods switch between a file set (delete, convert, transfer) and
 * a conversion set (pause, stop). setPauseAction and setStartAction change the pause button's
 * picture together with the flag its click handler reads. Positions are worked out from the
 * widget's size again on each resize, for hidden buttons as well as visible ones.
 */
#include "DownloadedActionViewCtrl.h"

#include "Bundle.h"
#include "DownloadButtonSkin.h"
#include "DownloadedActionDelegate.h"
#include "MGHoverButton.h"
#include "OVHoverButton.h"
#include "UIManager.h"

using DownloadButtonSkin::showButton;
using DownloadButtonSkin::skin;

DownloadedActionViewCtrl::DownloadedActionViewCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DownloadedActionView"));
  resize(kWidth, kHeight);
  deleteButton_ = new OVHoverButton(this);
  converterButton_ = new MGHoverButton(this);
  transferButton_ = new MGHoverButton(this);
  pauseButton_ = new OVHoverButton(this);
  deleteConverterButton_ = new OVHoverButton(this);

  converterButton_->setTitle(QStringLiteral("Converter"));
  transferButton_->setTitle(platform::LocalizedString(QStringLiteral("Add to Edit List")));
  converterButton_->setButtonDisplayType(2);
  transferButton_->setButtonDisplayType(2);
  skin(deleteConverterButton_, "mainform-745", "mainform-747");
  skin(deleteButton_, "Slice-picture-1265_", "Slice-picture-1267_");
  deleteButton_->setToolTip(platform::LocalizedString(QStringLiteral("Delete")));
  // Sets the flag and the picture together, so the first click on the button pauses.
  setPauseAction();

  connect(deleteButton_, &QAbstractButton::clicked, this, [this] { report(kActionDelete); });
  connect(converterButton_, &QAbstractButton::clicked, this, [this] { report(kActionConvert); });
  connect(transferButton_, &QAbstractButton::clicked, this, [this] { report(kActionTransfer); });
  connect(deleteConverterButton_, &QAbstractButton::clicked, this, [this] { report(kActionStop); });
  // The flag is read at click time, so this one connection serves both roles of the button.
  connect(pauseButton_, &QAbstractButton::clicked, this, [this] {
    if (pauseAction_)
      pauseConverter();
    else
      resumeConverter();
  });
  layoutButtons();
  displayWithDownloaed();
}

DownloadedActionViewCtrl::~DownloadedActionViewCtrl() = default;

void DownloadedActionViewCtrl::report(int type) {
  // With no delegate set the click is dropped, though the pause button still changes its role.
  if (delegate_) delegate_->downloadedActionChangedWithType(type);
}

void DownloadedActionViewCtrl::displayWithDownloaed() {
  // The conversion controls share the place of the text buttons: they show
  // only while a conversion runs.
  showButton(pauseButton_, false);
  showButton(deleteConverterButton_, false);
  showButton(deleteButton_, true);
  showButton(converterButton_, true);
  showButton(transferButton_, true);
}

void DownloadedActionViewCtrl::displayWithOnlyDelete() {
  showButton(pauseButton_, false);
  showButton(deleteConverterButton_, false);
  showButton(deleteButton_, true);
  showButton(converterButton_, false);
  showButton(transferButton_, false);
}

void DownloadedActionViewCtrl::displayWithConverter() { displayWithOnlyDelete(); }

void DownloadedActionViewCtrl::displayWithConverterFinish() { displayWithOnlyDelete(); }

void DownloadedActionViewCtrl::displayWithConvertering() {
  showButton(pauseButton_, true);
  showButton(deleteConverterButton_, true);
  showButton(deleteButton_, false);
  showButton(converterButton_, false);
  showButton(transferButton_, false);
}

void DownloadedActionViewCtrl::setPauseAction() {
  pauseAction_ = true;
  skin(pauseButton_, "mainform-761", "mainform-763");
}

void DownloadedActionViewCtrl::setStartAction() {
  pauseAction_ = false;
  skin(pauseButton_, "mainform-769", "mainform-771");
}

void DownloadedActionViewCtrl::pauseConverter() {
  report(kActionPause);
  // Flips after the report, so a delegate that asks isPauseAction() during the call still sees the
  // role that was clicked.
  setStartAction();
}

void DownloadedActionViewCtrl::resumeConverter() {
  report(kActionResume);
  setPauseAction();
}

void DownloadedActionViewCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No QLayout manages the buttons; without this call they would keep their old places when a row
  // resizes the strip.
  layoutButtons();
}

void DownloadedActionViewCtrl::layoutButtons() {
  // Right to left: delete, "Add to Edit List", "Converter"; the conversion
  // controls share the place of the two text buttons.
  const int cy = height() / 2;
  // At 270 by 81, right is 258 and cy is 40: delete starts at x 234, transfer at 114, converter at
  // 16, stop at 200 and pause at 168. Stop and pause lie on top of transfer, so the two sets must
  // not be shown together.
  const int right = width() - 12;
  deleteButton_->setGeometry(right - 24, cy - 12, 24, 24);
  transferButton_->setGeometry(right - 24 - 10 - 110, cy - 13, 110, 26);
  converterButton_->setGeometry(right - 24 - 10 - 110 - 8 - 90, cy - 13, 90, 26);
  deleteConverterButton_->setGeometry(right - 24 - 10 - 24, cy - 12, 24, 24);
  pauseButton_->setGeometry(right - 24 - 10 - 24 - 8 - 24, cy - 12, 24, 24);
}
