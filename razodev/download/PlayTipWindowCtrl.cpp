#include "PlayTipWindowCtrl.h"

#include <QLabel>

#include "Bundle.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"

PlayTipWindowCtrl::PlayTipWindowCtrl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PlayTipWindow"));
  setFixedSize(400, 140);
  lblTip_ = new QLabel(this);
  lblTip_->setGeometry(20, 20, 360, 40);
  lblTip_->setWordWrap(true);
  checkBtn_ = new MGCheckButton(this);
  checkBtn_->setGeometry(20, 66, 360, 20);
  cancelBtn_ = new MGHoverButton(this);
  playBtn_ = new MGHoverButton(this);
  cancelBtn_->setButtonDisplayType(2);
  playBtn_->setButtonDisplayType(3);
  cancelBtn_->setTitle(platform::LocalizedString(QStringLiteral("Cancel")));
  playBtn_->setTitle(platform::LocalizedString(QStringLiteral("Play")));
  cancelBtn_->setGeometry(190, 96, 90, 28);
  playBtn_->setGeometry(290, 96, 90, 28);
  connect(cancelBtn_, &QAbstractButton::clicked, this, &PlayTipWindowCtrl::cancelAction);
  connect(playBtn_, &QAbstractButton::clicked, this, &PlayTipWindowCtrl::playAction);
}

void PlayTipWindowCtrl::cancelAction() {
  hide();
  done(0);
  if (delegate_) delegate_->cancelWillEndPlay(this);
}

void PlayTipWindowCtrl::playAction() {
  hide();
  done(1);
  if (delegate_) delegate_->resumeWillPlay(this);
}
