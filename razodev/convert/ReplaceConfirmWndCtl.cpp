/*
 * Asks whether to replace a file and turns the button pressed, together with the check box, into
 * one result code. Call hideApplyToAllButton() before setMessage(), because the fitted height
 * depends on whether the box is hidden; showCustomDialog() then blocks until a click handler ends
 * the run through answer(). The geometry recorded in the constructor is the base of every fit, so
 * a long message does not leave the reused dialog taller for the next one.
 */
#include "ReplaceConfirmWndCtl.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "Bundle.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// The window as laid out: the message at the top, the hint under it, the
// check box, and the buttons along the bottom.
constexpr int kMargin = 20;
constexpr int kMessageTop = 18;
constexpr int kMessageHeight = 34;
constexpr int kTipGap = 8;
constexpr int kButtonHeight = 28;
constexpr int kBottomMargin = 16;

}  // namespace

ReplaceConfirmWndCtl::ReplaceConfirmWndCtl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReplaceConfirmWnd"));
  _lblMessage = new QLabel(this);
  _lblMessage->setWordWrap(true);
  _lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _lblRenameTip = new QLabel(this);
  _btnApplyToAll = new QCheckBox(this);
  _btnCancel = new QPushButton(this);
  _btnYes = new QPushButton(this);
  _btnNO = new QPushButton(this);
  _btnYes->setDefault(true);
  connect(_btnYes, &QPushButton::clicked, this, &ReplaceConfirmWndCtl::clickYes);
  connect(_btnNO, &QPushButton::clicked, this, &ReplaceConfirmWndCtl::clickNo);
  connect(_btnCancel, &QPushButton::clicked, this, &ReplaceConfirmWndCtl::clickCancel);

  // The base layout gives a message 420 wide from y 18 to 52, with the hint starting at y 60.
  _rectOriginMessageFrame = QRect(kMargin, kMessageTop, kWindowWidth - 2 * kMargin, kMessageHeight);
  _pointOriginRenameTip = QPoint(kMargin, kMessageTop + kMessageHeight + kTipGap);
  _sizeOriginWindow = QSize(kWindowWidth, kWindowHeight);
  _lblMessage->setGeometry(_rectOriginMessageFrame);
  _lblRenameTip->setGeometry(QRect(_pointOriginRenameTip, QSize(kWindowWidth - 2 * kMargin, 18)));
  setFixedSize(_sizeOriginWindow);
  layoutBottom(kWindowHeight);
  awakeFromNib();
}

ReplaceConfirmWndCtl::~ReplaceConfirmWndCtl() = default;

// Runs from the constructor, so the bold font is in place before setMessage() measures with it.
void ReplaceConfirmWndCtl::awakeFromNib() {
  QFont tip = font();
  tip.setPointSize(11);
  _lblRenameTip->setFont(tip);
  QFont bold = font();
  bold.setPointSize(13);
  bold.setBold(true);
  _lblMessage->setFont(bold);
  _lblRenameTip->setText(localized(
      "Go to Preference and set to append a serial number to filename if it is already in use."));
  _btnApplyToAll->setText(localized("Apply to all"));
  _btnCancel->setText(localized("Stop"));
  _btnYes->setText(localized("Replace"));
  _btnNO->setText(localized("Don't Replace"));
}

// Places the bottom row for a given window height; setMessage() calls it again after each fit. At
// height 170 the buttons start at y 126, with "Stop" at x 350, "Replace" at 252 and "Don't
// Replace" at 134. The last is 110 wide instead of 90, hence the extra 20.
void ReplaceConfirmWndCtl::layoutBottom(int height) {
  const int buttonsTop = height - kBottomMargin - kButtonHeight;
  _btnApplyToAll->setGeometry(kMargin, buttonsTop + 4, 130, kButtonHeight - 8);
  _btnCancel->setGeometry(kWindowWidth - kMargin - 90, buttonsTop, 90, kButtonHeight);
  _btnYes->setGeometry(kWindowWidth - kMargin - 90 - 8 - 90, buttonsTop, 90, kButtonHeight);
  _btnNO->setGeometry(kWindowWidth - kMargin - 3 * 90 - 2 * 8 - 20, buttonsTop, 110, kButtonHeight);
}

