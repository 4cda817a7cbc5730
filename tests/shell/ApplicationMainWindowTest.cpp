/*
 * Checks that applicationMainWindow() returns what the registered provider gives, even null, and
 * falls back to the active window when no provider is registered.
 */
#include "ApplicationMainWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

namespace {
class Delegate : public MainWindowProvider {
 public:
  QWidget* mainWindow() const override { return window; }
  QWidget* window = nullptr;
};

// The registered provider is a test's local object, so this clears the registration on every way
// out, including an ASSERT's early return, before a later test could follow a dead pointer.
struct DetachProvider {
  ~DetachProvider() { setMainWindowProvider(nullptr); }
};
}  // namespace

TEST(ApplicationMainWindow, AsksTheRegisteredDelegate) {
  DetachProvider detach;
  ASSERT_EQ(mainWindowProvider(), nullptr);
  EXPECT_EQ(applicationMainWindow(), nullptr);  // no windows yet

  Delegate delegate;
  setMainWindowProvider(&delegate);
  EXPECT_EQ(mainWindowProvider(), &delegate);
  EXPECT_EQ(applicationMainWindow(), nullptr);  // the delegate has no main window yet

  QMainWindow window;
  delegate.window = &window;
  EXPECT_EQ(applicationMainWindow(), &window);

  setMainWindowProvider(nullptr);
  EXPECT_EQ(mainWindowProvider(), nullptr);
}

TEST(ApplicationMainWindow, WithoutADelegateAnswersTheActiveWindow) {
  DetachProvider detach;
  QMainWindow window;
  window.show();
  window.activateWindow();
  // Activation is asynchronous, so the fallback can be checked only once the window system has
  // made the window active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(applicationMainWindow(), &window);

  // A registered delegate's answer wins, also when it is "none".
  Delegate delegate;
  setMainWindowProvider(&delegate);
  EXPECT_EQ(applicationMainWindow(), nullptr);
}
