/*
 * Checks the progress views by comparing their geometry helpers with worked numbers, by painting
 * them into transparent images and probing pixels, and by watching their animations and log
 * entries. The small helpers at the top do the painting and probing, so a test can tell bare,
 * veiled and filled places apart by colour and alpha. The HUD tests go from layout to painting,
 * animation and input, and the bar tests cover clamping and filling. The rotation tests follow a
 * turn from start to stop, including repeated starts, a change of window and empty sizes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>

#include "CircleAnimationView.h"
#include "CircleImageView.h"
#include "SimpleHUDView.h"
#include "SpinningProgressIndicator.h"
#include "TestSupport.h"
#include "ThinProgressView.h"
#include "ViewsLogCapture.h"

namespace {

// The view alone (no window background), children included.
QImage render(QWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // Leaving out DrawWindowBackground keeps places that nothing painted at alpha 0, which the alpha
  // checks rely on.
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}
// QColor's == also compares the colour spec, so the result is kept in RGB to match the expected
// colours.
QColor px(const QImage& img, int x, int y) { return img.pixelColor(x, y).toRgb(); }

QImage square(const QColor& color, int side = 20) {
  QImage img(side, side, QImage::Format_ARGB32);
  img.fill(color);
  return img;
}

TEST(ProgressViewHudTest, GeometryOfSquareSpinnerAndCaption) {
  // The square needs a width of at least 256; below that the result is an empty rectangle. It is
  // centred without regard to height: at 300 x 100, x = (300 - 128) / 2 = 86 and y = (100 - 128) /
  // 2 = -14.
  EXPECT_EQ(SimpleHUDView::roundRectFrameForBounds({255, 200}), QRectF());
  EXPECT_EQ(SimpleHUDView::roundRectFrameForBounds({256, 200}), QRectF(64, 36, 128, 128));
  EXPECT_EQ(SimpleHUDView::roundRectFrameForBounds({300, 100}),
            QRectF(86, -14, 128, 128));  // only the width counts
  EXPECT_EQ(SimpleHUDView::indicatorSide(SpinningProgressIndicator::RegularControlSize), 32);
  EXPECT_EQ(SimpleHUDView::indicatorSide(SpinningProgressIndicator::SmallControlSize), 16);
  EXPECT_EQ(SimpleHUDView::indicatorFrameForBounds({300, 200}, 32), QRectF(134, 84, 32, 32));
  // The caption is inset 8 from the square (86 + 8 = 94) and is 112 wide, which is 128 less 8 on
  // both sides. Its y = 84 - 8 - 34 = 42 counts upwards from the bottom, so in a view 200 high it
  // lands at 200 - 42 - 34 = 124 from the top, as the next test sees. With an empty square x is
  // just 8 and the width stays 112.
  EXPECT_EQ(SimpleHUDView::labelFrame({86, 36, 128, 128}, {134, 84, 32, 32}),
            QRectF(94, 42, 112, 34));
  EXPECT_EQ(SimpleHUDView::labelFrame(QRectF(), {111.5, 84, 32, 32}), QRectF(8, 42, 112, 34));
}

TEST(ProgressViewHudTest, NarrowViewDrawsOnlyTheMaskAndPutsTheCaptionAtEight) {
  const struct {
    int width;
    int captionX;
    bool square;
  } cases[] = {{255, 8, false}, {300, 94, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    SimpleHUDView hud;
    hud.resize(c.width, 200);
    hud.setDrawRoundRect(true);
    hud.setTitle(QStringLiteral("Searching…"));
    hud.startAnimation();
    QLabel* caption = hud.lable();
    EXPECT_EQ(caption->geometry(), QRect(c.captionX, 124, 112, 34));  // 8 below the spinner
    // The HUD is never shown, so isVisible() would be false whatever the caption does.
    // isVisibleTo() asks whether it would appear together with the HUD.
    EXPECT_TRUE(caption->isVisibleTo(&hud));
    EXPECT_EQ(hud.progressIndicator()->geometry().center(), QRect(0, 0, c.width, 200).center());

    const QImage img = render(hud);
    // The veil: black at 20 %.
    EXPECT_EQ(px(img, 2, 2).alpha(), 51);
    EXPECT_EQ(px(img, 2, 2).red(), 0);
    // Inside where the square goes, away from the spinner and the caption.
    const QColor inSquare = px(img, c.width / 2 - 55, 45);
    EXPECT_EQ(inSquare.alpha(), c.square ? 133 : 51);
  }
}

TEST(ProgressViewHudTest, SpinnerIsWhiteAndRunsWithTheCaption) {
  SimpleHUDView hud;
  hud.resize(300, 200);
  SpinningProgressIndicator* spinner = hud.progressIndicator();
  EXPECT_EQ(hud.progressIndicator(), spinner);  // made once
  EXPECT_EQ(spinner->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_FALSE(spinner->isVisibleTo(&hud));  // hidden while stopped
  hud.setTitle(QStringLiteral("Downloading"));
  hud.setTitleColor(QColor(10, 20, 30));
  EXPECT_EQ(hud.lable()->text(), QStringLiteral("Downloading"));
  EXPECT_EQ(hud.lable()->palette().color(QPalette::WindowText), QColor(10, 20, 30));
  EXPECT_FALSE(hud.lable()->isVisibleTo(&hud));

  hud.startAnimation();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_TRUE(spinner->isVisibleTo(&hud));
  EXPECT_TRUE(hud.lable()->isVisibleTo(&hud));
  // The spoke is moved on by the running animation, so the test polls for a change instead of
  // expecting one after a fixed time.
  const int lead = spinner->leadingSpoke();
  EXPECT_TRUE(testsupport::waitFor([&] { return spinner->leadingSpoke() != lead; }, 2000));
  const QImage img = render(hud);
  int white = 0;
  // The loops cover the spinner's frame, 32 x 32 at (134, 84). High alpha as well as high red and
  // green keeps the dark veil from being counted.
  for (int y = 84; y < 116; ++y)
    for (int x = 134; x < 166; ++x) {
      const QColor c = px(img, x, y);
      if (c.alpha() > 200 && c.red() > 200 && c.green() > 200) ++white;
    }
  EXPECT_GT(white, 10);

  hud.stopAnimation();
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isVisibleTo(&hud));
  EXPECT_FALSE(hud.lable()->isVisibleTo(&hud));

  // Replacing the spinner: the view takes the new one.
  QPointer<SpinningProgressIndicator> old = spinner;
  auto* small = new SpinningProgressIndicator;
  small->setControlSize(SpinningProgressIndicator::SmallControlSize);
  hud.setProgressIndicator(small);
  // The pointer is null with no event loop run in between, so the old spinner is deleted during
  // the call. The raw pointer to it must not be used from here on.
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(small->parentWidget(), &hud);
  // The new spinner is centred by its own size: (300 - 16) / 2 = 142 and (200 - 16) / 2 = 92.
  EXPECT_EQ(hud.progressIndicator()->geometry(), QRect(142, 92, 16, 16));
}

TEST(ProgressViewHudTest, SwallowsClicksAndKeys) {
  // Qt hands mouse and key events that a child ignores to its parent, so counts of 0 here mean
  // that the HUD accepted them.
  struct Page : QWidget {
    int presses = 0, keys = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
  } page;
  page.resize(300, 200);
  auto* hud = new SimpleHUDView(&page);
  hud->resize(300, 200);
  page.show();
  ViewsLogCapture log;
  QTest::mouseClick(hud, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::keyClick(hud, Qt::Key_Return);
  EXPECT_EQ(page.presses, 0);
  EXPECT_EQ(page.keys, 0);
  EXPECT_EQ(log.count("mouseDown"), 1);
  EXPECT_EQ(log.count("keyDown"), 1);
  EXPECT_NE(hud->focusPolicy(), Qt::NoFocus);
}

TEST(ProgressViewThinTest, ClampsAtNinetyNineAndFillsWhiteFromTheLeft) {
  // Only the upper end is clamped: 1 and 3 are stored as 0.99, while -0.5 is kept as it is.
  // Negative values are dealt with when drawing, where fillRect gives an empty rectangle.
  const struct {
    float in, stored;
  } values[] = {{0.5f, 0.5f},  {0.99f, 0.99f}, {1.0f, 0.99f},
                {3.0f, 0.99f}, {0.0f, 0.0f},   {-0.5f, -0.5f}};
  for (const auto& v : values) {
    ThinProgressView bar;
    bar.setProgress(v.in);
    EXPECT_FLOAT_EQ(bar.progress(), v.stored) << v.in;
  }
  EXPECT_TRUE(ThinProgressView::fillRect({0, 0, 100, 4}, 0).isEmpty());
  EXPECT_TRUE(ThinProgressView::fillRect({0, 0, 100, 4}, -1).isEmpty());

  // Going through rgb() drops any alpha, so the track colour can be compared with an opaque pixel.
  const QColor track(ThinProgressView::trackColor().rgb()), white(255, 255, 255);
  const struct {
    float progress;
    int x;
    // At 0.5 a bar 100 wide is white in columns 0..49 and shows the track from 50. Full progress
    // is stored as 0.99, so column 98 is white and column 99 still shows the track.
    QColor want;
  } probes[] = {{0.5f, 10, white}, {0.5f, 49, white}, {0.5f, 50, track}, {0.0f, 0, track},
                {-1.0f, 0, track}, {1.0f, 98, white}, {1.0f, 99, track}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.progress);
    ThinProgressView bar;
    bar.resize(100, 4);
    bar.setProgress(p.progress);
    const QImage img = render(bar);
    // Rows 0 and 3 are the first and last of the 4, so the fill has to span the full height.
    EXPECT_EQ(px(img, p.x, 0), p.want) << p.x;
    EXPECT_EQ(px(img, p.x, 3), p.want) << p.x;
  }
}

TEST(ProgressViewRotationTest, CircleAnimationViewRunsOneTurnAtATime) {
  QWidget page;
  auto* view = new CircleAnimationView(&page);
  view->resize(40, 40);
  view->setBgImage(square(Qt::blue, 40));
  view->setCircleImage(square(Qt::red, 20));
  page.show();
  EXPECT_FALSE(view->animateCircle()->isVisible());
  {
    ViewsLogCapture log;
    view->startAnimating();
    view->startAnimating();
    // The second start must find the running turn and add neither an animation nor a log entry.
    EXPECT_EQ(view->findChildren<QVariantAnimation*>().size(), 1);
    QVariantAnimation* turn = view->rotationAnimation();
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->objectName(), QStringLiteral("rotate"));
    EXPECT_EQ(turn->duration(), 3000);
    EXPECT_EQ(turn->loopCount(), -1);
    EXPECT_DOUBLE_EQ(turn->startValue().toDouble(), 0.0);
    EXPECT_NEAR(turn->endValue().toDouble(), 6.2831855, 1e-6);
    EXPECT_EQ(turn->easingCurve().type(), QEasingCurve::BezierSpline);
    EXPECT_NEAR(turn->easingCurve().valueForProgress(0.25),
                CircleAnimationView::easeInEaseOut().valueForProgress(0.25), 1e-9);
    // A linear curve would give exactly 0.1 here.
    EXPECT_LT(turn->easingCurve().valueForProgress(0.1), 0.1);  // eases in
    EXPECT_EQ(log.count("animationDidStart"), 1);
    EXPECT_TRUE(view->animateCircle()->isVisible());
    EXPECT_TRUE(
        testsupport::waitFor([&] { return view->animateCircle()->rotation() > 0.01; }, 3000));

    // Mid-turn the red square is turned: a corner of its upright place is bare.
    turn->setCurrentTime(1500);
    // 1500 is half of the 3000 ms, where the easing has covered half the way, so the angle is half
    // of 2 pi.
    EXPECT_NEAR(view->animateCircle()->rotation(), M_PI, 1e-6);
    // After half a turn a square covers its upright place again, so the picture is taken at a
    // quarter of the time instead. Upright, the red square would fill 10..29 and cover (11, 11).
    turn->setCurrentTime(750);
    const QImage img = render(*view);
    EXPECT_EQ(px(img, 11, 11), QColor(Qt::blue));
    EXPECT_EQ(px(img, 20, 20), QColor(Qt::red));

    // Must be set before stopping, since it decides whether stopAnimating() hides the whole view.
    view->setHidesWhenStopped(true);
    view->stopAnimating();
    EXPECT_EQ(view->rotationAnimation(), nullptr);
    EXPECT_EQ(log.count("animationDidStop"), 1);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->animateCircle()->rotation(), 0);
  }
  // Mouse events stop here.
  struct Page : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } parent;
  view->setParent(&parent);
  // Changing the parent hides a widget in Qt, so it has to be shown again.
  view->show();
  QTest::mouseClick(view, Qt::LeftButton);
  EXPECT_EQ(parent.presses, 0);
  // Once it has no parent, no other widget will delete the view, so the test does it.
  view->setParent(nullptr);
  delete view;
}

TEST(ProgressViewRotationTest, CircleImageViewKeepsTheFirstPictureAndRestartsInANewWindow) {
  QWidget page, other;
  auto* view = new CircleImageView(&page);
  view->resize(40, 40);
  view->setImage(square(Qt::red, 40));
  page.show();
  other.show();
  ViewsLogCapture log;
  view->startAnimating();
  view->startAnimating();
  // Searching the children finds a second animation even if rotationAnimation() still returned the
  // first.
  EXPECT_EQ(view->findChildren<QVariantAnimation*>().size(), 1);
  EXPECT_EQ(log.count("animationDidStart"), 1);
  QVariantAnimation* turn = view->rotationAnimation();
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->duration(), 1000);
  EXPECT_EQ(turn->easingCurve().type(), QEasingCurve::Linear);
  EXPECT_NEAR(turn->startValue().toDouble(), 2 * M_PI, 1e-9);  // clockwise: 2 pi down to 0
  EXPECT_DOUBLE_EQ(turn->endValue().toDouble(), 0.0);
  ASSERT_NE(view->imageLayer(), nullptr);
  EXPECT_TRUE(view->image().isNull());  // moved onto the layer

  // A picture set later is not the one that turns.
  view->setImage(square(Qt::green, 40));
  // The layer keeps the picture it got when the turn began, so setImage() during a turn does not
  // change what is seen.
  EXPECT_EQ(view->imageLayer()->image().pixelColor(5, 5), QColor(Qt::red));

  // Stopping only hides; the turn stays, so starting again adds none.
  view->stopAnimating();
  EXPECT_FALSE(view->isVisible());
  // Unlike CircleAnimationView, which drops its animation on stopping, this view keeps the same
  // object.
  EXPECT_EQ(view->rotationAnimation(), turn);
  view->startAnimating();
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->findChildren<QVariantAnimation*>().size(), 1);
  EXPECT_EQ(log.count("animationDidStart"), 1);

  // Moving to another window ends the turn and starts a new one there.
  view->setParent(&other);
  // The counts are read right after setParent(), so the stop and the new start both happen within
  // that call.
  EXPECT_EQ(log.count("animationDidStop"), 1);
  EXPECT_EQ(log.count("animationDidStart"), 2);
  ASSERT_NE(view->rotationAnimation(), nullptr);
  EXPECT_NE(view->rotationAnimation(), turn);
  // Qt hides a widget that gets a new parent, so the view must have shown itself again as part of
  // restarting.
  EXPECT_TRUE(view->isVisibleTo(&other));

  // Taken out of every window: stopped and hidden.
  view->setParent(nullptr);
  EXPECT_EQ(log.count("animationDidStop"), 2);
  EXPECT_EQ(view->rotationAnimation(), nullptr);
  EXPECT_FALSE(view->isVisible());
  delete view;
}

TEST(ProgressViewRotationTest, PictureFitsWithoutDividingByEmptySizes) {
  // A picture that fits keeps its size and is centred: (40 - 20) / 2 = 10 and (40 - 10) / 2 = 15.
  // A larger one shrinks in proportion: 80 x 40 is halved to 40 x 20 and sits at y = 10.
  EXPECT_EQ(RotatingImageLayer::imageRect({0, 0, 40, 40}, {20, 10}), QRectF(10, 15, 20, 10));
  EXPECT_EQ(RotatingImageLayer::imageRect({0, 0, 40, 40}, {80, 40}), QRectF(0, 10, 40, 20));
  EXPECT_TRUE(RotatingImageLayer::imageRect({0, 0, 40, 40}, {0, 10}).isEmpty());
  EXPECT_TRUE(RotatingImageLayer::imageRect({0, 0, 40, 40}, {16, 0}).isEmpty());
  EXPECT_TRUE(RotatingImageLayer::imageRect({0, 0, 0, 0}, {16, 16}).isEmpty());
  // An empty view or picture paints nothing and keeps running.
  QWidget page;
  page.resize(40, 40);
  auto* emptyView = new CircleImageView(&page);
  emptyView->resize(0, 0);
  emptyView->setImage(square(Qt::red, 40));
  auto* noPicture = new CircleImageView(&page);
  noPicture->resize(40, 40);
  noPicture->setImage(QImage());
  for (CircleImageView* view : {emptyView, noPicture}) {
    view->startAnimating();
    EXPECT_NE(view->rotationAnimation(), nullptr);
  }
  // The page paints no background here, so a pixel with any alpha could only come from one of the
  // two views.
  const QImage img = render(page);
  int painted = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (px(img, x, y).alpha() != 0) ++painted;
  EXPECT_EQ(painted, 0);
}

}  // namespace
