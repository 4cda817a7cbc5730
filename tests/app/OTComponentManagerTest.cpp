#include "OTComponentManager.h"

#include "Bundle.h"
#include "Didadadid.h"
#include "LocalizedResources.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <functional>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;

namespace {

// The real information list with "DisableUpdate" as given: "" leaves the key out.
QByteArray infoWithDisableUpdate(const char* value) {
  QByteArray info = testsupport::readFile(platform::Bundle::main().resourcePath() + "/Info.plist");
  const QByteArray key = "<key>DisableUpdate</key>";
  const qsizetype at = info.indexOf(key);
  if (at < 0) return info;
  const qsizetype end = info.indexOf('>', info.indexOf('<', at + key.size())) + 1;
  info.replace(at, end - at, *value ? key + value : QByteArray());
  return info;
}

QByteArray feedWith(const char* version, const char* page) {
  return QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\" "
                    "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                    "<title>Razodev</title><link>") +
         page + "</link><enclosure url=\"https://dl.example/r.tar.gz\" sparkle:version=\"" + version +
         "\" sparkle:shortVersionString=\"" + version + "\"/></item></channel></rss>";
}

class OTComponentManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
  }
  void TearDown() override {
    platform::Workspace::setOpener(nullptr);
    if (QMessageBox* box = OTComponentManager::share().updateCheckMessageBox()) box->close();
    // The window deletes itself once the event loop runs.
    EXPECT_TRUE(testsupport::waitFor([] { return OTComponentManager::share().updateCheckMessageBox() == nullptr; }, 2000));
  }
  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
};

TEST_F(OTComponentManagerTest, IsOneObjectForTheProcess) {
  EXPECT_EQ(&OTComponentManager::share(), &OTComponentManager::share());
}

TEST_F(OTComponentManagerTest, LanguageCodeOfThePreferredLocalisation) {
  const struct {
    const char* lproj;  // the bundle's localisation ("" : English only)
    const char* language;
    const char* code;
  } cases[] = {
      {"", "en_US", "en_us"},      {"it", "it_IT", "it"},          {"fr", "fr_FR", "fr"},
      {"de", "de_DE", "de"},       {"es", "es_ES", "es"},          {"es-419", "es_419", "es"},
      {"zh_HK", "zh_HK", "hk"},    {"zh_TW", "zh_TW", "hk"},       {"zh-TW", "zh_TW", "hk"},
      {"zh-Hant", "zh_TW", "hk"},  {"ja", "ja_JP", "jp"},          {"pt", "pt_PT", "pt"},
      {"ru", "ru_RU", "en_us"},    {"zh-Hans", "zh_CN", "en_us"},  {"pt_BR", "pt_BR", "en_us"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lproj) + " / " + c.language);
    testsupport::LocalizedResources resources;
    testsupport::LocalizedResources::Files files;
    if (*c.lproj) files.push_back({QString::fromLatin1(c.lproj) + ".lproj/Localizable.strings", "\"x\" = \"y\";\n"});
    ASSERT_NO_FATAL_FAILURE(resources.make(c.language, files));
    if (*c.lproj) {
      ASSERT_EQ(platform::Bundle::main().preferredLocalizations().value(0), c.lproj);
    }
    EXPECT_EQ(OTComponentManager::share().getCurrentLanguageName().toStdString(), c.code);
  }
}

TEST_F(OTComponentManagerTest, ScheduleFollowsTheModeWhileUpdatesAreEnabled) {
  auto& defaults = platform::UserDefaults::standard();
  OTComponentManager& manager = OTComponentManager::share();
  platform::Updater& updater = manager.updater();
  defaults.setString("true", KUDKeyFirstOpenFlag);
  testsupport::LocalizedResources resources;
  ASSERT_NO_FATAL_FAILURE(resources.make("en", {{"Info.plist", infoWithDisableUpdate("<false/>")}}));
  ASSERT_FALSE(manager.disableCheckUpdateModule());

  // Each change of the preference applies at once.
  const struct {
    int mode;
    bool on;
    double interval;
  } steps[] = {{3, true, 604800}, {2, true, 86400}, {1, false, 86400}, {4, true, 2592000},
               {9, true, 2592000} /* unknown: on, interval unchanged */, {2, true, 86400}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.mode);
    defaults.setInteger(s.mode, KUDKeyGeneralCheckForUpdata);
    EXPECT_EQ(updater.automaticallyChecksForUpdates(), s.on);
    EXPECT_EQ(updater.updateCheckInterval(), s.interval);
  }

  // Before the first start is over, checks are switched on weekly first.
  defaults.removeObjectForKey(KUDKeyFirstOpenFlag);
  defaults.setInteger(9, KUDKeyGeneralCheckForUpdata);
  EXPECT_TRUE(updater.automaticallyChecksForUpdates());
  EXPECT_EQ(updater.updateCheckInterval(), 604800);
  defaults.removeObjectForKey(KUDKeyGeneralCheckForUpdata);
}

