// The VR video mode window: the mode pages and buttons, the tabs, Reset,
// "Apply to all", the projection of the player's form, the dark look, the
// image radio buttons, and the modal window driven by real clicks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <utility>

#include "BackgroundView.h"
#include "DAZBox.h"
#include "HoverButton.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "ModalWatch.h"
#include "TestSupport.h"
#include "VRIMageRadioButton.h"
#include "VideoModeSettingDelegate.h"
#include "VideoModeSettingViewController.h"
#include "VideoModeSettingWndCtrl.h"
#include "WindowCommon.h"

using testsupport::whenModalShows;

namespace {

QColor px(const QImage& img, int x, int y) { return QColor::fromRgb(img.pixel(x, y)); }

class RecordingDelegate : public VideoModeSettingDelegate {
 public:
  QStringList calls;
  void notifyChangeVideoMode(int mode) override { calls << QStringLiteral("mode %1").arg(mode); }
  void applyVideoModeToAllItem(int mode) override { calls << QStringLiteral("all %1").arg(mode); }
  void applyProjectionToAllItem(int projection) override {
    calls << QStringLiteral("projection %1").arg(projection);
  }
};

// The view of a controller of `style`, shown in a window.
struct View {
  VideoModeSettingViewController controller;
  RecordingDelegate delegate;
  QWidget* view = nullptr;

  explicit View(int style, int mode = 0, int projection = 0) : controller(style) {
    controller.setMode(mode);
    controller.setProjection(projection);
    controller.setDelegate(&delegate);
    view = controller.view();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
  }
  // The modes whose buttons (of the shown look) are on.
  QList<int> modesOn() const {
    QList<int> on;
    for (int mode = 0; mode < VideoModeSettingViewController::kModeCount; ++mode) {
      VRIMageRadioButton* button = controller.viewStyle() == 1 ? controller.editModeButton(mode)
                                                               : controller.modeButton(mode);
      if (button && button->state() == 1) on << mode;
    }
    return on;
  }
  bool showsNormalPage() const {
    return controller.viewStyle() == 1 ? controller.shownPage() == controller.editNormalModeView()
                                       : controller.shownPage() == controller.normalModeView();
  }
  static void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  }
};

}  // namespace

