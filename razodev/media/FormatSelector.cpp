/*
 * Keeps one popup window at a time: builds it on demand, gives its view the stored id, and tears
 * it down in dismiss(), where the toggle, a choice, Escape and loss of activity all end. formatID_
 * outlives the windows, so a new view starts from the last choice. Requests from the view and
 * callbacks from the parameter manager arrive here and go on to the delegate or back to the view.
 * canDidmiss_ holds off closing on loss of activity during a settings run, and dismissing_ keeps a
 * second close from starting inside the first.
 */
#include "FormatSelector.h"

#include "EncFormatMgr.h"
#include "FormatSelectViewCtrl.h"
#include "IM_Logger.h"
#include "NotificationCenter.h"
#include "WindowCommon.h"

#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <utility>

namespace {

int g_fadeOutMs = FormatSelector::kDefaultFadeOutMs;

}  // namespace

FormatSelector& FormatSelector::sharedFormatSelector() {
  // Made once and kept for the life of the process.
  static FormatSelector* shared = new FormatSelector;
  return *shared;
}

FormatSelector::FormatSelector() {
  enCodecParamsManager_ = std::make_unique<EnCodecParamsManager>(catalogue_);
  enCodecParamsManager_->setDelegate(this);
}

// Detached first, so the manager cannot call back into a picker that is being destroyed.
FormatSelector::~FormatSelector() {
  if (enCodecParamsManager_) enCodecParamsManager_->setDelegate(nullptr);
}

FormatSelectViewCtrl* FormatSelector::viewController() const { return viewController_; }

int FormatSelector::fadeOutDuration() { return g_fadeOutMs; }
void FormatSelector::setFadeOutDuration(int ms) { g_fadeOutMs = ms; }

EncFormatMgr& FormatSelector::catalogue() const {
  return catalogue_ ? *catalogue_ : EncFormatMgr::sharedManager(QString(), QString());
}

void FormatSelector::setCatalogue(EncFormatMgr* catalogue) {
  // Setting the same catalogue again keeps the present manager. A window already open stays on the
  // catalogue its view was built with.
  if (catalogue == catalogue_) return;
  catalogue_ = catalogue;
  enCodecParamsManager_->setDelegate(nullptr);
  enCodecParamsManager_ = std::make_unique<EnCodecParamsManager>(catalogue_);
  enCodecParamsManager_->setDelegate(this);
}

void FormatSelector::setFormatID(int formatId) {
  formatID_ = formatId;
  if (window_ && viewController_) viewController_->setFormatItemID(formatId);
}

// ---- showing and closing -------------------------------------------------------------

void FormatSelector::popupAtLocation(const QPointF& point, QWidget* window) {
  if (show_ && window_)
    dismiss();
  else
    show(point, window);
}

void FormatSelector::buildWindow(QWidget* parentWindow) {
  auto* window = new QWidget(parentWindow ? parentWindow->window() : nullptr,
                             Qt::Tool | Qt::FramelessWindowHint);
  window->setWindowTitle(windowTitle());
  // close() must only hide the window, because windowWillClose() does the deleting.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setAutoFillBackground(true);
  auto* controller = new FormatSelectViewCtrl(&catalogue(), window);
  controller->setDelegate(this);
  window->resize(controller->size());
  controller->move(0, 0);
  window->installEventFilter(this);
  // A closed window is destroyed a turn later, when show() may already have built the next one.
  // The comparison keeps that late signal from clearing the new window's state.
  connect(window, &QObject::destroyed, this, [this](QObject* gone) {
    // The page's window took the picker with it (or a closed one went).
    if (window_ && window_ != gone) return;
    window_ = nullptr;
    viewController_ = nullptr;
    show_ = false;
  });
  window_ = window;
  viewController_ = controller;
}

void FormatSelector::show(const QPointF& point, QWidget* window) {
  try {
    if (!window_) buildWindow(window);
    // The point is the top-left corner, unflipped: the frame's origin is
    // its bottom-left corner.
    const qreal h = window_->height();
    // For a window 440 high and a point at y 700, the origin is set to y 260.
    setWindowFrameOrigin(window_, QPointF(point.x(), point.y() - h));
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (viewController_) viewController_->setFormatItemID(formatID_);
    // Set last, so after an exception on a first show the next popupAtLocation() tries to show
    // again instead of closing.
    show_ = true;
  } catch (const std::exception& e) {
    IM_Logger::share().error("Exception raised when show the format selector:%s", e.what());
  }
}

