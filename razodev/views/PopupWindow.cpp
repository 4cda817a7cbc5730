/*
 * Runs a borderless window as a menu by filtering the events of the whole application.
 * beginFakeMenu() installs the filter and activates the window; eventFilter() watches for a press
 * outside or lost activation and calls endFakeMenu(), which removes the filter before closing.
 */
#include "PopupWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include "WindowCommon.h"

namespace {

constexpr Qt::WindowFlags kPopupFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

bool endsOrPasses(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
      return true;
    default:
      return false;
  }
}

}  // namespace

PopupWindow::PopupWindow(const QRectF& contentRect, bool defer, QWidget* parent)
    : PopupWindow(contentRect, Qt::WindowFlags(), defer, parent) {}

PopupWindow::PopupWindow(const QRectF& contentRect, Qt::WindowFlags styleMask, bool defer,
                         QWidget* parent)
    : QWidget(parent, kPopupFlags) {
  Q_UNUSED(styleMask);
  Q_UNUSED(defer);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setWindowFrame(this, contentRect);
}

PopupWindow::~PopupWindow() {
  // qApp is null once the application object is gone.
  if (filterInstalled_ && qApp) qApp->removeEventFilter(this);
}

void PopupWindow::beginFakeMenu() {
  if (!filterInstalled_) {
    qApp->installEventFilter(this);
    filterInstalled_ = true;
  }
  running_ = true;
  show();
  raise();
  activateWindow();
}

void PopupWindow::endFakeMenu() {
  if (filterInstalled_) {
    qApp->removeEventFilter(this);
    filterInstalled_ = false;
  }
  // Cleared before close(), so the deactivation that closing causes does not end the menu again.
  running_ = false;
  close();
}

void PopupWindow::windowDidResignKey() { endFakeMenu(); }

bool PopupWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!running_) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::WindowDeactivate && watched == this) {
    windowDidResignKey();
    return false;
  }
  // Tested before ownership, so wheel events over the popup itself are swallowed too.
  if (type == QEvent::Wheel) return true;
  if (!endsOrPasses(type)) return false;

  bool ours = false;
  // Qt delivers a press to the native window first and then to a widget, so both kinds of receiver
  // are compared with the popup.
  if (auto* widget = qobject_cast<QWidget*>(watched)) {
    ours = widget->window() == this;
  } else if (auto* window = qobject_cast<QWindow*>(watched)) {
    ours = window == windowHandle();
  } else {
    return false;  // not an event of a window
  }
  if (ours) return false;
  endFakeMenu();
  return true;
}