TEST(VideoModeViewTest, APresetModeShowsItsPageAndButtonWhenTheViewLoads) {
  struct Case {
    int mode;
    bool normalPage;
    int buttonOn;
  } cases[] = {
      {0, true, 0},
      {1, true, 1},
      {2, false, 2},
      {3, false, 3},
      {4, false, 4},
      {5, false, 5},
      // Not a mode: the 3D page (as an unsigned number it is above 1) with the mode-0 button.
      {7, false, 0},
      {-1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    View v(VideoModeSettingViewController::ViewStylePlayer, c.mode);
    EXPECT_EQ(v.showsNormalPage(), c.normalPage);
    EXPECT_EQ(v.modesOn(), QList<int>{c.buttonOn});
    EXPECT_EQ(v.controller.normalModeBtn()->state(), c.normalPage ? 1 : 0);
    EXPECT_EQ(v.controller.stereoModeBtn()->state(), c.normalPage ? 0 : 1);
    // The delegate heard the mode once, as the view loaded.
    EXPECT_EQ(v.delegate.calls, QStringList{QStringLiteral("mode %1").arg(c.mode)});
    EXPECT_EQ(v.controller.mode(), c.mode);
  }
}

TEST(VideoModeViewTest, PresetsBeforeTheViewOnlyStore) {
  VideoModeSettingViewController controller;
  RecordingDelegate delegate;
  controller.setDelegate(&delegate);
  controller.setMode(4);
  controller.setProjection(1);
  EXPECT_FALSE(controller.isViewLoaded());
  EXPECT_TRUE(delegate.calls.isEmpty());
  EXPECT_EQ(controller.mode(), 4);
  EXPECT_EQ(controller.viewStyle(), 0);
  controller.view();
  EXPECT_EQ(delegate.calls, QStringList{"mode 4"});
  EXPECT_EQ(controller.modeButton(4)->state(), 1);
}

TEST(VideoModeViewTest, ClickingAModeButtonChoosesItAlone) {
  View v(VideoModeSettingViewController::ViewStylePlayer, 3);
  View::click(v.controller.stereoModeBtn());
  View::click(v.controller.modeButton(4));
  EXPECT_EQ(v.controller.mode(), 4);
  EXPECT_EQ(v.modesOn(), QList<int>{4});
  // Clicking the chosen button again keeps it chosen.
  View::click(v.controller.modeButton(4));
  EXPECT_EQ(v.modesOn(), QList<int>{4});
  View::click(v.controller.normalModeBtn());
  View::click(v.controller.modeButton(1));
  EXPECT_EQ(v.controller.mode(), 1);
  EXPECT_EQ(v.modesOn(), QList<int>{1});
  EXPECT_EQ(v.delegate.calls, (QStringList{"mode 3", "mode 4", "mode 4", "mode 1"}));
}

TEST(VideoModeViewTest, TheTabsChangeThePageNotTheMode) {
  View v(VideoModeSettingViewController::ViewStylePlain, 0);
  View::click(v.controller.stereoModeBtn());
  EXPECT_FALSE(v.showsNormalPage());
  EXPECT_EQ(v.controller.stereoModeBtn()->state(), 1);
  EXPECT_EQ(v.controller.normalModeBtn()->state(), 0);
  EXPECT_EQ(v.controller.mode(), 0);
  // No 3D button is on: the chosen mode lies on the other page.
  for (int mode = 2; mode <= 5; ++mode) EXPECT_EQ(v.controller.modeButton(mode)->state(), 0);
  EXPECT_TRUE(v.controller.modeButton(2)->isVisible());
  EXPECT_FALSE(v.controller.modeButton(0)->isVisible());
  View::click(v.controller.normalModeBtn());
  EXPECT_TRUE(v.showsNormalPage());
  EXPECT_EQ(v.modesOn(), QList<int>{0});
  EXPECT_EQ(v.delegate.calls, QStringList{"mode 0"});
}

TEST(VideoModeViewTest, ResetReturnsToFlatAndTheSourceProjection) {
  View v(VideoModeSettingViewController::ViewStylePlayer, 5, 1);
  EXPECT_EQ(v.controller.rectProjectionBtn()->state(), 1);
  EXPECT_EQ(v.controller.sourceProjectionBtn()->state(), 0);
  View::click(v.controller.resetBtnWhite());
  EXPECT_EQ(v.controller.mode(), 0);
  EXPECT_EQ(v.controller.projection(), 0);
  EXPECT_TRUE(v.showsNormalPage());
  EXPECT_EQ(v.modesOn(), QList<int>{0});
  EXPECT_EQ(v.controller.sourceProjectionBtn()->state(), 1);
  EXPECT_EQ(v.controller.rectProjectionBtn()->state(), 0);
}

TEST(VideoModeViewTest, ProjectionButtonsChooseOneOfTwo) {
  View v(VideoModeSettingViewController::ViewStylePlayer, 0, 0);
  View::click(v.controller.rectProjectionBtn());
  EXPECT_EQ(v.controller.projection(), 1);
  EXPECT_EQ(v.controller.rectProjectionBtn()->state(), 1);
  EXPECT_EQ(v.controller.sourceProjectionBtn()->state(), 0);
  View::click(v.controller.sourceProjectionBtn());
  EXPECT_EQ(v.controller.projection(), 0);
  EXPECT_EQ(v.controller.sourceProjectionBtn()->state(), 1);
  // Any other value shows "Source".
  v.controller.setProjection(9);
  EXPECT_EQ(v.controller.sourceProjectionBtn()->state(), 1);
  EXPECT_EQ(v.controller.rectProjectionBtn()->state(), 0);
}

TEST(VideoModeViewTest, OnlyThePlayersFormOffersAndReportsTheProjection) {
  for (int style : {0, 1, 2}) {
    SCOPED_TRACE(style);
    View v(style, 3, 1);
    const bool player = style == 2;
    EXPECT_EQ(v.controller.projectionBox()->isVisible(), player);
    EXPECT_EQ(v.controller.projectInfoBtn()->isVisible(), player);
    v.delegate.calls.clear();
    MGHoverButton* apply =
        style == 1 ? v.controller.apply2AllBtnBlack() : v.controller.apply2AllBtnWhite();
    View::click(apply);
    EXPECT_EQ(v.delegate.calls,
              player ? QStringList({"all 3", "projection 1"}) : QStringList({"all 3"}));
  }
}

TEST(VideoModeViewTest, PlainLookTextsAndTips) {
  View v(VideoModeSettingViewController::ViewStylePlayer);
  VideoModeSettingViewController& c = v.controller;
  EXPECT_EQ(c.viewModeBox()->title(), "Video Mode");
  EXPECT_EQ(c.viewModeBox()->titleColor(), QColor(61, 57, 58));
  EXPECT_EQ(c.viewModeBox()->drawOption(), 16u);
  EXPECT_EQ(c.projectionBox()->title(), "Projection");
  EXPECT_EQ(c.projectionBox()->drawOption(), 16u);
  EXPECT_EQ(c.normalModeBtn()->title(), "VRNormal");
  EXPECT_EQ(c.stereoModeBtn()->title(), "VRStereo");
  EXPECT_EQ(c.sourceProjectionBtn()->title(), "Source");
  EXPECT_EQ(c.rectProjectionBtn()->title(), "Rectilinear");
  for (MGCheckButton* b :
       {c.normalModeBtn(), c.stereoModeBtn(), c.sourceProjectionBtn(), c.rectProjectionBtn()})
    EXPECT_EQ(b->textColor(), QColor(61, 57, 58));
  EXPECT_EQ(c.resetBtnWhite()->title(), "Reset");
  EXPECT_EQ(c.apply2AllBtnWhite()->title(), "Apply to all");
  EXPECT_TRUE(c.infoBtn()->toolTip().contains("proper one  of  the 2D 180 degree"));
  EXPECT_TRUE(c.projectInfoBtn()->toolTip().contains("set  it properly."));
  // The mode buttons carry the pictures of the illustration atlas.
  for (int mode = 0; mode < 6; ++mode) {
    EXPECT_FALSE(c.modeButton(mode)->image().isNull()) << mode;
    EXPECT_FALSE(c.modeButton(mode)->alternateImage().isNull()) << mode;
    EXPECT_NE(c.modeButton(mode)->image(), c.modeButton(mode)->alternateImage()) << mode;
  }
  EXPECT_EQ(VideoModeSettingViewController::modeAlternateImageName(3), "3D360LeftRightAlt");
  EXPECT_EQ(VideoModeSettingViewController::modeImageName(4), "3D180TopBottom");
  EXPECT_EQ(c.editVideoModeBox(), nullptr);
}

TEST(VideoModeViewTest, TheDarkLookTakesThePlainOnesPlaces) {
  View v(VideoModeSettingViewController::ViewStyleDark, 2);
  VideoModeSettingViewController& c = v.controller;
  const int h = VideoModeSettingViewController::kViewHeight;
  EXPECT_EQ(c.viewModeBox(), nullptr);
  EXPECT_EQ(c.infoBtn(), nullptr);
  EXPECT_EQ(c.resetBtnWhite(), nullptr);
  EXPECT_EQ(c.apply2AllBtnWhite(), nullptr);
  ASSERT_NE(c.editVideoModeBox(), nullptr);
  // The plain box's bottom edge lay at 130 (bottom-up); the dark one's 50 lower.
  EXPECT_EQ(h - c.editVideoModeBox()->geometry().bottom() - 1, 80);
  EXPECT_EQ(c.editBoxLbl()->text(), "Video Mode");
  EXPECT_EQ(c.editBoxLbl()->geometry(), QRect(22, h - 305 - 20, 100, 20));
  EXPECT_EQ(c.editInfoBtn()->pos(), QPoint(280, h - 310 - c.editInfoBtn()->height()));
  EXPECT_TRUE(c.editInfoBtn()->toolTip().startsWith("Before you convert/preview/edit video"));
  EXPECT_EQ(c.resetBtnBlack()->pos(), QPoint(20, h - 210 - c.resetBtnBlack()->height()));
  EXPECT_EQ(c.apply2AllBtnBlack()->pos(), QPoint(130, h - 210 - c.apply2AllBtnBlack()->height()));
  EXPECT_EQ(c.resetBtnBlack()->textColor(), QColor(Qt::white));
  EXPECT_EQ(c.editNormalModeBtn()->textColor(), QColor(Qt::white));
  EXPECT_EQ(c.editNormalModeBtn()->title(), "VRNormal");
  EXPECT_EQ(c.editVideoModeBox()->titleColor(), QColor(Qt::white));
  // The 3D page fills the lower three quarters of the box's content.
  QWidget* content = c.editVideoModeBox()->contentView();
  EXPECT_EQ(c.shownPage(), c.editStereoModeView());
  const qreal pageHeight = content->height() * 0.75;
  EXPECT_EQ(c.shownPage()->geometry(),
            QRectF(0, content->height() - pageHeight, content->width(), pageHeight).toRect());
  EXPECT_GT(pageHeight, 60);
  EXPECT_EQ(v.modesOn(), QList<int>{2});
  View::click(c.editNormalModeBtn());
  View::click(c.editModeButton(1));
  EXPECT_EQ(c.mode(), 1);
  EXPECT_EQ(v.modesOn(), QList<int>{1});
  View::click(c.resetBtnBlack());
  EXPECT_EQ(c.mode(), 0);
}

// --- The image buttons ---------------------------------------------------------

TEST(VRImageRadioButtonTest, AFrameShowsWhileOn) {
  VRIMageRadioButton button;
  button.resize(76, 64);
  QImage picture(72, 60, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  button.setImage(picture);
  EXPECT_EQ(VRIMageRadioButton::selectionFrameRect(QSizeF(76, 64)), QRectF(0.5, 0.5, 75, 63));
  QImage off = button.grab().toImage();
  EXPECT_NE(px(off, 38, 0), VRIMageRadioButton::selectionFrameColor());
  button.setState(1);
  QImage on = button.grab().toImage();
  EXPECT_EQ(px(on, 38, 0), QColor(245, 119, 95));
  EXPECT_EQ(px(on, 0, 32), QColor(245, 119, 95));
  EXPECT_EQ(px(on, 75, 32), QColor(245, 119, 95));
  EXPECT_EQ(px(on, 38, 32), QColor(Qt::white));
}

TEST(HoverButtonTest, SwapsToTheHoverImageUnderThePointer) {
  QWidget page;
  page.resize(200, 100);
  auto* button = new HoverButton(&page);
  button->setGeometry(10, 10, 40, 40);
  QImage normal(20, 20, QImage::Format_ARGB32), hover = normal, alternate = normal;
  normal.fill(Qt::gray);
  hover.fill(Qt::blue);
  alternate.fill(Qt::red);
  button->setImage(normal);
  button->setHoverImage(hover);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  EXPECT_EQ(button->currentImage(), normal);
  QTest::mouseMove(button, QPoint(20, 20));
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(button->mouseInside()); }))
      << "button->mouseInside()";
  EXPECT_EQ(button->currentImage(), hover);
  EXPECT_EQ(px(button->grab().toImage(), 20, 20), QColor(Qt::blue));
  QTest::mouseMove(&page, QPoint(150, 80));
  ASSERT_TRUE(testsupport::waitFor([&] { return bool(!button->mouseInside()); }))
      << "!button->mouseInside()";
  EXPECT_EQ(button->currentImage(), normal);
  // On, the alternate image wins; without one, the image stays.
  button->setState(1);
  EXPECT_EQ(button->currentImage(), normal);
  button->setAlternateImage(alternate);
  EXPECT_EQ(button->currentImage(), alternate);
  int actions = 0;
  button->setAction([&](QObject* sender) {
    ++actions;
    EXPECT_EQ(sender, button);
  });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(actions, 1);
}

