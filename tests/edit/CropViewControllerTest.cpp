// The Crop tab over the real preview player and effect player, on items of a
// generated 1920x1080 clip: typed sizes kept inside the picture, rotate and
// aspect buttons, Reset, Apply to All and the restore of a declined edit.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cstring>

#include "../spoolview/IM_PlayerTestKit.h"
#include "CMMenu.h"
#include "CropViewController.h"
#include "IM_EffectPlayer.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "OTDataColleciton.h"
#include "OVHPHelper.h"
#include "PlayerViewController.h"

using playertest::fileItem;

namespace {

// 1 s of a 1920x1080 picture at 5 fps, H.264, no sound.
QString fullHdClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("crop-1920x1080.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=5:duration=1", "-c:v", "libx264",
       "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

struct Window : CropViewControllerDelegate {
  QList<QSizeF> sizes;
  QList<std::array<int, 4>> rects;
  QList<IM_MediaItemPtr> applied;
  void cropWindowDidChangeSize(float w, float h) override { sizes.append(QSizeF(w, h)); }
  void cropWindowDidChangeRect(int l, int t, int r, int b) override { rects.append({l, t, r, b}); }
  void applyWatermarkToMediaItem(const IM_MediaItemPtr& item) override { applied.append(item); }
};

// Answers the next question box (1 the default button, 2 the other one) and
// remembers whether one came up. Stops watching when it goes away.
struct QuestionWatch {
  QTimer timer;
  bool asked = false;
  QString message;
  explicit QuestionWatch(bool answerDefault) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this, answerDefault] {
      auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || asked) return;
      asked = true;
      message = box->messageTextField()->text();
      box->clickButton(answerDefault ? box->defaultButtion() : box->otherButton());
    });
    timer.start();
  }
};

struct Stage {
  PlayerViewController player;
  CropViewController tab;
  Window window;
  IM_MediaItemPtr item;
  IM_MediaItemPtr other;

  Stage() {
    player.resize(800, 400);
    player.show();
    player.initPlayerWithOptionHeight(30, false);
    tab.setDelegate(&window);
    tab.setPlayerViewCtrl(&player);
    tab.show();
  }
  ~Stage() {
    tab.setDelegate(nullptr);
    player.stopAndClear();
  }
  bool load(int count = 2) {
    item = fileItem(fullHdClip());
    other = count > 1 ? fileItem(fullHdClip()) : nullptr;
    if (!item || (count > 1 && !other)) return false;
    QList<IM_MediaItemPtr> items{item};
    if (other) items << other;
    player.resetMediaItemArray(items);
    player.resetMediaItem(item);
    tab.initAdjustFromMediaItem();
    return true;
  }
  void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  void chooseAspect(int index) {
    tab.btnAspectRatio()->cmmenu()->performActionForItemAtIndex(index);
  }
};

bool sameRect(const tagRECT& a, const tagRECT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameRotation(const tagRotationData& a, const tagRotationData& b) {
  return a.uRotateAngle == b.uRotateAngle && a.nFlip == b.nFlip && a.bChanged == b.bChanged;
}

}  // namespace

TEST(CropViewController, LoadingShowsTheCropSize) {
  Stage s;
  ASSERT_TRUE(s.load());
  EXPECT_EQ(s.tab.orgSizeField()->text(), QStringLiteral("1920 X 1080"));
  EXPECT_EQ(s.tab.txtCropWidth()->text(), QStringLiteral("1920"));
  EXPECT_EQ(s.tab.txtCropHeight()->text(), QStringLiteral("1080"));
  EXPECT_EQ(s.tab.btnAspectRatio()->indexOfSelectedItem(), s.item->imageResizeModel());
  EXPECT_FALSE(s.tab.isChanged());
  // A drag reaches the fields, not the original size.
  s.tab.cropRectDidChangeSize(640.9f, 360.2f);
  EXPECT_EQ(s.tab.txtCropWidth()->text(), QStringLiteral("640"));
  EXPECT_EQ(s.tab.txtCropHeight()->text(), QStringLiteral("360"));
  EXPECT_EQ(s.tab.orgSizeField()->text(), QStringLiteral("1920 X 1080"));
  EXPECT_TRUE(s.tab.isChanged());
}