// Runs a nested event loop until the animation finishes or the window is destroyed, whichever
// comes first. Timers and other events still run meanwhile, so callers must read window_ again
// afterwards.
void FormatSelector::fadeOut() {
  if (g_fadeOutMs <= 0 || !window_) return;
  QPointer<QWidget> window = window_;
  QPropertyAnimation animation(window.data(), "windowOpacity");
  animation.setDuration(g_fadeOutMs);
  animation.setStartValue(window->windowOpacity());
  animation.setEndValue(0.0);
  animation.setEasingCurve(QEasingCurve::Linear);
  QEventLoop loop;
  connect(&animation, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
  connect(window.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  animation.start();
  // Blocking as the fade is, the user's input waits until the window is gone.
  if (animation.state() == QAbstractAnimation::Running) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void FormatSelector::dismiss() {
  if (!window_ || dismissing_) return;
  // Blocks reentry while the fade's event loop runs, and tells eventFilter() that the coming Close
  // event is the picker's own.
  dismissing_ = true;
  if (delegate_) delegate_->formatSelectorWillDismiss();
  fadeOut();
  // The page's window may have been destroyed during the fade and taken this one with it.
  if (QWidget* window = window_) {
    window->close();  // windowWillClose drops it
    windowWillClose();
  }
  show_ = false;
  // Cleared before the last callback, so a delegate that opens the picker again from there finds
  // it fully closed.
  dismissing_ = false;
  if (delegate_) delegate_->formatSelectorDidClose();
}

void FormatSelector::windowWillClose() {
  QWidget* window = window_;
  if (!window) return;
  // With the filter gone and the pointers cleared, hiding the window below cannot start another
  // close.
  window->removeEventFilter(this);
  window_ = nullptr;
  viewController_ = nullptr;
  // Deleted at the next turn of the event loop: a handler of the window
  // or its view may still be running below this call.
  window->hide();
  window->deleteLater();
}

// Tests twice, now and when the timer fires, because a settings run may begin or the window may be
// replaced or become active again in between.
void FormatSelector::windowDidResignKey() {
  if (!canDidmiss_ || !window_) return;
  QPointer<QWidget> window = window_;
  QTimer::singleShot(0, this, [this, window] {
    // Still the same picker, and it has not become active again meanwhile.
    if (!window || window != window_ || window->isActiveWindow() || !canDidmiss_) return;
    dismiss();
  });
}

bool FormatSelector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::WindowDeactivate:
        windowDidResignKey();
        break;
      case QEvent::Close:
        if (!dismissing_) {
          // Closed from outside (window manager): forget it as dismiss would.
          QTimer::singleShot(0, this, [this, w = QPointer<QObject>(watched)] {
            if (w && w == window_) dismiss();
          });
        }
        break;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          // Queued because the window is still handling this key press; the event is consumed, so
          // it goes no further.
          QTimer::singleShot(0, this, [this] { dismiss(); });
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- what the view asks --------------------------------------------------------------

void FormatSelector::selectedSubCategoryID(int formatId) {
  // Stored before the delegate is told, so formatID() already gives the new choice inside the
  // callback.
  formatID_ = formatId;
  if (delegate_) delegate_->formatSelectorDidSelectItem(formatId);
  dismiss();
}

void FormatSelector::editSubCategoryItemID(int formatId, bool isAudio) {
  enCodecParamsManager_->editFormatForID(formatId, isAudio);
}

void FormatSelector::deleteCustomSubItemID(int formatId, int defaultId) {
  enCodecParamsManager_->deleteCustomFormatForID(formatId);
  // With 12 chosen, deleting 12 with default 3 makes 3 the chosen id, while deleting 9 leaves 12.
  // This comes before the notification, so observers read the updated id.
  if (formatId >= 0 && formatId == formatID_ && defaultId >= 0) formatID_ = defaultId;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      CustomFormatItemDidRemoveNotification, QVariant::fromValue(static_cast<QObject*>(this)),
      {{KeyRemovedFormatItemID, formatId}, {KeyDefaultFormatItemID, defaultId}});
}

// ---- what the encode parameter manager tells ----------------------------------------

void FormatSelector::beginAddCustomFormat() { canDidmiss_ = false; }

void FormatSelector::endAddCustomFormat() {
  canDidmiss_ = true;
  // The flag is reset as it is read, so accepted settings close the picker for one run only.
  if (std::exchange(closeAfterSettings_, false)) {
    // Closed at the next turn of the event loop, as after any choice: the
    // view's handler that opened the settings still runs below this call.
    QPointer<QWidget> window = window_;
    QTimer::singleShot(0, this, [this, window] {
      if (window && window == window_) dismiss();
    });
    return;
  }
  if (window_) {
    window_->raise();
    window_->activateWindow();
  }
}

void FormatSelector::changedCurrentParam(const FormatItemPtr& item) {
  if (!item || !delegate_ || !enCodecParamsManager_) return;
  const tagEncodeParamEx* settings = enCodecParamsManager_->currntEncodeParam();
  // A refusal returns before any state changes, so the stored id stays and the picker remains
  // open.
  if (!settings || !delegate_->formatSelectorDidChangeSettings(item->iD(), *settings)) return;
  formatID_ = item->iD();
  closeAfterSettings_ = true;
}

void FormatSelector::addCustomFormatSuccessed(int formatId) {
  // Only the view moves to the new format; formatID_ changes once the user clicks it.
  if (viewController_) viewController_->setFormatItemID(formatId);
}