// --- The window ------------------------------------------------------------------

TEST(VideoModeWindowTest, OverTheParentCentredAndThirtyPointsBelowItsTop) {
  EXPECT_EQ(VideoModeSettingWndCtrl::originOverParent(QRectF(100, 100, 800, 600), QSizeF(400, 300)),
            QPointF(300, 370));
}

TEST(VideoModeWindowTest, TheWindowIsSetUpAroundTheView) {
  VideoModeSettingWndCtrl controller(2);
  controller.setVideoMode(3);
  controller.setProjection(1);
  EXPECT_EQ(controller.videoModeSettingViewController(), nullptr);
  EXPECT_EQ(controller.videoMode(), 3);
  QDialog* window = controller.window();
  VideoModeSettingViewController* view = controller.videoModeSettingViewController();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->viewStyle(), 2);
  EXPECT_EQ(view->mode(), 3);
  EXPECT_EQ(view->projection(), 1);
  const int title = controller.titleBarView()->height();
  EXPECT_EQ(title, 22);
  EXPECT_EQ(window->size(), QSize(VideoModeSettingViewController::kViewWidth,
                                  VideoModeSettingViewController::kViewHeight + title));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(view->view()->parentWidget(), window);
  EXPECT_EQ(view->view()->pos(), QPoint(0, title));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QImage shot = window->grab().toImage();
  EXPECT_EQ(px(shot, 3, 10), QColor(9, 141, 255));
  EXPECT_EQ(px(shot, 5, title + VideoModeSettingViewController::kViewHeight - 5),
            QColor(221, 221, 221));
  EXPECT_EQ(controller.lblWindowTitle()->text(), VideoModeSettingWndCtrl::windowTitle());
  // Presets after loading reach the view.
  controller.setVideoMode(1);
  EXPECT_EQ(view->mode(), 1);
  EXPECT_EQ(view->modeButton(1)->state(), 1);
  window->hide();
}

