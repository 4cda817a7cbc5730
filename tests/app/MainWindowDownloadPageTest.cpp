// The main window with the real Download page registered as the program
// registers it: its tool-bar item opens the page, and a "ravededa://"
// address lands in the page's running list.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "DataBaseManager.h"
#include "DownloadViewCtrl.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "MainWindowCtrl.h"
#include "MediaHttpServer.h"
#include "ModulePageRegistry.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "TestSupport.h"
#include "UserDefaults.h"

TEST(MainWindowDownloadPageTest, TheToolBarOpensTheDownloadPageAndSchemeAddressesLandThere) {
  ModulePageRegistry::share().removeAll();
  DownloadViewCtrl::registerFactory();
  platform::UserDefaults::standard().setInteger(1, QStringLiteral("MaximumDownloadingTaskCount"));
  testsupport::MediaHttpServer server;
  testsupport::MediaResource silent;
  silent.fault = testsupport::MediaResource::Fault::SilentAccept;
  server.addResource("/hang/page.html", silent);
  const QString address = server.url("/hang/page.html");
  {
    MainWindowCtrl ctrl;
    ctrl.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctrl.window()));
    OVToolBar* bar = ctrl.mainToolBar();
    ASSERT_TRUE(testsupport::waitFor([&] { return !bar->toolBarFrame().isEmpty(); }, 3000));
    OVToolBarItem* item = bar->toolBarItemWithTag(ModulePageRegistry::kDownload);
    ASSERT_NE(item, nullptr) << "a registered Download page gets its tool-bar item";
    const QRectF f = bar->getItemFrame(item);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      QPointF(f.center().x(), bar->height() - f.center().y()).toPoint());
    auto* page = dynamic_cast<DownloadViewCtrl*>(ctrl.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ctrl.contentView(), page->view());
    EXPECT_TRUE(page->view()->isVisible());
    EXPECT_EQ(page->view()->width(), ctrl.bodyView()->width());

    ctrl.handleGetURLEvent(QStringLiteral("ravededa://") +
                           QString::fromLatin1(("pageUrl=" + address).toUtf8().toBase64()));
    EXPECT_TRUE(page->isShowingDownloading());
    ASSERT_TRUE(testsupport::waitFor([&] { return page->downloadingList()->tasksCount() == 1; }));
    EXPECT_EQ(
        DownloadingTaskNodeData::taskOf(page->downloadingList()->downloadTaskNodeArray().at(0))
            ->pageUrl(),
        address);
    EXPECT_TRUE(page->isHasTask());
  }
  server.closeConnections();
  DataBaseManager::defaultManager().closeDataBase();
  ModulePageRegistry::share().removeAll();
}
