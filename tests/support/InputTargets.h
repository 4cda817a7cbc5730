#pragma once
// Keys for targets a test does not hold itself: whatever has the keyboard,
// or the native window of a window that the code under test shows.
//
// QTest asserts on a missing target (QTEST_ASSERT ends in qFatal), which
// aborts the whole test program and loses every test after the current one.
// These fail the current test with the reason instead and answer false, so
// that the caller can stop (ASSERT_TRUE on the answer) and the program goes
// on with its next test.

#include <Qt>
#include <string>

class QWidget;
class QWindow;

namespace testsupport {

// Where the keyboard is, for a failure message: the focus widget, the
// active window, the active pop-up and modal widget when there are any,
// and the window system's focus window.
std::string keyboardState();

// Clicks `key` where the keyboard is, as QTest does for a null target (the
// keyboard grabber, the active pop-up, the focus window, the focus widget,
// the active window). When nothing holds the keyboard, fails the test with
// keyboardState() and answers false.
[[nodiscard]] bool keyClickFocused(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The native window of `widget`'s window, for keys and clicks that come
// through the window system. Fails the test and answers null when `widget`
// is null or its window has none (it was never shown).
QWindow* nativeWindowOf(QWidget* widget);

// Clicks `key` into the native window of `widget`'s window, as the window
// system delivers it (to that window's focus widget); false, with the test
// failed, when there is no such window (see nativeWindowOf).
[[nodiscard]] bool keyClickIntoWindow(QWidget* widget, Qt::Key key,
                                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace testsupport
