/*
 * Fills a panel with one picture above one line of text and keeps the two centred as a block. The
 * constructor builds all the labels inside view_, hides the title, the second picture and the
 * second text, and makes the controller a child of the view, so deleting the view deletes the
 * controller too. From then on the event filter runs layoutView() at each resize or show of the
 * panel and lets the event go on.
 */
#include "IntroduceViewCtrl.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "Bundle.h"
#include "UIManager.h"

IntroduceViewCtrl::IntroduceViewCtrl(QWidget* parentView) {
  view_ = new QWidget(parentView);
  view_->setObjectName(QStringLiteral("IntroduceView"));
  view_->setAutoFillBackground(true);
  setParent(view_);
  lblTitle_ = new QLabel(view_);
  img1_ = new QLabel(view_);
  img2_ = new QLabel(view_);
  lblText1_ = new QLabel(view_);
  lblText2_ = new QLabel(view_);
  lblTitle_->hide();
  img2_->hide();
  lblText2_->hide();

  img1_->setScaledContents(true);
  img1_->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInIllustration(QStringLiteral("illustration-92_"))));
  img1_->resize(kPictureWidth, kPictureHeight);
  lblText1_->setObjectName(QStringLiteral("IntroduceText"));
  lblText1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblText1_->setWordWrap(true);
  QPalette pal = lblText1_->palette();
  pal.setColor(QPalette::WindowText, QColor(52, 49, 58));
  lblText1_->setPalette(pal);
  lblText1_->setText(platform::LocalizedString(
      QStringLiteral("Copy Video URL then click Paste URL button to start downloading")));
  view_->installEventFilter(this);
  view_->hide();
  layoutView();
}

bool IntroduceViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    layoutView();
  return QObject::eventFilter(watched, event);
}

void IntroduceViewCtrl::layoutView() {
  if (!view_) return;
  // Picture and text as one block in the middle of the list's area.
  const int w = view_->width();
  const int textHeight = 40;
  const int block = kPictureHeight + 12 + textHeight;
  // At a height of 500 the block of 252 starts at 124; at a height of 200 the margin of 10 applies
  // instead of a negative top.
  const int top = std::max(10, (view_->height() - block) / 2);
  img1_->setGeometry((w - kPictureWidth) / 2, top, kPictureWidth, kPictureHeight);
  lblText1_->setGeometry(20, top + kPictureHeight + 12, std::max(0, w - 40), textHeight);
}
