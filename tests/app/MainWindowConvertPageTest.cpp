// The main window with the real Convert and Edit pages registered as the
// program registers them.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "ConvertViewCtrl.h"
#include "ConvertingViewCtrl.h"
#include "EditViewCtrl.h"
#include "MGHoverButton.h"
#include "MainWindowCtrl.h"
#include "ModulePageRegistry.h"
#include "OVToolBar.h"
#include "TestSupport.h"

class MainWindowConvertPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulePageRegistry::share().removeAll();
    ConvertViewCtrl::registerFactory();
    EditViewCtrl::registerFactory();
  }
  void TearDown() override {
    ctrl.reset();
    ModulePageRegistry::share().removeAll();
  }
  std::unique_ptr<MainWindowCtrl> ctrl;
};

TEST_F(MainWindowConvertPageTest, TheWindowOpensOnTheConvertPageAndSwitchesToTheEditPage) {
  ctrl = std::make_unique<MainWindowCtrl>();
  ctrl->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl->window()));

  auto* convert = dynamic_cast<ConvertViewCtrl*>(ctrl->currentPage());
  ASSERT_NE(convert, nullptr);
  EXPECT_EQ(dynamic_cast<EditViewCtrl*>(convert), nullptr);
  EXPECT_EQ(ctrl->contentView(), convert->view());
  EXPECT_TRUE(convert->view()->isVisible());
  EXPECT_TRUE(convert->isShowingConvertingList());
  // The page fills the body and its bars span it.
  EXPECT_EQ(convert->view()->width(), ctrl->bodyView()->width());
  EXPECT_EQ(convert->buttomBox()->width(), ctrl->bodyView()->width());
  EXPECT_TRUE(convert->converterAllBtn()->isVisible());

  // Files handed to the window wait in the page until it shows them.
  convert->view()->hide();
  ctrl->gotoEditView(true);
  auto* edit = dynamic_cast<EditViewCtrl*>(ctrl->currentPage());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ctrl->contentView(), edit->view());
  EXPECT_EQ(edit->convertingViewCtrl()->medialistType(), ConvertingViewCtrl::kListEdit);

  ctrl->openFiles({testsupport::homeDir() + QStringLiteral("/none.mp4")});
  EXPECT_EQ(ctrl->currentPage(), convert);
  EXPECT_EQ(ctrl->contentView(), convert->view());
  EXPECT_TRUE(convert->waitLoadFileArray().isEmpty());
  EXPECT_EQ(ctrl->page(ModulePageRegistry::kConvert), convert);
}