// A typed size never passes the picture's edge from the crop's offset and
// never falls below one pixel; what had to change is written back.
TEST(CropViewController, TypedSizesStayInsideThePicture) {
  Stage s;
  ASSERT_TRUE(s.load());
  struct Case {
    const char* name;
    tagRECT crop;  // the item's crop when typing
    bool width;
    const char* typed;
    const char* shown;
    QSizeF sent;
  };
  const Case cases[] = {
      {"too wide", {0, 0, 1920, 1080}, true, "99999", "1920", {1920, 1080}},
      {"too high", {0, 0, 1920, 1080}, false, "5000", "1080", {1920, 1080}},
      {"zero", {0, 0, 1920, 1080}, true, "0", "1", {1, 1080}},
      {"negative", {0, 0, 1920, 1080}, false, "-5", "1", {1920, 1}},
      {"fits", {0, 0, 1920, 1080}, true, "800", "800", {800, 1080}},
      {"left offset", {600, 200, 1920, 1080}, true, "1500", "1320", {1320, 880}},
      {"top offset", {600, 200, 1920, 1080}, false, "1000", "880", {1320, 880}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *s.item->cropRect() = c.crop;
    s.tab.txtCropWidth()->setText(QString::number(c.crop.right - c.crop.left));
    s.tab.txtCropHeight()->setText(QString::number(c.crop.bottom - c.crop.top));
    s.window.sizes.clear();
    QLineEdit* field = c.width ? s.tab.txtCropWidth() : s.tab.txtCropHeight();
    s.type(field, QString::fromLatin1(c.typed));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
    ASSERT_FALSE(s.window.sizes.isEmpty());
    EXPECT_EQ(s.window.sizes.last(), c.sent);
    for (const QSizeF& sent : s.window.sizes) {
      EXPECT_GE(sent.width(), 1);
      EXPECT_GE(sent.height(), 1);
      EXPECT_LE(sent.width(), 1920 - c.crop.left);
      EXPECT_LE(sent.height(), 1080 - c.crop.top);
    }
  }

  // A cleared field sends nothing and shows the crop again when left.
  *s.item->cropRect() = tagRECT{0, 0, 1280, 720};
  s.window.sizes.clear();
  s.type(s.tab.txtCropWidth(), QString());
  QTest::keyClick(s.tab.txtCropWidth(), Qt::Key_Backspace);
  EXPECT_TRUE(s.window.sizes.isEmpty());
  QTest::keyClick(s.tab.txtCropWidth(), Qt::Key_Return);
  EXPECT_EQ(s.tab.txtCropWidth()->text(), QStringLiteral("1280"));
}

TEST(CropViewController, ResetTurnsBackAndCropsTheWholePicture) {
  Stage s;
  ASSERT_TRUE(s.load());
  QTest::mouseClick(s.tab.btnLeftRotate(), Qt::LeftButton);
  QTest::mouseClick(s.tab.btnFlip(), Qt::LeftButton);
  s.chooseAspect(3);
  EXPECT_EQ(s.item->rotation()->uRotateAngle, 90u);
  EXPECT_NE(s.item->rotation()->nFlip, 0);
  EXPECT_EQ(s.item->imageResizeModel(), 3);
  EXPECT_TRUE(s.tab.isChanged());

  s.tab.txtCropWidth()->setText(QStringLiteral("10"));
  QTest::mouseClick(s.tab.btnReset(), Qt::LeftButton);
  EXPECT_EQ(s.item->rotation()->uRotateAngle, 0u);
  EXPECT_EQ(s.item->rotation()->nFlip, 0);
  EXPECT_EQ(s.tab.btnAspectRatio()->indexOfSelectedItem(), 1);
  EXPECT_EQ(s.item->imageResizeModel(), 1);
  ASSERT_EQ(s.window.rects.size(), 1);
  EXPECT_EQ(s.window.rects[0], (std::array<int, 4>{0, 0, 1920, 1080}));
  EXPECT_EQ(s.tab.txtCropWidth()->text(), QStringLiteral("1920"));
  EXPECT_EQ(s.tab.txtCropHeight()->text(), QStringLiteral("1080"));
}

TEST(CropViewController, ApplyToAllCopiesRotationAndAspectButNotTheCrop) {
  Stage s;
  ASSERT_TRUE(s.load());
  QTest::mouseClick(s.tab.btnRightRotate(), Qt::LeftButton);
  QTest::mouseClick(s.tab.btnVertical(), Qt::LeftButton);
  s.chooseAspect(4);
  s.player.effectPlayer()->setCropRect(100, 100, 900, 700);
  const tagRECT otherCrop{10, 20, 1000, 600};
  *s.other->cropRect() = otherCrop;
  const tagRotationData otherRotation = *s.other->rotation();

  {  // "Cancel" changes nothing.
    QuestionWatch cancel(false);
    QTest::mouseClick(s.tab.btnApplyAll(), Qt::LeftButton);
    EXPECT_TRUE(cancel.asked);
    EXPECT_EQ(cancel.message,
              QStringLiteral("Are you sure you want to apply the crop to all the files?"));
    EXPECT_TRUE(sameRotation(*s.other->rotation(), otherRotation));
    EXPECT_NE(s.other->imageResizeModel(), 4);
    EXPECT_TRUE(s.window.applied.isEmpty());
  }
  {
    QuestionWatch ok(true);
    QTest::mouseClick(s.tab.btnApplyAll(), Qt::LeftButton);
    EXPECT_TRUE(ok.asked);
  }
  EXPECT_TRUE(sameRotation(*s.other->rotation(), *s.item->rotation()));
  EXPECT_EQ(s.other->rotation()->uRotateAngle, 270u);
  EXPECT_EQ(s.other->imageResizeModel(), 4);
  EXPECT_TRUE(sameRect(*s.other->cropRect(), otherCrop));
  ASSERT_EQ(s.window.applied.size(), 1);
  EXPECT_EQ(s.window.applied[0], s.other);
}

TEST(CropViewController, ApplyToAllWithOneItemAsksNothing) {
  Stage s;
  ASSERT_TRUE(s.load(1));
  QuestionWatch watch(false);
  QTest::mouseClick(s.tab.btnApplyAll(), Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_FALSE(watch.asked);
  EXPECT_TRUE(s.window.applied.isEmpty());
}

TEST(CropViewController, RestorePutsBackWhatWasLoaded) {
  Stage s;
  ASSERT_TRUE(s.load());
  // Start from edits of an earlier visit, so the snapshot is not all zero.
  s.player.effectPlayer()->rotateLeft();
  s.player.effectPlayer()->setDisplayResizeMethod(5);
  s.player.effectPlayer()->setCropRect(8, 6, 1000, 700);
  s.tab.initAdjustFromMediaItem();
  const tagRECT crop = *s.item->cropRect();
  const tagRotationData rotation = *s.item->rotation();
  const int aspect = s.item->imageResizeModel();

  QTest::mouseClick(s.tab.btnLeftRotate(), Qt::LeftButton);
  QTest::mouseClick(s.tab.btnFlip(), Qt::LeftButton);
  s.chooseAspect(2);
  s.player.effectPlayer()->setCropRect(100, 50, 400, 300);
  ASSERT_FALSE(sameRect(*s.item->cropRect(), crop));
  ASSERT_FALSE(sameRotation(*s.item->rotation(), rotation));
  ASSERT_NE(s.item->imageResizeModel(), aspect);

  s.tab.resetAdjustToMediaItem();
  EXPECT_TRUE(sameRect(*s.item->cropRect(), crop));
  EXPECT_TRUE(sameRotation(*s.item->rotation(), rotation));
  EXPECT_EQ(s.item->imageResizeModel(), aspect);
  EXPECT_FALSE(s.tab.isChanged());
}

TEST(CropViewController, RotateAndAspectCountTheirUse) {
  for (const bool burn : {false, true}) {
    SCOPED_TRACE(burn ? "burn" : "convert");
    Stage s;
    ASSERT_TRUE(s.load(1));
    if (burn) s.item->setValue(true, QStringLiteral("IsBurn"));
    OVHPHelper& helper = OVHPHelper::share();
    helper.setUsageStorePath(testsupport::homeDir() + "/usage-" +
                             QUuid::createUuid().toString(QUuid::WithoutBraces) +
                             "/UsageCounters.plist");
    helper.waitForUsageCounts();
    QTest::mouseClick(s.tab.btnVertical(), Qt::LeftButton);
    s.chooseAspect(5);
    OTDataColleciton::share().waitForCollectQueue();
    helper.waitForUsageCounts();
    const QString prefix = burn ? QStringLiteral("burn_") : QString();
    QStringList counted;
    for (const OVHPUsageCount& c : helper.usageCounts()) counted << c.target + "/" + c.key;
    counted.sort();
    EXPECT_EQ(counted, (QStringList{prefix + "VideoCROP/" + prefix + "pan_scan",
                                    prefix + "VideoCROP/" + prefix + "verticalflap"}));
  }
}
