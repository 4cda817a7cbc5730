// The high-speed explanation window: its two animations, its answers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "MGHoverButton.h"
#include "ModalWatch.h"
#include "TestSupport.h"
#include "TurboAminWindowCtrl.h"

TEST(TurboAminWindowCtrl, AnimationTypesNameTheirFramesAndWrap) {
  TurboAminWindowCtrl w;
  w.setAminType(1);
  EXPECT_EQ(w.titleLabel()->text(), "High Speed Conversion");
  EXPECT_EQ(w.frameCount(), 68);
  // File numbers run on from the first name, so index 67 is 05 + 67 = 72, and index 68, one past
  // the end, wraps to the first again.
  EXPECT_EQ(w.frameName(0), "convert-speedx20up-05_");
  EXPECT_EQ(w.frameName(67), "convert-speedx20up-72_");
  EXPECT_EQ(w.frameName(68), "convert-speedx20up-05_");
  // The conversion frames are painted into the skin: the first one shows.
  EXPECT_FALSE(w.animationView()->pixmap().isNull());

  w.setAminType(2);
  EXPECT_EQ(w.titleLabel()->text(), "Turbo mode");
  EXPECT_EQ(w.frameCount(), 90);
  EXPECT_EQ(w.frameName(0), "download-speedx20up-02_");
  // 02 + 89 = 91, the last of the 90 frames.
  EXPECT_EQ(w.frameName(89), "download-speedx20up-91_");

  // The Download page's look: the download animation, no explanation.
  TurboAminWindowCtrl download;
  download.setDisplayForDownload();
  // The type number stays 0 here, although the title is the one type 2 shows.
  EXPECT_EQ(download.aminType(), 0);
  EXPECT_EQ(download.titleLabel()->text(), "Turbo mode");
  EXPECT_EQ(download.size(), QSize(526, 279));
  EXPECT_TRUE(download.tipLabel()->isHidden());
}

TEST(TurboAminWindowCtrl, AnswersOneForTheButtonAndZeroWhenClosedAndRunsItsFrames) {
  TurboAminWindowCtrl w;
  int framesSeen = 0;
  // Registered before the window opens, because showTurboWindow gives its answer only after the
  // window has closed; the close has to come from inside this callback.
  testsupport::whenModalShows<TurboAminWindowCtrl>([&](TurboAminWindowCtrl* shown) {
    const int first = shown->currentFrame();
    // If no frame change comes within the limit, framesSeen stays 0 and the check after the call
    // fails.
    testsupport::waitFor([&] { return shown->currentFrame() != first; }, 15000);
    framesSeen = shown->currentFrame() - first;
    shown->close();
  });
  EXPECT_EQ(w.showTurboWindow(QRect(100, 100, 800, 600)), 0);
  EXPECT_GT(framesSeen, 0);
  EXPECT_FALSE(w.isAnimating());
  // Centred over the given rectangle.
  EXPECT_LE((w.geometry().center() - QRect(100, 100, 800, 600).center()).manhattanLength(), 2);

  testsupport::whenModalShows<TurboAminWindowCtrl>([](TurboAminWindowCtrl* shown) {
    QTest::mouseClick(shown->highSpeedButton(), Qt::LeftButton);
  });
  // The same object is shown a second time, now without a rectangle to centre on.
  EXPECT_EQ(w.showTurboWindow(QRect()), 1);
  EXPECT_FALSE(w.isAnimating());
}
