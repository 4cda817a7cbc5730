/*
 * Puts five command buttons on a strip over the right end of a download row and turns their clicks
 * into numbered reports. The task state passed in picks which buttons show. Each click goes
 * through report() to a single delegate, so the strip itself never touches a download. Places are
 * counted from the right and bottom edges and worked out again on each resize.
 */
#include "DownloadingActionViewCtrl.h"

#include "DownloadButtonSkin.h"
#include "DownloadingActionDelegate.h"
#include "OVHoverButton.h"
#include "UIManager.h"

using DownloadButtonSkin::showButton;
using DownloadButtonSkin::skin;

DownloadingActionViewCtrl::DownloadingActionViewCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DownloadingActionView"));
  resize(kWidth, kHeight);
  deleteButton_ = new OVHoverButton(this);
  pauseButton_ = new OVHoverButton(this);
  retryButton_ = new OVHoverButton(this);
  resumeButton_ = new OVHoverButton(this);
  stopButton_ = new OVHoverButton(this);
  skin(pauseButton_, "mainform-761", "mainform-763");
  skin(retryButton_, "mainform-753", "mainform-754");
  skin(resumeButton_, "mainform-769", "mainform-771");
  skin(stopButton_, "mainform-745", "mainform-747");
  skin(deleteButton_, "Slice-picture-1265_", "Slice-picture-1267_");
  const std::pair<OVHoverButton*, int> actions[] = {{deleteButton_, kActionDelete},
                                                    {pauseButton_, kActionPause},
                                                    {retryButton_, kActionRetry},
                                                    {resumeButton_, kActionResume},
                                                    {stopButton_, kActionStop}};
  for (const auto& [button, type] : actions) {
    // Before C++20 a lambda may not capture a structured binding, so the number is copied into a
    // plain local first.
    const int t = type;
    connect(button, &QAbstractButton::clicked, this, [this, t] { report(t); });
  }
  // A widget that is not yet shown gets its resize event only when it is shown, so the first
  // layout is done here.
  layoutButtons();
}

DownloadingActionViewCtrl::~DownloadingActionViewCtrl() = default;

void DownloadingActionViewCtrl::report(int type) {
  // The delegate is read at click time, so setDelegate() redirects all five buttons without
  // reconnecting them. With none set, a click does nothing.
  if (delegate_) delegate_->downloadingActionChangedWithType(type);
}

void DownloadingActionViewCtrl::displayWithMediaDownloadTask() { showButton(deleteButton_, true); }

void DownloadingActionViewCtrl::setButtonStateWithTaskState(int state) {
  if (state > 9) {
    showButton(retryButton_, false);
    return;
  }
  bool del = true, pause = false, retry = false, resume = false, stop = false;
  switch (state) {
    case 0:
    case 1:
      stop = true;
      break;
    case 2:
      retry = true;
      break;
    case 4:
    case 5:
      pause = true;
      break;
    case 6:
      resume = true;
      break;
    case 8:
    case 9:
      del = false;
      break;
    default:  // 3, 7 and anything below 0
      break;
  }
  // All five are set on this path, so none is left over from the state before.
  showButton(deleteButton_, del);
  showButton(pauseButton_, pause);
  showButton(retryButton_, retry);
  showButton(resumeButton_, resume);
  showButton(stopButton_, stop);
}

void DownloadingActionViewCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutButtons();
}

void DownloadingActionViewCtrl::layoutButtons() {
  // The strip lies on the right end of its row, bottom to bottom: each
  // button takes the row's place of the same command.
  const int y = height() - kHeight + kSlotTopInRow;
  // At 120 by 81, delete lands at x 2, stop at 36 and the shared slot at 70, all at y 28.
  const auto place = [&](OVHoverButton* b, int fromRight) {
    b->setGeometry(width() - fromRight, y, kButtonSize, kButtonSize);
  };
  place(deleteButton_, kDeleteSlotFromRight);
  place(stopButton_, kStopSlotFromRight);
  for (OVHoverButton* b : {pauseButton_, retryButton_, resumeButton_}) place(b, kStateSlotFromRight);
}