TEST(VideoModeWindowTest, ChoosingByClicksAndClosingAnswersAborted) {
  QWidget parent;
  parent.setGeometry(60, 40, 700, 500);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  VideoModeSettingWndCtrl controller(2);
  RecordingDelegate delegate;
  controller.setDelegate(&delegate);
  controller.setVideoMode(0);
  controller.setProjection(0);
  bool driven = false;
  QRect placed;
  whenModalShows<QDialog>([&](QDialog* shown) {
    VideoModeSettingViewController* view = controller.videoModeSettingViewController();
    placed = shown->geometry();
    View::click(view->stereoModeBtn());
    View::click(view->modeButton(5));
    View::click(view->rectProjectionBtn());
    driven = true;
    shown->close();
  });
  const int code = controller.runModal(&parent);
  EXPECT_TRUE(driven);
  EXPECT_EQ(code, VideoModeSettingWndCtrl::kAbortCode);
  EXPECT_EQ(controller.videoMode(), 5);
  EXPECT_EQ(controller.projection(), 1);
  EXPECT_FALSE(controller.window()->isVisible());
  EXPECT_TRUE(delegate.calls.contains("mode 5"));
  // Centred over the parent, its top 30 points below the parent's.
  EXPECT_EQ(placed.x(), 60 + (700 - placed.width()) / 2);
  EXPECT_EQ(placed.y(), 40 + 30);
}

TEST(VideoModeWindowTest, EscapeClosesLikeTheCloseControl) {
  VideoModeSettingWndCtrl controller(0);
  controller.setVideoMode(2);
  whenModalShows<QDialog>([&](QDialog* shown) {
    View::click(controller.videoModeSettingViewController()->resetBtnWhite());
    QTest::keyClick(shown, Qt::Key_Escape);
  });
  EXPECT_EQ(controller.runModal(nullptr), VideoModeSettingWndCtrl::kAbortCode);
  EXPECT_EQ(controller.videoMode(), 0);
  // It can run again, and "Apply to all" does not end it.
  whenModalShows<QDialog>([&](QDialog* shown) {
    View::click(controller.videoModeSettingViewController()->apply2AllBtnWhite());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(controller.windowShouldClose(shown));
  });
  EXPECT_EQ(controller.runModal(nullptr), VideoModeSettingWndCtrl::kAbortCode);
}
