/*
 * Wraps the mode controls in a fixed-size dialog with its own title strip and runs it modally.
 * Mode, projection and delegate are held here until loadWindow builds the view controller, and
 * setters pass later changes on to it. Close and Escape are caught by the event filter and lead to
 * windowShouldClose, which ends the modal loop with kAbortCode.
 */
#include "VideoModeSettingWndCtrl.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>

#include "BackgroundView.h"
#include "Bundle.h"
#include "VideoModeSettingViewController.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

QPointF VideoModeSettingWndCtrl::originOverParent(const QRectF& parentFrame, const QSizeF& size) {
  // The frame is bottom-up, so y plus height is its top edge and the window hangs below it. For x,
  // a parent at 100 and 800 wide with a window 380 wide gives 100 + 420 * 0.5 = 310.
  const qreal x = parentFrame.x() + (parentFrame.width() - size.width()) * 0.5;
  const qreal top = parentFrame.y() + parentFrame.height() - kParentTopGap;
  return QPointF(x, top - size.height());
}

VideoModeSettingWndCtrl::VideoModeSettingWndCtrl(int viewStyle, QObject* parent)
    : QObject(parent), style_(viewStyle) {}

VideoModeSettingWndCtrl::~VideoModeSettingWndCtrl() {
  delegate_ = nullptr;
  // Detached first, so nothing during the teardown reaches the delegate.
  if (viewController_) viewController_->setDelegate(nullptr);
  // The window owns the view, whose controls call into the controller, so it goes before the
  // controller.
  delete window_;
  delete viewController_;
}

void VideoModeSettingWndCtrl::setVideoMode(int mode) {
  mode_ = mode;
  if (viewController_) viewController_->setMode(mode);
}

int VideoModeSettingWndCtrl::videoMode() const {
  // A click on a mode button changes the controller's mode but not mode_, so the controller is
  // asked once it exists.
  return viewController_ ? viewController_->mode() : mode_;
}

void VideoModeSettingWndCtrl::setProjection(int projection) {
  projection_ = projection;
  if (viewController_) viewController_->setProjection(projection);
}

int VideoModeSettingWndCtrl::projection() const {
  return viewController_ ? viewController_->projection() : projection_;
}

void VideoModeSettingWndCtrl::setDelegate(VideoModeSettingDelegate* delegate) {
  delegate_ = delegate;
  if (viewController_) viewController_->setDelegate(delegate);
}

QDialog* VideoModeSettingWndCtrl::window() {
  if (!window_) loadWindow();
  return window_;
}

void VideoModeSettingWndCtrl::loadWindow() {
  if (window_) return;
  window_ = new QDialog();
  // Kept as a plain object pointer for the comparison in eventFilter.
  windowObject_ = window_.data();
  window_->setObjectName(QStringLiteral("VideoModeSettingWndCtrl"));
  window_->setWindowTitle(platform::Bundle::main().localizedString(windowTitle()));
  window_->setAutoFillBackground(true);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, windowBackgroundColor());
  window_->setPalette(palette);
  window_->installEventFilter(this);

  // The title strip: blue, with the window's title in white.
  titleBarView_ = new BackgroundView();
  titleBarView_->setBackgroundColor(titleBarColor());
  titleBarView_->setBoundsToMask(1);
  lblWindowTitle_ = new QLabel(window_->windowTitle(), titleBarView_);
  lblWindowTitle_->setAlignment(Qt::AlignCenter);
  QPalette titlePalette = lblWindowTitle_->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  lblWindowTitle_->setPalette(titlePalette);
  titleBarView_->resize(VideoModeSettingViewController::kViewWidth, int(kTitleStripHeight));
  addViewToTitleBar(window_, titleBarView_, 0);
  zoomButtonHidden(window_, true);
  miniButtonHidden(window_, true);

  viewController_ = new VideoModeSettingViewController(style_);
  // Mode, projection and delegate are handed over before view() is called, because building the
  // view shows the first two and reports the mode to the delegate.
  viewController_->setMode(mode_);
  viewController_->setProjection(projection_);
  viewController_->setDelegate(delegate_);

  QWidget* view = viewController_->view();
  const int titleHeight = int(heightOfTitleBar(window_));
  // The window fits the view under the title strip and is not resizable.
  window_->setFixedSize(view->width(), view->height() + titleHeight);
  // This passes ownership of the view to the window. setParent also hides a widget, hence the
  // show() below.
  view->setParent(window_);
  view->move(0, titleHeight);
  view->show();
  lblWindowTitle_->setGeometry(0, 0, view->width(), titleHeight);
  titleBarView_->raise();
}

int VideoModeSettingWndCtrl::runModal(QWidget* parentWindow) {
  QDialog* dialog = window();
  if (parentWindow) {
    const QRectF parentFrame = windowFrame(parentWindow->window());
    setWindowFrameOrigin(dialog, originOverParent(parentFrame, QSizeF(dialog->size())));
  }
  dialog->setWindowModality(Qt::ApplicationModal);
  const int code = dialog->exec();
  // A dialog ended by other means than closing counts as closed too.
  return code == QDialog::Rejected || code == QDialog::Accepted ? kAbortCode : code;
}

bool VideoModeSettingWndCtrl::windowShouldClose(QWidget*) {
  if (window_) {
    // done() makes a running exec() return kAbortCode to runModal.
    if (window_->isVisible()) window_->done(kAbortCode);
    window_->hide();
  }
  return true;
}

bool VideoModeSettingWndCtrl::eventFilter(QObject* watched, QEvent* event) {
  // Compared as plain objects, and the dialog found by its meta-object: the
  // window's last events arrive while it is being torn down and no longer
  // is a dialog.
  QDialog* dialog = watched == windowObject_ ? qobject_cast<QDialog*>(watched) : nullptr;
  if (dialog) {
    // Returning true keeps the event from QDialog, whose own close handling would reject the
    // dialog with another code.
    if (event->type() == QEvent::Close) {
      windowShouldClose(dialog);
      event->accept();
      return true;
    }
    // Escape is stopped for the same reason; other keys pass through to the dialog.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      windowShouldClose(dialog);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