void ReplaceConfirmWndCtl::setMessage(const QString& message) {
  // An empty text that is not null still passes and brings the window back to its base height.
  if (message.isNull()) return;
  const QFontMetrics metrics(_lblMessage->font());
  // The rectangle is far taller than needed so that only the width limits the wrapping.
  const int measured = metrics
                           .boundingRect(QRect(0, 0, _rectOriginMessageFrame.width(), 100000),
                                         Qt::TextWordWrap, message)
                           .height();
  // A text measuring 50 exceeds the base 34 by 16: the window becomes 186 high, or 156 with the
  // box hidden, and the hint moves from y 60 to 76. Shorter texts never shrink the message area.
  const int grow = measured - _rectOriginMessageFrame.height();
  int height = _sizeOriginWindow.height() + (grow > 0 ? grow : 0);
  // Without the check box row the window is that much lower; the message and
  // the hint keep their places under the top edge.
  if (_btnApplyToAll->isHidden()) height -= kHiddenRowHeight;
  const int messageHeight = std::max(measured, _rectOriginMessageFrame.height());
  _lblMessage->setGeometry(_rectOriginMessageFrame.x(), _rectOriginMessageFrame.y(),
                           _rectOriginMessageFrame.width(), messageHeight);
  _lblRenameTip->move(_pointOriginRenameTip.x(),
                      _pointOriginRenameTip.y() + messageHeight - _rectOriginMessageFrame.height());
  setFixedSize(_sizeOriginWindow.width(), height);
  layoutBottom(height);
  _lblMessage->setText(message);
}

void ReplaceConfirmWndCtl::setApplyToAllState(bool on) { _btnApplyToAll->setChecked(on); }

// Does not lay the window out again; that waits for the next setMessage(). Hiding the box keeps
// its check state, which the click handlers still read, so set it with setApplyToAllState().
void ReplaceConfirmWndCtl::hideApplyToAllButton(bool hide, bool offerDontReplace) {
  _btnApplyToAll->setHidden(hide);
  _btnNO->setHidden(hide && !offerDontReplace);
}

int ReplaceConfirmWndCtl::showCustomDialog(QWidget* parentWindow) {
  QWidget* parent = parentWindow ? parentWindow->window() : nullptr;
  // A window that already has a sheet gets a free-standing modal window.
  bool sheet = parent && parent->isVisible();
  if (sheet) {
    // Looks for another visible window-modal child of the same window; this dialog itself does not
    // count.
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != this && w->isWindow() && w->isVisible() && w->windowModality() == Qt::WindowModal)
        sheet = false;
  }
  const Qt::WindowFlags flags = windowFlags();
  // Changing the parent also hides the dialog, so the modality below is set before exec() shows
  // it.
  setParent(sheet ? parent : nullptr, flags | Qt::Dialog);
  setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
  const int response = exec();
  hide();
  // Detached again so that the parent window does not delete this reusable dialog along with its
  // own children.
  setParent(nullptr, flags | Qt::Dialog);
  return response;
}

// Stores the code for result() and ends exec() with the same value, so both agree after a button
// click.
void ReplaceConfirmWndCtl::answer(int code) {
  _result = code;
  done(code);
}

void ReplaceConfirmWndCtl::clickYes() {
  answer(_btnApplyToAll->isChecked() ? kResultReplaceAll : kResultReplace);
}
void ReplaceConfirmWndCtl::clickNo() {
  answer(_btnApplyToAll->isChecked() ? kResultSkipAll : kResultSkip);
}
void ReplaceConfirmWndCtl::clickCancel() { answer(kResultStop); }
