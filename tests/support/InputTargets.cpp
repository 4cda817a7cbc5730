#include "InputTargets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

namespace {

std::string describe(const QObject* object) {
  if (!object) return "nothing";
  std::string text = object->metaObject()->className();
  if (!object->objectName().isEmpty()) text += " \"" + object->objectName().toStdString() + '"';
  return text;
}

}  // namespace

std::string keyboardState() {
  std::string text = "focus widget: " + describe(QApplication::focusWidget()) +
                     ", active window: " + describe(QApplication::activeWindow()) +
                     ", focus window: " + describe(QGuiApplication::focusWindow());
  if (QWidget* popup = QApplication::activePopupWidget())
    text += ", active pop-up: " + describe(popup);
  if (QWidget* modal = QApplication::activeModalWidget())
    text += ", active modal window: " + describe(modal);
  return text;
}

bool keyClickFocused(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // The places QTest looks at for a null target, in its order.
  const bool someoneHasIt = QWidget::keyboardGrabber() || QApplication::activePopupWidget() ||
                            QGuiApplication::focusWindow() || QApplication::focusWidget() ||
                            QApplication::activeWindow();
  if (!someoneHasIt) {
    ADD_FAILURE() << "no key " << QKeySequence(key).toString().toStdString()
                  << " sent: nothing has the keyboard (" << keyboardState() << ")";
    return false;
  }
  QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
  return true;
}

QWindow* nativeWindowOf(QWidget* widget) {
  if (!widget) {
    ADD_FAILURE() << "no window to send to: the widget is missing";
    return nullptr;
  }
  QWindow* window = widget->window()->windowHandle();
  if (!window)
    ADD_FAILURE() << "no window to send to: " << describe(widget->window())
                  << " has no native window (never shown)";
  return window;
}

bool keyClickIntoWindow(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWindow* window = nativeWindowOf(widget);
  if (!window) return false;
  QTest::keyClick(window, key, modifiers);
  return true;
}

}  // namespace testsupport
