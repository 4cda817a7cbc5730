/*
 * Drives a fake-menu pop-up and a zooming window through Qt events, then checks visibility, click
 * counts and recorded signals. The menu tests share a fixture with two windows that counts button
 * clicks, so a swallowed click shows as a count that does not move. The zoom tests share a fixture
 * that notes stage, scale and geometry whenever stageChanged fires, and compare those notes once
 * the zoom has finished or been cut short. Exposure, activation and the zoom take time, so the
 * tests wait for them before checking what depends on them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <vector>

#include "ATPopupWindow.h"
#include "PopupWindow.h"
#include "TestSupport.h"
#include "WindowCommon.h"

namespace {

using Stage = ATPopupWindow::Stage;

// An ordinary window with a button, and a pop-up with a button of its own.
struct FakeMenuFixture {
  QWidget other;
  QPushButton* otherButton;
  PopupWindow popup{QRectF(300, 300, 120, 80), true};
  QPushButton* popupButton;
  int otherClicks = 0, popupClicks = 0;

  // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
  // does not allow. The pop-up stays unshown here; begin() brings it up.
  FakeMenuFixture() {
    other.setGeometry(20, 20, 200, 120);
    otherButton = new QPushButton(QStringLiteral("Other"), &other);
    otherButton->setGeometry(10, 10, 100, 30);
    QObject::connect(otherButton, &QPushButton::clicked, [this] { ++otherClicks; });
    popupButton = new QPushButton(QStringLiteral("Inside"), &popup);
    popupButton->setGeometry(10, 10, 100, 30);
    QObject::connect(popupButton, &QPushButton::clicked, [this] { ++popupClicks; });
    other.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&other));
  }
  // A failed ASSERT leaves only begin(), not the test that called it. The wait matters because the
  // menu ends when the pop-up loses activation, so a test must start from a pop-up that really has
  // it. May be called again after a menu has ended.
  void begin() {
    popup.beginFakeMenu();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    ASSERT_TRUE(popup.isFakeMenuRunning());
  }
};

TEST(PopupWindowTest, BorderlessAboveOthersWithAClearBackground) {
  PopupWindow popup(QRectF(100, 200, 120, 80), Qt::Window, false);
  EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(popup.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(windowFrame(&popup), QRectF(100, 200, 120, 80));
  EXPECT_TRUE(popup.canBecomeKeyWindow());
}

TEST(PopupWindowTest, ClickInAnotherWindowEndsItAndIsSwallowed) {
  FakeMenuFixture f;
  f.begin();
  // Events of its own window pass.
  QTest::mouseClick(f.popupButton, Qt::LeftButton);
  EXPECT_EQ(f.popupClicks, 1);
  EXPECT_TRUE(f.popup.isVisible());

  QTest::mouseClick(f.otherButton, Qt::LeftButton);
  EXPECT_FALSE(f.popup.isVisible());
  EXPECT_FALSE(f.popup.isFakeMenuRunning());
  EXPECT_EQ(f.otherClicks, 0);
  // Once ended, the other window works again.
  QTest::mouseClick(f.otherButton, Qt::LeftButton);
  EXPECT_EQ(f.otherClicks, 1);
}

TEST(PopupWindowTest, KeysElsewhereEndItWheelsAreSwallowed) {
  FakeMenuFixture f;
  auto* field = new QLineEdit(&f.other);
  field->setGeometry(10, 50, 150, 24);
  // The fixture has already shown the parent, and Qt does not show children added after that by
  // itself.
  field->show();
  f.begin();

  // A wheel event over the pop-up neither reaches it nor ends the menu.
  int wheels = 0;
  struct WheelCounter : QObject {
    int* count;
    explicit WheelCounter(int* c) : count(c) {}
    // Returning false lets the event go on, so counting does not change the outcome. A count of 0
    // means the wheel was stopped before the button's own filters ran, not merely ignored by the
    // button.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Wheel) ++*count;
      return false;
    }
  } counter(&wheels);
  f.popupButton->installEventFilter(&counter);
  const QPointF at(20, 20);
  QWheelEvent wheel(at, f.popupButton->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent delivers the event before it returns, so the checks need no wait.
  QApplication::sendEvent(f.popupButton, &wheel);
  EXPECT_EQ(wheels, 0);
  EXPECT_TRUE(f.popup.isFakeMenuRunning());

  // A key typed into another window ends it and is not typed.
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_FALSE(f.popup.isFakeMenuRunning());
  EXPECT_FALSE(f.popup.isVisible());
  EXPECT_TRUE(field->text().isEmpty());
}

TEST(PopupWindowTest, LosingActivationEndsIt) {
  FakeMenuFixture f;
  f.begin();
  f.other.activateWindow();
  // The change of activation arrives through the event loop, so it is polled for, up to 2000 ms,
  // instead of being checked at once.
  ASSERT_TRUE(testsupport::waitFor([&] { return !f.popup.isVisible(); }, 2000));
  EXPECT_FALSE(f.popup.isFakeMenuRunning());
  // Ending again is harmless; a new menu runs as before.
  f.popup.endFakeMenu();
  f.begin();
  f.popup.endFakeMenu();
  EXPECT_FALSE(f.popup.isVisible());
  QTest::mouseClick(f.otherButton, Qt::LeftButton);
  EXPECT_EQ(f.otherClicks, 1);
}

// The transform has y pointing up and its origin at the centre, so a height of 100 runs from 50 at
// the top to -50 at the bottom. With s = 0.8 the bottom maps to 50 - 80 = -30 while the top stays
// at 50.
TEST(ATPopupWindowTest, TransformKeepsTheTopEdge) {
  EXPECT_TRUE(ATPopupWindow::transformForScale(1.0, 100).isIdentity());
  for (qreal s : {0.01, 0.8, 1.25}) {
    const QTransform t = ATPopupWindow::transformForScale(s, 100);
    EXPECT_NEAR(t.map(QPointF(0, 50)).y(), 50, 1e-9);  // top edge, unflipped
    EXPECT_NEAR(t.map(QPointF(0, -50)).y(), 50 - 100 * s, 1e-9);
    EXPECT_NEAR(t.map(QPointF(40, 0)).x(), 40 * s, 1e-9);
  }
  // Here y points down, so keeping the top edge means keeping y. Growing by 1.25 makes the width
  // 125, and half of the extra 25 goes to each side: x = 50 - 12.5 = 37.5.
  EXPECT_EQ(ATPopupWindow::scaledSnapshotRect(QRectF(50, 40, 100, 60), 1.25),
            QRectF(37.5, 40, 125, 75));
  EXPECT_EQ(ATPopupWindow::scaledSnapshotRect(QRectF(50, 40, 100, 60), 0.5),
            QRectF(75, 40, 50, 30));
  EXPECT_EQ(ATPopupWindow::scaledSnapshotRect(QRectF(50, 40, 100, 60), 1.0),
            QRectF(50, 40, 100, 60));
}

// A zooming window whose content is solid red with a line edit and a button.
struct ZoomFixture {
  ATPopupWindow window;
  QLineEdit* field;
  std::vector<Stage> stages;
  std::vector<qreal> scales;
  std::vector<QRect> frames;

  ZoomFixture() {
    QWidget* content = window.contentView();
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 0));
    content->setPalette(pal);
    auto* layout = new QVBoxLayout(content);
    field = new QLineEdit(content);
    layout->addWidget(field);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), content));
    window.setGeometry(200, 150, 160, 100);
    // The three vectors grow together, so one index gives the stage, scale and geometry as a
    // listener sees them at that signal.
    QObject::connect(&window, &ATPopupWindow::stageChanged, [this](Stage s) {
      stages.push_back(s);
      scales.push_back(window.snapshotScale());
      frames.push_back(window.geometry());
    });
  }
  // Looks at the last recorded stage, so it returns at once if an earlier zoom already ended and
  // no new one has begun. The empty check keeps back() from being called before the first signal.
  bool waitIdle() {
    return testsupport::waitFor([&] { return !stages.empty() && stages.back() == Stage::Idle; },
                                3000);
  }
};

TEST(ATPopupWindowTest, ZoomRunsItsStagesAndPutsTheContentBack) {
  ZoomFixture f;
  f.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  f.field->setFocus();
  ASSERT_EQ(f.window.focusWidget(), f.field);

  // At the end of growing the snapshot is 1.25 times as large, below and
  // beside its frame but not above it.
  QImage atLargest;
  // Shrinking is signalled while the scale is still 1.25, so grabbing inside the handler catches
  // the largest picture. After the wait it would be gone.
  QObject::connect(&f.window, &ATPopupWindow::stageChanged, [&](Stage s) {
    if (s == Stage::Shrinking) atLargest = f.window.grab().toImage();
  });
  QElapsedTimer clock;
  clock.start();
  f.window.popup();
  EXPECT_EQ(f.window.stage(), Stage::Growing);
  // The window doubles about its centre to make room for the overshoot. The snapshot frame starts
  // at (80, 50) inside it, and 120 + 80 = 200 and 100 + 50 = 150, so the picture appears exactly
  // where the window stood.
  EXPECT_EQ(f.window.geometry(), QRect(120, 100, 320, 200));
  EXPECT_EQ(f.window.snapshotFrame(), QRectF(80, 50, 160, 100));
  EXPECT_FALSE(f.window.contentView()->isVisible());
  ASSERT_TRUE(f.waitIdle());
  EXPECT_GE(clock.elapsed(), 350);

  const std::vector<Stage> wantStages = {Stage::Growing, Stage::Shrinking, Stage::Settling,
                                         Stage::Idle};
  EXPECT_EQ(f.stages, wantStages);
  ASSERT_EQ(f.scales.size(), 4u);
  // These are the scales at the start of each stage, so each one is also where the stage before it
  // ended.
  EXPECT_DOUBLE_EQ(f.scales[0], 0.01);
  EXPECT_DOUBLE_EQ(f.scales[1], 1.25);
  EXPECT_DOUBLE_EQ(f.scales[2], 0.8);
  EXPECT_DOUBLE_EQ(f.scales[3], 1.0);

  ASSERT_FALSE(atLargest.isNull());
  // The grabbed image is in device pixels while the probes are in window coordinates, hence the
  // factor.
  const qreal dpr = atLargest.devicePixelRatio();
  auto at = [&](int x, int y) { return atLargest.pixelColor(int(x * dpr), int(y * dpr)); };
  // At 1.25 the snapshot covers x 60..260 and y 50..175, so (65, 170) is red only if it grew.
  // Scaled about its centre it would begin at y 37.5, and the probe at y 45 below would be red
  // too.
  EXPECT_EQ(at(65, 170),
            QColor(255, 0, 0));       // grown left and down past the frame (80..240, 50..150)
  EXPECT_EQ(at(160, 45).alpha(), 0);  // the top edge stayed at 50
  EXPECT_EQ(at(5, 5).alpha(), 0);

  EXPECT_EQ(f.window.geometry(), QRect(200, 150, 160, 100));
  EXPECT_TRUE(f.window.contentView()->isVisible());
  EXPECT_EQ(f.window.contentView()->geometry(), QRect(0, 0, 160, 100));
  EXPECT_EQ(f.window.focusWidget(), f.field);
  EXPECT_DOUBLE_EQ(f.window.snapshotScale(), 1.0);
}

TEST(ATPopupWindowTest, ASecondPopupRestoresAtOnceAndStartsAgain) {
  ZoomFixture f;
  f.window.popup();  // never shown before
  EXPECT_EQ(f.window.snapshotFrame(), QRectF(80, 50, 160, 100));
  QCoreApplication::processEvents();
  ASSERT_NE(f.window.stage(), Stage::Idle);
  // Counting from here separates the signals sent inside the second popup() from those of the
  // first zoom.
  const size_t before = f.stages.size();
  f.window.popup();
  // The first zoom was cut short and put back before the second began.
  ASSERT_EQ(f.stages.size(), before + 2);
  EXPECT_EQ(f.stages[before], Stage::Idle);
  EXPECT_EQ(f.stages[before + 1], Stage::Growing);
  // The geometry was noted while Idle was being signalled, so the window is already restored when
  // listeners hear of it.
  EXPECT_EQ(f.frames[before], QRect(200, 150, 160, 100));
  EXPECT_DOUBLE_EQ(f.scales[before], 1.0);
  EXPECT_EQ(f.window.geometry(), QRect(120, 100, 320, 200));  // enlarged once, not twice
  ASSERT_TRUE(f.waitIdle());
  // The first zoom was cut short, so the whole list is not one clean run; its last four entries
  // are the second zoom.
  const std::vector<Stage> tail(f.stages.end() - 4, f.stages.end());
  const std::vector<Stage> full = {Stage::Growing, Stage::Shrinking, Stage::Settling, Stage::Idle};
  EXPECT_EQ(tail, full);
  EXPECT_EQ(f.window.geometry(), QRect(200, 150, 160, 100));
  EXPECT_TRUE(f.window.contentView()->isVisible());
  EXPECT_TRUE(f.window.isVisible());
}

TEST(ATPopupWindowTest, HidingMidWayPutsTheContentBack) {
  ZoomFixture f;
  f.window.popup();
  QTest::qWait(30);
  f.window.hide();
  EXPECT_EQ(f.window.stage(), Stage::Idle);
  EXPECT_EQ(f.window.geometry(), QRect(200, 150, 160, 100));
  // The window itself is hidden now, so isVisible() would be false either way. isHidden() tells
  // whether the content was left explicitly hidden.
  EXPECT_FALSE(f.window.contentView()->isHidden());
  QTest::qWait(300);  // nothing left running
  EXPECT_EQ(f.stages.back(), Stage::Idle);
  EXPECT_EQ(f.window.geometry(), QRect(200, 150, 160, 100));
}

}  // namespace