TEST_F(OTComponentManagerTest, WithoutTheSwitchAutomaticChecksStayOffButTheMenuStillChecks) {
  auto& defaults = platform::UserDefaults::standard();
  OTComponentManager& manager = OTComponentManager::share();
  platform::Updater& updater = manager.updater();
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r;
    r.body = feedWith("1.0", "https://www.zadovizo.example/razodev/");
    return r;
  });
  updater.setFeedURL(server.url("/appcast.xml"));
  for (const char* value : {"", "<true/>"}) {
    SCOPED_TRACE(*value ? value : "no key");
    testsupport::LocalizedResources resources;
    ASSERT_NO_FATAL_FAILURE(resources.make("en", {{"Info.plist", infoWithDisableUpdate(value)}}));
    EXPECT_TRUE(manager.disableCheckUpdateModule());
    for (int mode : {2, 3, 4}) {
      defaults.setInteger(mode, KUDKeyGeneralCheckForUpdata);
      EXPECT_FALSE(updater.automaticallyChecksForUpdates()) << mode;
    }
  }
  // "Check for Updates..." asks the feed all the same, after the reservation.
  manager.openCheckUpdates();
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_FALSE(Didadadid::share().reservedVersion().isEmpty());
  ASSERT_TRUE(testsupport::waitFor([&] { return manager.updateCheckMessageBox() != nullptr; }, 10000));
  EXPECT_TRUE(manager.updateCheckMessageBox()->text().contains("newest version"))
      << manager.updateCheckMessageBox()->text().toStdString();
  defaults.removeObjectForKey(KUDKeyGeneralCheckForUpdata);
  updater.setFeedURL(QUrl());
}

TEST_F(OTComponentManagerTest, UpdateCheckResultsAreShown) {
  using Status = platform::UpdateCheckResult::Status;
  OTComponentManager& manager = OTComponentManager::share();
  auto result = [](Status status, bool user) {
    platform::UpdateCheckResult r;
    r.status = status;
    r.userInitiated = user;
    r.displayVersion = "3.2";
    r.pageUrl = QUrl("https://www.zadovizo.example/razodev/3.2/");
    r.error = "the feed could not be read";
    return r;
  };
  // What the schedule finds is shown only when it is news.
  manager.updaterDidFinishUpdateCheck(&manager.updater(), result(Status::UpToDate, false));
  EXPECT_EQ(manager.updateCheckMessageBox(), nullptr);
  manager.updaterDidFinishUpdateCheck(&manager.updater(), result(Status::Failed, false));
  EXPECT_EQ(manager.updateCheckMessageBox(), nullptr);

  manager.updaterDidFinishUpdateCheck(&manager.updater(), result(Status::Failed, true));
  ASSERT_NE(manager.updateCheckMessageBox(), nullptr);
  EXPECT_TRUE(manager.updateCheckMessageBox()->text().contains("the feed could not be read"));

  manager.updaterDidFinishUpdateCheck(&manager.updater(), result(Status::UpdateAvailable, false));
  QMessageBox* box = manager.updateCheckMessageBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  EXPECT_EQ(box->text().toStdString(), "A new version of Razodev is available: 3.2. You have 3.0.0.");
  QAbstractButton* open = nullptr;
  for (QAbstractButton* b : box->buttons())
    if (b->text() == "Open Download Page") open = b;
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(opener_->openedUrls(), (QList<QUrl>{QUrl("https://www.zadovizo.example/razodev/3.2/")}));
  EXPECT_TRUE(testsupport::waitFor([&] { return manager.updateCheckMessageBox() == nullptr; }, 2000));
}

TEST_F(OTComponentManagerTest, OpensTheMakersPages) {
  OTComponentManager& m = OTComponentManager::share();
  const struct {
    std::function<bool()> open;
    const char* key;
  } pages[] = {
      {[&] { return m.openSupportURL(); }, "SupportURL"},
      {[&] { return m.openCustomerServiceURL(); }, "CustomerServiceURL"},
      {[&] { return m.openHomePageURL(); }, "HomePageURL"},
      {[&] { return m.openHelpOnlineURL(); }, "HelpOnlineURL"},
      {[&] { return m.openProductPageURL(); }, "ProductPageURL"},
      {[&] { return m.openSurveyURL(); }, "SurveyURL"},
      {[&] { return m.openNewFeatureRequestURL(); }, "NewFeatureRequestURL"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.key);
    const QString address = platform::Bundle::main().objectForInfoDictionaryKey(p.key).toString();
    ASSERT_TRUE(address.startsWith("https://")) << address.toStdString();
    opener_->clear();
    EXPECT_TRUE(p.open());
    EXPECT_EQ(opener_->openedUrls(), (QList<QUrl>{QUrl(address)}));
  }
  EXPECT_EQ(m.supportUrl(), platform::Bundle::main().objectForInfoDictionaryKey("SupportURL").toString());

  // A page the information list does not name opens nothing.
  testsupport::LocalizedResources resources;
  QByteArray info = testsupport::readFile(platform::Bundle::main().resourcePath() + "/Info.plist");
  info.replace("<key>SurveyURL</key>", "<key>SurveyURLGone</key>");
  ASSERT_NO_FATAL_FAILURE(resources.make("en", {{"Info.plist", info}}));
  opener_->clear();
  EXPECT_FALSE(m.openSurveyURL());
  EXPECT_TRUE(opener_->openedUrls().isEmpty());
}

}  // namespace
