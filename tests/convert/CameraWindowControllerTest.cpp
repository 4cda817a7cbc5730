// The camcorder loading window: its cancel, its short form, its animation.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "CameraWindowController.h"
#include "CameraWindowControllerDelegate.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"

namespace {

// Counts the calls instead of setting a flag, so a cancel reported twice fails the test as surely
// as one never reported.
struct Owner : CameraWindowControllerDelegate {
  int cancels = 0;
  void notifyCancelLoadCameraVideo() override { ++cancels; }
};

}  // namespace

TEST(CameraWindowController, CancelTellsTheDelegateStopsAndEndsTheSheet) {
  QWidget parent;
  parent.resize(600, 400);
  parent.show();
  CameraWindowController w;
  Owner owner;
  w.setDelegate(&owner);
  EXPECT_EQ(w.messageText()->text(), "Load Camcorder Files...");
  // Returns while the sheet is still up; if it blocked until the window closed, the click below
  // would never be reached.
  w.runModalWindow(&parent);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowModality(), Qt::WindowModal);
  EXPECT_TRUE(w.isAnimating());
  EXPECT_TRUE(w.skinnedProgressIndicator()->isAnimating());
  EXPECT_EQ(w.height(), CameraWindowController::kHeight);
  ASSERT_TRUE(w.cancelButton()->isVisible());
  QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(owner.cancels, 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.skinnedProgressIndicator()->isAnimating());

  // Escape cancels as the button does; without a delegate nobody is told.
  w.setDelegate(nullptr);
  // The same window is run again after a cancel, so closing it must leave it fit to be shown once
  // more.
  w.runModalWindow(&parent);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  // Still 1 from the click above: a call through the old delegate pointer would make it 2.
  EXPECT_EQ(owner.cancels, 1);
}

TEST(CameraWindowController, HiddenCancelGivesTheShortWindowAndTheOwnerClosesIt) {
  QWidget parent;
  parent.show();
  CameraWindowController w;
  Owner owner;
  w.setDelegate(&owner);
  w.setHiddenCancel();
  w.runModalWindow(&parent);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.height(), CameraWindowController::kHeightWithoutCancel);
  // A child of an unshown window is never visible, so this check says something only after the
  // wait for exposure.
  EXPECT_FALSE(w.cancelButton()->isVisible());
  // Without the button there is nothing to cancel: Escape does nothing.
  QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isAnimating());
  EXPECT_EQ(owner.cancels, 0);
  // Closing from the owner's side is not a cancel: the delegate is still set, yet its count stays
  // 0.
  w.closeWindow();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.isAnimating());
  EXPECT_EQ(owner.cancels, 0);
}
