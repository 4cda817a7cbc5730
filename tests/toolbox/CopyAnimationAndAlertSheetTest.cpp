#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>
#include <thread>

#include "AlertSynchronousSheet.h"
#include "CopyAnimationView.h"
#include "TestSupport.h"
#include "UIManager.h"

using testsupport::waitFor;

TEST(CopyAnimationView, StageIsCentredAndRaisedAndFollowsTheView) {
  CopyAnimationView view(QRect(0, 0, 1000, 700));
  view.show();
  EXPECT_EQ(view.animationView()->geometry(), QRect(125, 77, 750, 410));
  view.resize(900, 600);
  EXPECT_EQ(view.animationView()->geometry(), QRect(75, 27, 750, 410));
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixelColor(3, 3), CopyAnimationView::fillColor());
}

TEST(CopyAnimationView, TwoCallsMakeOneSetOfLayers) {
  CopyAnimationView view(QRect(0, 0, 900, 600));
  view.show();
  view.showCopyAnimation();
  EXPECT_EQ(view.castSource(), nullptr);  // done later, on the main loop
  ASSERT_TRUE(waitFor([&] { return view.castSource() != nullptr; }));
  QLabel* source = view.castSource();
  QWidget* lights = view.connectLights();
  view.showCopyAnimation();
  // From another thread too.
  std::thread([&] { view.showCopyAnimation(); }).join();
  QTest::qWait(50);
  EXPECT_EQ(view.castSource(), source);
  EXPECT_EQ(view.connectLights(), lights);
  EXPECT_EQ(view.animationView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(lights->findChildren<QLabel*>().size(), CopyAnimationView::kLights);
}

TEST(CopyAnimationView, LightsRunAlongTheRowBesideTheSource) {
  CopyAnimationView view(QRect(0, 0, 900, 600));
  view.show();
  view.showCopyAnimation();
  ASSERT_TRUE(waitFor([&] { return view.connectLights() != nullptr; }));
  const QImage source =
      UIManager::sliceNamedInIllustration(CopyAnimationView::castSourceSliceName());
  ASSERT_FALSE(source.isNull()) << "the skin has the cast source picture";
  const QRect src = view.castSource()->geometry();
  EXPECT_EQ(src.x(), 0);
  EXPECT_EQ(src.y(), (410 - src.height()) / 2);
  EXPECT_EQ(view.connectLights()->geometry(), QRect(src.right() + 1 + 18, (410 - 16) / 2, 336, 16));
  for (int i = 0; i < CopyAnimationView::kLights; ++i) {
    EXPECT_EQ(view.light(i)->geometry(), QRect(i * 29, 0, 17, 16));
    EXPECT_FALSE(view.light(i)->pixmap().isNull()) << i;
  }
  ASSERT_EQ(view.lightsAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(view.lightsAnimation()->duration(), 2000);
  EXPECT_EQ(view.lightsAnimation()->loopCount(), -1);
  // The bright light and its tail move on as the round goes.
  QStringList names;
  const int before = view.currentFrame();
  ASSERT_TRUE(waitFor([&] { return view.currentFrame() != before; }, 3000));
  const int f = view.currentFrame();
  for (int i = 0; i < CopyAnimationView::kLights; ++i) names << view.lightSliceName(i);
  for (int i = 0; i < CopyAnimationView::kLights; ++i) {
    const QString expected = f - i == 1   ? "dian-3_"
                             : f - i == 2 ? "dian-2_"
                             : f - i == 3 ? "dian-1_"
                                          : "dian-4_";
    EXPECT_EQ(names[i], expected) << "light " << i << " frame " << f;
  }
  view.hide();
  EXPECT_NE(view.lightsAnimation()->state(), QAbstractAnimation::Running);
  view.show();
  EXPECT_EQ(view.lightsAnimation()->state(), QAbstractAnimation::Running);
}

namespace {

// Presses the button titled `title` of the box once it shows.
void pressWhenShown(QMessageBox* box, const QString& title) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, box, title] {
    if (!box->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == title) QTest::mouseClick(b, Qt::LeftButton);
  });
  timer->start();
}

}  // namespace

TEST(AlertSynchronousSheet, AnswersOneThousandPlusTheButtonsIndex) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  const struct {
    const char* press;
    int answer;
  } cases[] = {{"OK", 1000}, {"Cancel", 1001}, {"Later", 1002}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    QMessageBox alert;
    alert.setText("Copy the disc?");
    alert.addButton("OK", QMessageBox::AcceptRole);
    alert.addButton("Cancel", QMessageBox::RejectRole);
    // A role that sorts before the others still keeps its place in the list.
    alert.addButton("Later", QMessageBox::ActionRole);
    pressWhenShown(&alert, c.press);
    EXPECT_EQ(runModalSheetForWindow(alert, &window), c.answer);
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(alert.parentWidget(), nullptr);
  }
}

TEST(AlertSynchronousSheet, SheetIsWindowModalOnTheWindow) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  QMessageBox alert;
  alert.addButton("OK", QMessageBox::AcceptRole);
  alert.addButton("Cancel", QMessageBox::RejectRole);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(waitFor([&] { return alert.isVisible(); }, 3000));
    EXPECT_EQ(alert.windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert.parentWidget(), &window);
    checked = true;
    QTest::mouseClick(alertButtonsInOrder(alert).at(1), Qt::LeftButton);
  });
  EXPECT_EQ(runModalSheetForWindow(alert, &window), 1001);
  EXPECT_TRUE(checked);
}

TEST(AlertSynchronousSheet, FromAnotherThreadTheMainThreadRunsIt) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  window.activateWindow();
  QMessageBox alert;
  alert.addButton("OK", QMessageBox::AcceptRole);
  alert.addButton("Cancel", QMessageBox::RejectRole);
  pressWhenShown(&alert, "Cancel");
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = runModalSheet(alert); });
  ASSERT_TRUE(waitFor([&] { return answer.load() != 0; }, 10000));
  worker.join();
  EXPECT_EQ(answer.load(), 1001);
}
