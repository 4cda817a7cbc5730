/*
 * Drives a real MediaPlayerBackgroundView through its states and checks what it then reports and
 * paints. Most tests share a fixture that puts an 800 x 450 view in a shown host widget; they call
 * one of the show methods, then compare the state, the picture, the message and the frames with
 * values worked out here. Frames of the picture, lights, spinner and message are in the
 * coordinates of the 750 x 410 animation view, not of the whole view. The last tests call the show
 * methods from a worker thread, where the change reaches the view through the main thread's event
 * loop.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QThread>

#include "ChrysanthemumLayer.h"
#include "MediaPlayerBackgroundView.h"
#include "TestSupport.h"
#include "UIManager.h"

namespace {

using State = MediaPlayerBackgroundView::State;

// Size in points, the unit of the frames it is compared with: the pixel size over the device pixel
// ratio, so 250 pixels at ratio 2 count as 125.
QSize sliceSize(const QString& name) {
  const QImage image = UIManager::sliceNamedInIllustration(name);
  return (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
}

// Integer division drops the half point, and the view has to round the same way: 125 x 125 in 750
// x 410 gives x 312 (625 / 2) and y 142 (285 / 2).
QRect centredIn(const QSize& outer, const QSize& inner) {
  return QRect((outer.width() - inner.width()) / 2, (outer.height() - inner.height()) / 2, inner.width(),
               inner.height());
}

const QSize kAnimation(750, 410);

class BackgroundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is the parent and deletes the view, so the fixture keeps a plain pointer and no
    // test here may delete it.
    view = new MediaPlayerBackgroundView(QRect(0, 0, 800, 450), &host);
    host.resize(800, 450);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  QWidget host;
  MediaPlayerBackgroundView* view = nullptr;
};

}  // namespace

TEST_F(BackgroundFixture, FillsDarkAndKeepsTheAnimationViewCentredAndRaised) {
  // The animation view starts at x 25, so the point (5, 5) shows the view's own fill.
  EXPECT_EQ(view->grab().toImage().pixelColor(5, 5), QColor(50, 45, 46));
  // Centred, then 68 points above the middle.
  EXPECT_EQ(view->animationView()->geometry(), QRect(25, 20 - 68, 750, 410));
  // The animation view keeps its size and is placed anew: x is (1000 - 750) / 2 = 125, y is (700 -
  // 410) / 2 = 145 before the shift.
  view->resize(1000, 700);
  EXPECT_EQ(view->animationView()->geometry(), QRect(125, 145 - 68, 750, 410));
  EXPECT_EQ(MediaPlayerBackgroundView::animationRect(QSize(750, 410)), QRect(0, -68, 750, 410));
  EXPECT_EQ(view->state(), State::None);
  EXPECT_TRUE(view->pictureName().isEmpty());
  EXPECT_TRUE(view->tipsText().isEmpty());
}

TEST_F(BackgroundFixture, EachStateShowsItsPictureAndMessage) {
  struct Case {
    std::function<void()> show;
    State state;
    QString picture;
    QString tips;
  } cases[] = {
      {[&] { view->showStandByAnimation(); }, State::StandBy, "illustration-32_", ""},
      {[&] { view->showMusicAnimation(); }, State::Music, "illustration-175_", ""},
      {[&] { view->showErrorAnimation(QStringLiteral("The file is invalid!")); }, State::Error, "prompt_",
       "The file is invalid!"},
      {[&] { view->showNoneAnimation(); }, State::None, "", ""},
  };
  // The cases run in order on one view, so they also check that a state clears what the one before
  // it left. The last case has to remove both the picture and the text of the error case.
  for (const Case& c : cases) {
    c.show();
    EXPECT_EQ(view->state(), c.state);
    EXPECT_EQ(view->pictureName(), c.picture);
    EXPECT_EQ(view->tipsText(), c.tips);
    EXPECT_FALSE(view->isSpinnerShown());
    EXPECT_FALSE(view->isCastSourceShown());
    if (!c.picture.isEmpty()) {
      // A picture that is not found would have size 0 x 0, and the frame check below could then
      // pass with nothing shown.
      ASSERT_FALSE(sliceSize(c.picture).isEmpty()) << c.picture.toStdString();
      EXPECT_EQ(view->pictureFrame(), centredIn(kAnimation, sliceSize(c.picture)));
    }
  }
}

TEST_F(BackgroundFixture, TheErrorMessageReadsOnTheDarkFill) {
  view->showErrorAnimation(QStringLiteral("The file is invalid!"));
  // The message's frame is relative to the animation view at (25, -48), while the grabbed image
  // covers the whole view. Shifted, the band's rows run from 282 - 48 = 234 to 273.
  const QRect band = view->tipsFrame().translated(view->animationView()->pos());
  // The band: as high above the animation view's bottom as that bottom
  // stands in the 450-point frame (20 + 68), inside the animation view.
  EXPECT_EQ(view->tipsFrame(), QRect(0, 410 - 88 - 40, 750, 40));
  // Below the picture, not over it.
  EXPECT_GE(view->tipsFrame().top(), view->pictureFrame().bottom());
  const QImage image = view->grab().toImage();
  // The fill (50, 45, 46) has a lightness of about 47, far below 150, so the pixels counted come
  // from the text.
  int light = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      if (image.pixelColor(x, y).lightness() > 150) ++light;
  EXPECT_GT(light, 40);
}

TEST_F(BackgroundFixture, LoadingShowsOneSpinnerMadeOnce) {
  // The spinner does not exist until loading is first shown; after that it is hidden and shown
  // again, not rebuilt.
  EXPECT_EQ(view->chrysanthemum(), nullptr);
  view->showLoadingAnimation();  // on the main thread: at once
  EXPECT_EQ(view->state(), State::Loading);
  ChrysanthemumLayer* spinner = view->chrysanthemum();
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(view->isSpinnerShown());
  EXPECT_EQ(view->pictureName(), QStringLiteral("illustration-32_"));
  EXPECT_EQ(spinner->geometry(), centredIn(kAnimation, QSize(125, 125)));
  ASSERT_NE(spinner->cycleAnimation(), nullptr);
  EXPECT_EQ(spinner->cycleAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(spinner->cycleAnimation()->duration(), 1000);
  // A loop count of -1 repeats until the animation is stopped.
  EXPECT_EQ(spinner->cycleAnimation()->loopCount(), -1);
  // In front of everything else in the animation view, the picture included.
  const QObjectList order = view->animationView()->children();
  // Qt stacks sibling widgets in the order of the children list, so the last child is painted on
  // top.
  EXPECT_EQ(order.indexOf(spinner), order.size() - 1);

  view->showMusicAnimation();
  EXPECT_FALSE(view->isSpinnerShown());
  view->showLoadingAnimation();
  EXPECT_EQ(view->chrysanthemum(), spinner);
  EXPECT_TRUE(view->isSpinnerShown());
  EXPECT_EQ(view->animationView()->findChildren<ChrysanthemumLayer*>().size(), 1);
  // The spokes turn: the leading spoke moves within a second.
  const double first = spinner->cycle();
  EXPECT_TRUE(testsupport::waitFor([&] { return spinner->cycle() != first; }, 3000));
}

TEST_F(BackgroundFixture, PlayingOnADeviceShowsItsNameOrNothing) {
  view->showStandByAnimation();
  view->showPlayingAnimation(QStringLiteral("Living Room TV"));
  EXPECT_EQ(view->state(), State::Playing);
  EXPECT_EQ(view->tipsText(), QStringLiteral("Play On Living Room TV"));
  EXPECT_EQ(view->pictureName(), QStringLiteral("illustration-32_"));  // unchanged
  // Without a device name the whole message goes, not just the name: no bare "Play On" is left.
  view->showPlayingAnimation(QString());
  EXPECT_TRUE(view->tipsText().isEmpty());
  EXPECT_FALSE(view->isSpinnerShown());
}

TEST_F(BackgroundFixture, ConnectingRunsTheLightsBetweenSourceAndStandBy) {
  view->showConnectAnimation(QStringLiteral("Kitchen"));
  EXPECT_EQ(view->state(), State::Connecting);
  EXPECT_EQ(view->tipsText(), QStringLiteral("Connecting to Kitchen"));
  EXPECT_TRUE(view->isCastSourceShown());
  EXPECT_FALSE(view->isSpinnerShown());
  const QRect source = view->castSourceFrame();
  const QRect lights = view->lightsFrame();
  const QRect picture = view->pictureFrame();
  EXPECT_EQ(source.size(), sliceSize(QStringLiteral("illustration-221_")));
  EXPECT_EQ(lights.size(), QSize(336, 16));
  // QRect::right() is left + width - 1, so right() + 1 is the first free column and 18 is the true
  // gap. Source, lights and stand-by picture thus form one row with two equal gaps.
  EXPECT_EQ(lights.left(), source.right() + 1 + 18);
  EXPECT_EQ(picture.left(), lights.right() + 1 + 18);
  EXPECT_EQ(lights.top(), (410 - 16) / 2);
  EXPECT_EQ(picture.top(), (410 - picture.height()) / 2);
  // The row is centred as a whole.
  EXPECT_LE(std::abs(source.left() - (750 - (picture.right() + 1))), 1);
  EXPECT_TRUE(view->isConnectAnimationRunning());
  // The frames run: every light shows one of the four lamp pictures, and
  // the bright light moves on.
  const int firstFrame = view->connectFrame();
  EXPECT_TRUE(testsupport::waitFor([&] { return view->connectFrame() != firstFrame; }, 3000));
  // The twelve lights are compared for the frame now shown. The loop handles no events, so no
  // timer of this thread can fire between the two reads of a check.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(view->lightSliceName(i), MediaPlayerBackgroundView::connectLightSliceName(i, view->connectFrame()));

  // Once playing on the device, the stand-by picture stands alone in the middle.
  view->showPlayingAnimation(QStringLiteral("Kitchen"));
  EXPECT_FALSE(view->isConnectAnimationRunning());
  EXPECT_FALSE(view->isCastSourceShown());
  EXPECT_EQ(view->pictureName(), QStringLiteral("illustration-32_"));
  // The stand-by picture keeps its size but leaves its place at the row's right end for the
  // middle.
  EXPECT_EQ(view->pictureFrame(), centredIn(kAnimation, picture.size()));
  EXPECT_EQ(view->tipsText(), QStringLiteral("Play On Kitchen"));

  // Leaves connecting by another way, straight to no state, which also has to stop the lights and
  // take away the source and the message.
  view->showConnectAnimation(QStringLiteral("Kitchen"));
  view->showNoneAnimation();
  EXPECT_FALSE(view->isConnectAnimationRunning());
  EXPECT_FALSE(view->isCastSourceShown());
  EXPECT_TRUE(view->tipsText().isEmpty());
}

TEST(MediaPlayerBackgroundViewTest, TheBrightLightRunsWithAFadingTail) {
  // Frame j lights light j - 1, fades j - 2 and j - 3; all others rest.
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(0, 1), QStringLiteral("dian-3_"));
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(0, 2), QStringLiteral("dian-2_"));
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(0, 3), QStringLiteral("dian-1_"));
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(0, 4), QStringLiteral("dian-4_"));
  // The light ahead of the bright one still rests: frame 5 lights light 4, and light 5 has its
  // turn in frame 6.
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(5, 5), QStringLiteral("dian-4_"));
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(5, 6), QStringLiteral("dian-3_"));
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(11, 12), QStringLiteral("dian-3_"));
  // The tail does not wrap round: in frame 1 light 0 is bright, and light 11 rests instead of
  // fading as its neighbour.
  EXPECT_EQ(MediaPlayerBackgroundView::connectLightSliceName(11, 1), QStringLiteral("dian-4_"));
  // The bright lamp is the brightest picture, the resting one the darkest.
  auto brightness = [](const QString& name) {
    const QImage image = UIManager::sliceNamedInIllustration(name).convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Weighting by alpha keeps transparent pixels out of the sum. One pixel adds up to 255 *
        // 255 = 65025, so a 32-bit sum could overflow after some 33,000 pixels.
        sum += qint64(c.alpha()) * c.lightness();
      }
    return sum;
  };
  EXPECT_GT(brightness(QStringLiteral("dian-3_")), brightness(QStringLiteral("dian-2_")));
  EXPECT_GT(brightness(QStringLiteral("dian-2_")), brightness(QStringLiteral("dian-1_")));
  EXPECT_GT(brightness(QStringLiteral("dian-1_")), brightness(QStringLiteral("dian-4_")));
}

TEST_F(BackgroundFixture, StatesAskedFromAnotherThreadApplyOnTheMainThreadInOrder) {
  view->showStandByAnimation();
  QThread* worker = QThread::create([&] { view->showLoadingAnimation(); });
  worker->start();
  // wait() blocks the main thread without running its event loop, so the queued change cannot
  // arrive before the checks below. The thread also has to be finished before it is deleted.
  ASSERT_TRUE(worker->wait(5000));
  delete worker;
  // Queued: nothing changed yet.
  EXPECT_EQ(view->state(), State::StandBy);
  EXPECT_EQ(view->chrysanthemum(), nullptr);
  EXPECT_TRUE(testsupport::waitFor([&] { return view->state() == State::Loading; }, 5000));
  EXPECT_TRUE(view->isSpinnerShown());
  // On the main thread, a later state is never undone by an earlier one.
  view->showLoadingAnimation();
  view->showMusicAnimation();
  // Gives a change wrongly left in the queue time to arrive and show itself by bringing loading
  // back.
  QTest::qWait(50);
  EXPECT_EQ(view->state(), State::Music);
  EXPECT_FALSE(view->isSpinnerShown());
}

TEST(MediaPlayerBackgroundViewTest, AQueuedStateForAViewThatIsGoneIsDropped) {
  // Made without a parent, since the test deletes it itself while a change is still queued.
  auto* view = new MediaPlayerBackgroundView(QRect(0, 0, 800, 450));
  QThread* worker = QThread::create([&] { view->showConnectAnimation(QStringLiteral("TV")); });
  worker->start();
  ASSERT_TRUE(worker->wait(5000));
  delete worker;
  QPointer<MediaPlayerBackgroundView> watch(view);
  delete view;
  // The queued change finds no view and does nothing (a use of the deleted
  // view would crash here, or be reported by the sanitizers).
  QTest::qWait(50);
  EXPECT_TRUE(watch.isNull());
}
