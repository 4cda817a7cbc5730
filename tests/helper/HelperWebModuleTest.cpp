// The main web window lives in a module of its own: the running helper maps
// no web engine library until it needs the window, and a missing module
// gives a plain window instead of a crash.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include "FakePlatformService.h"
#include "HelperAppTestEnv.h"
#include "OVHPMainWindow.h"
#include "OVHPWebMainWindow.h"
#include "OVHPWebModule.h"
#include "TestSupport.h"

namespace {

// The files mapped into a process.
QString mappedFiles(qint64 pid) {
  return QString::fromUtf8(testsupport::readFile(QStringLiteral("/proc/%1/maps").arg(pid)));
}

TEST(HelperWebModule, TheRunningHelperMapsNoWebEngineBeforeItsWindow) {
  // The service answers the start-up request, which names a page for the
  // window and an update of the helper: the page waits for the window.
  testsupport::FakePlatformService service;
  service.setAnswer("init", testsupport::FakePlatformService::initAnswer(
                                "S1", service.baseURL() + "helper-update.iso"));
  QVariantMap info = service.infoPlistEntries();
  info.insert("Check Auto App Terminate Interval", 600);
  const QString program =
      helperapp::makeHelperApplication(testsupport::homeDir() + "/HelperWebApp", info);
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedChannels);
  helper.start(program, {"--from-client"});
  ASSERT_TRUE(helper.waitForStarted(20000));
  const QStringList isAlive{"--call", "OVHPHelperControl", "isAlive:prodeuctVersion:", "3571",
                            "2.0"};
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return testsupport::runProgram(program, isAlive, nullptr, nullptr, 60000) == 0; },
      60000));
  // A second start shows the settings window: still no web engine.
  QByteArray out, err;
  ASSERT_EQ(testsupport::runProgram(program, {"--settings"}, &out, &err, 60000), 0)
      << err.toStdString();
  ASSERT_EQ(testsupport::runProgram(program, isAlive, nullptr, nullptr, 60000), 0);
  // The answer was taken: the update it named is being fetched.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (const testsupport::HttpRequest& r : service.requests())
          if (r.path.contains("helper-update.iso")) return true;
        return false;
      },
      60000));
  const QString maps = mappedFiles(helper.processId());
  EXPECT_TRUE(maps.contains("/libzivezoz-helper-app.so")) << "the helper runs from its module";
  EXPECT_TRUE(maps.contains("libQt6Widgets.so"));
  for (const char* web : {"libQt6WebEngineCore.so", "libQt6WebEngineWidgets.so",
                          "libQt6WebChannel.so", "libzivezoz-helper-web.so"})
    EXPECT_FALSE(maps.contains(QLatin1String(web))) << web;
  helper.terminate();
  EXPECT_TRUE(helper.waitForFinished(30000));
}

TEST(HelperWebModule, WithoutTheModuleTheWindowSaysSoAndTheCloseButtonStillReports) {
  // This test program links the web window; the module is not beside it.
  OVHPMainWindow::setMaker(nullptr);
  std::unique_ptr<OVHPMainWindow> window(OVHPMainWindow::create());
  OVHPMainWindow::setMaker([]() -> OVHPMainWindow* { return new OVHPWebMainWindow; });
  ASSERT_TRUE(window);
  EXPECT_EQ(qobject_cast<OVHPWebMainWindow*>(window.get()), nullptr);
  EXPECT_TRUE(OVHPMainWindow::lastError().contains(OVHPMainWindow::kModuleName))
      << OVHPMainWindow::lastError().toStdString();
  window->setContextMenuEverywhere(true);
  EXPECT_TRUE(window->contextMenuEverywhere());
  window->showMainWindow(true);
  EXPECT_TRUE(window->isVisible());
  QSignalSpy closing(window.get(), &OVHPMainWindow::closeButtonPressed);
  window->close();
  EXPECT_EQ(closing.count(), 1);
  EXPECT_TRUE(window->isVisible()) << "the controller decides";
  window->showMainWindow(false);
  EXPECT_FALSE(window->isVisible());

  // With its maker, the web window itself.
  std::unique_ptr<OVHPMainWindow> web(OVHPMainWindow::create());
  EXPECT_NE(qobject_cast<OVHPWebMainWindow*>(web.get()), nullptr);
  EXPECT_TRUE(OVHPMainWindow::lastError().isEmpty());
}

TEST(HelperWebModule, WithoutTheModuleNoOtherWebWindowIsMadeEither) {
  // The ad, tip and reminder windows come through the same loader: without
  // the module there is none of them, and the reason names the module.
  EXPECT_EQ(OVHPWebModule::makers(), nullptr);
  EXPECT_TRUE(OVHPWebModule::lastError().contains(OVHPWebModule::kModuleName))
      << OVHPWebModule::lastError().toStdString();
  const OVHPAdsInfo ad;
  EXPECT_EQ(OVHPWebModule::makeAdsWindow(ad, nullptr), nullptr);
  EXPECT_FALSE(OVHPWebModule::installFeatureWindows());
}

}  // namespace
