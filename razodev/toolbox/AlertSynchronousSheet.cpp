/*
 * Shows a message box with open() and spins a local event loop until it finishes, so the caller
 * gets the answer as a plain return value. Both entry points move to the main thread first. The
 * box's parent and modality are changed for the run and put back afterwards.
 */
#include "AlertSynchronousSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPointer>

#include "MainThread.h"

QList<QAbstractButton*> alertButtonsInOrder(const QMessageBox& alert) {
  const QList<QAbstractButton*> buttons = alert.buttons();
  // The button box keeps its buttons grouped by role; its children keep the
  // order in which they joined it.
  QList<QAbstractButton*> ordered;
  if (auto* box = alert.findChild<QDialogButtonBox*>()) {
    for (QObject* child : box->children()) {
      auto* button = qobject_cast<QAbstractButton*>(child);
      if (button && buttons.contains(button)) ordered << button;
    }
  }
  // Buttons not found among the box's children go last, so none is left without an index.
  for (QAbstractButton* button : buttons)
    if (!ordered.contains(button)) ordered << button;
  return ordered;
}

namespace {

int runOnMainThread(QMessageBox& alert, QWidget* window) {
  const QList<QAbstractButton*> buttons = alertButtonsInOrder(alert);
  int answer = kAlertSheetClosed;
  QEventLoop session;
  QMetaObject::Connection clicked =
      QObject::connect(&alert, &QMessageBox::buttonClicked, &alert, [&](QAbstractButton* button) {
        const int index = buttons.indexOf(button);
        // The second button gives 1001; a button outside the list leaves kAlertSheetClosed.
        if (index >= 0) answer = kAlertFirstButtonReturn + index;
      });
  QMetaObject::Connection finished =
      QObject::connect(&alert, &QDialog::finished, &session, &QEventLoop::quit);

  const QPointer<QWidget> oldParent = alert.parentWidget();
  const Qt::WindowFlags oldFlags = alert.windowFlags();
  const Qt::WindowModality oldModality = alert.windowModality();
  if (window && window != alert.parentWidget()) alert.setParent(window, oldFlags | Qt::Sheet);
  alert.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  alert.open();
  // open() does not wait, so the loop does. A box already closed here has sent its finished
  // signal, and a quit() before exec() would not end the loop.
  if (alert.isVisible()) session.exec();

  QObject::disconnect(clicked);
  QObject::disconnect(finished);
  alert.hide();
  if (alert.parentWidget() != oldParent) alert.setParent(oldParent, oldFlags);
  alert.setWindowModality(oldModality);
  return answer;
}

}  // namespace

int runModalSheetForWindow(QMessageBox& alert, QWidget* window) {
  if (platform::MainThread::isMainThread()) return runOnMainThread(alert, window);
  int answer = kAlertSheetClosed;
  // The window may be destroyed before the main thread gets to the call; the box then runs
  // application-modal.
  QPointer<QWidget> target(window);
  platform::MainThread::run([&] { answer = runOnMainThread(alert, target.data()); }, true);
  return answer;
}

int runModalSheet(QMessageBox& alert) {
  if (!platform::MainThread::isMainThread()) {
    int answer = kAlertSheetClosed;
    // The whole call moves over, because the widget lookups below belong on the main thread.
    platform::MainThread::run([&] { answer = runModalSheet(alert); }, true);
    return answer;
  }
  QWidget* window = QApplication::activeWindow();
  if (!window) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != &alert && w->isVisible() && w->isWindow()) {
        window = w;
        break;
      }
    }
  }
  return runModalSheetForWindow(alert, window);
}
