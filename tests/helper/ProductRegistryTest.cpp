#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <atomic>

#include "OVHPAppleEventSender.h"
#include "OVHPConnectedCount.h"
#include "OVHPHelperEventDelegate.h"
#include "OVHPHelperEventReceiver.h"
#include "OVHPProcessList.h"
#include "OVHPProductManager.h"
#include "RegistryTestSupport.h"

using registrytest::MainBundleScope;
using registrytest::writeDomain;

namespace {

QVariantMap product(const QString& pid, const QString& version,
                    const QString& executable = QString()) {
  QVariantMap m{{QStringLiteral("PID"), pid}, {QStringLiteral("Version"), version}};
  if (!executable.isNull()) m.insert(QStringLiteral("ExecutableFile"), executable);
  return m;
}

struct Sent {
  QString bundleId, className, selector;
  QStringList args;
};

class ProductRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    bundle_ =
        std::make_unique<MainBundleScope>(tmp_.path() + QStringLiteral("/Helper"),
                                          registrytest::helperInfo(QStringLiteral("1.0.0.1")));
    ASSERT_TRUE(bundle_->ok());
    // Every test starts from an empty configuration folder.
    QDir(platform::Paths::preferences()).removeRecursively();
    QDir(platform::Paths::preferences()).mkpath(QStringLiteral("."));
    QDir(platform::Paths::home() + QStringLiteral("/Applications")).removeRecursively();
    QDir(platform::Paths::home() + QStringLiteral("/.local/share/applications"))
        .removeRecursively();
  }
  void TearDown() override { bundle_.reset(); }

  QString appFolder(const QString& name) const {
    return tmp_.path() + QStringLiteral("/Apps/") + name;
  }

  QTemporaryDir tmp_;
  std::unique_ptr<MainBundleScope> bundle_;
};

TEST_F(ProductRegistry, OnlyFamilyDomainsWithProductIdAndVersionAreRegistered) {
  struct Case {
    const char* id;
    QVariantMap values;
    bool registered;
  };
  const Case cases[] = {
      {"com.zadovizo.razodev", product("3571", "1.2.0.5"), true},
      {"com.ZADOVIZO.Upper", product("41", "2.0"), true},  // the brand compared lower-cased
      {"com.zadovizo.noversion", {{QStringLiteral("PID"), QStringLiteral("42")}}, false},
      {"com.zadovizo.nopid", {{QStringLiteral("Version"), QStringLiteral("1.0")}}, false},
      {"com.zadovizo.emptypid", product("", "1.0"), false},
      {"com.zadovizo", product("43", "1.0"), false},  // two components
      {"zadovizo.zadovizo", product("44", "1.0"), false},
      {"com.other.thing", product("45", "1.0"), false},  // another brand
      {"zadovizo.com.thing", product("46", "1.0"), false},
      {"com.zadovizo.helper_compact", product("3500", "1.0.0.1"), false},  // the helper's own
  };
  for (const Case& c : cases) ASSERT_TRUE(writeDomain(QString::fromLatin1(c.id), c.values)) << c.id;
  // A product id stored as a number counts as its text.
  ASSERT_TRUE(writeDomain(
      QStringLiteral("com.zadovizo.numeric"),
      {{QStringLiteral("PID"), qint64(77)}, {QStringLiteral("Version"), QStringLiteral("3.1")}},
      platform::PropertyList::Format::Binary));

  OVHPProductManager registry;
  const auto products = registry.getProductMapTable();
  for (const Case& c : cases)
    EXPECT_EQ(products.contains(QString::fromLatin1(c.id)), c.registered) << c.id;
  EXPECT_EQ(registry.getBundleId(QStringLiteral("3571")), QStringLiteral("com.zadovizo.razodev"));
  EXPECT_EQ(registry.getBundleId(QStringLiteral("77")), QStringLiteral("com.zadovizo.numeric"));
  EXPECT_TRUE(registry.getBundleId(QStringLiteral("42")).isNull());
  EXPECT_TRUE(registry.getBundleId(QStringLiteral("3500")).isNull());
  EXPECT_FALSE(registry.getNameTapMapTable().contains(QString()));
  EXPECT_EQ(registry.helperBundleID(), registrytest::kHelperId);
  EXPECT_EQ(registry.helperProductID(), QStringLiteral("3500"));
  EXPECT_EQ(registry.helperVersion(), QStringLiteral("1.0.0.1"));
}

TEST_F(ProductRegistry, VersionLookupUsesTheStoredTextAndEntriesStayAfterRemoval) {
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.razodev"), product("3571", "1.2.0.5")));
  OVHPProductManager registry;
  const QString id = QStringLiteral("com.zadovizo.razodev");
  EXPECT_EQ(registry.getNameAndVerMapTable().value(QStringLiteral("3571|1.2.0.5")), id);
  EXPECT_EQ(registry.getBundleIdVersion(QStringLiteral("3571"), QStringLiteral("1.2.0.5")), id);
  for (const char* other : {"1.2.0.05", "1.2.0.5.0", "1.2.0", " 1.2.0.5"})
    EXPECT_TRUE(
        registry.getBundleIdVersion(QStringLiteral("3571"), QString::fromLatin1(other)).isNull())
        << other;

  // A new version adds a key; the old one stays, as does a product whose
  // file went away.
  ASSERT_TRUE(writeDomain(id, product("3571", "1.3")));
  registry.reStartGetProductInfo();
  EXPECT_EQ(registry.getBundleIdVersion(QStringLiteral("3571"), QStringLiteral("1.3")), id);
  EXPECT_EQ(registry.getBundleIdVersion(QStringLiteral("3571"), QStringLiteral("1.2.0.5")), id);
  ASSERT_TRUE(QFile::remove(OVHPProductManager::domainFilePath(id)));
  registry.reStartGetProductInfo();
  EXPECT_EQ(registry.getBundleId(QStringLiteral("3571")), id);
  EXPECT_TRUE(registry.getProductMapTable().contains(id));
}

TEST_F(ProductRegistry, InitRequestListsEveryProductThenTheHelper) {
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.alpha"), product("11", "1.0")));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.beta"), product("12", "2.5.1")));
  platform::UserDefaults::standard().setString(QStringLiteral("3500"), QStringLiteral("PID"));
  platform::UserDefaults::standard().setString(QStringLiteral("1.0.0.1"),
                                               QStringLiteral("Version"));

  OVHPProductManager registry;
  const QString client = QStringLiteral("{AB\"<&>}");
  const QByteArray xml = registry.initServiceProductInfoWithCliendID(client);
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.constData();

  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(xml)) << xml.constData();
  const QDomElement root = doc.documentElement();
  EXPECT_EQ(root.tagName(), QStringLiteral("platform_init"));
  EXPECT_EQ(root.attribute(QStringLiteral("client_sign")), client);
  QStringList seen;
  for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    seen << e.tagName() + QLatin1Char(':') +
                e.firstChildElement(QStringLiteral("product_id")).text() + QLatin1Char('/') +
                e.firstChildElement(QStringLiteral("version_id")).text();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("product_info:11/1.0"),
                               QStringLiteral("product_info:12/2.5.1"),
                               QStringLiteral("platform_info:3500/1.0.0.1")}));

  // Without a stored version the element is empty, written compactly.
  platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("Version"));
  const QByteArray compact = registry.initServiceProductInfoWithCliendID(client);
  EXPECT_TRUE(
      compact.contains("<platform_info><product_id>3500</product_id><version_id/></platform_info>"))
      << compact.constData();
}

TEST_F(ProductRegistry, TipAndAdvertisementFlagsComeFromTheProductsInfoLists) {
  struct Case {
    const char* name;
    QVariantMap info;
    bool ads;
    bool tips;
  };
  const Case cases[] = {
      {"ad-key", {{QStringLiteral("EnableAD"), true}}, true, false},
      {"old-ad-key", {{QStringLiteral("ADEnable"), true}}, true, false},
      {"ad-key-decides",
       {{QStringLiteral("EnableAD"), false}, {QStringLiteral("ADEnable"), true}},
       false,
       false},
      {"tips-text", {{QStringLiteral("TipsEnable"), QStringLiteral("YES")}}, false, true},
      {"tips-off", {{QStringLiteral("TipsEnable"), false}}, false, false},
      {"nothing", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(platform::Paths::preferences()).removeRecursively();
    const QString folder = appFolder(QString::fromLatin1(c.name));
    ASSERT_TRUE(registrytest::makeApplicationFolder(folder, c.info));
    ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.product"), product("50", "1.0", folder)));
    OVHPProductManager registry;
    EXPECT_EQ(registry.productClientADEnable(), c.ads);
    EXPECT_EQ(registry.productClientTipEnable(), c.tips);
  }
}

TEST_F(ProductRegistry, ApplicationsFolderAndDesktopEntryLeadToTheProductsInfoList) {
  // "/Applications" stands for ~/Applications.
  const QString home = platform::Paths::home();
  ASSERT_TRUE(registrytest::makeApplicationFolder(home + QStringLiteral("/Applications/Tipper"),
                                                  {{QStringLiteral("TipsEnable"), true}}));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.tipper"),
                          product("60", "1.0", QStringLiteral("/Applications/Tipper"))));
  {
    OVHPProductManager registry;
    EXPECT_TRUE(registry.productClientTipEnable());
    EXPECT_EQ(registry.applicationPathForIdentifier(QStringLiteral("com.zadovizo.tipper")),
              home + QStringLiteral("/Applications/Tipper"));
    EXPECT_FALSE(registry.isAllClientProductRemoved());
  }

  // Without "ExecutableFile", the folder of the program that the product's
  // desktop entry starts.
  QDir(platform::Paths::preferences()).removeRecursively();
  const QString folder = appFolder(QStringLiteral("With Space"));
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      folder, {{QStringLiteral("EnableAD"), QStringLiteral("1")}}));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/run"), "#!/bin/sh\n"));
  ASSERT_TRUE(testsupport::writeFile(
      home + QStringLiteral("/.local/share/applications/com.zadovizo.viewer.desktop"),
      "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + folder.toUtf8() + "/run\" %U\n"));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.viewer"), product("61", "1.0")));
  OVHPProductManager registry;
  EXPECT_TRUE(registry.productClientADEnable());
  EXPECT_EQ(registry.applicationPathForIdentifier(QStringLiteral("com.zadovizo.viewer")), folder);
  EXPECT_FALSE(registry.isAllClientProductRemoved());
  // The program gone, the entry left behind: the product is removed.
  ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/run")));
  EXPECT_TRUE(registry.isAllClientProductRemoved());
}

TEST_F(ProductRegistry, EnableChecksAnswerYesUnlessTheProductSaysNo) {
  const QString off = appFolder(QStringLiteral("off"));
  const QString on = appFolder(QStringLiteral("on"));
  const QString bare = appFolder(QStringLiteral("bare"));
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      off, {{QStringLiteral("TipsEnable"), false}, {QStringLiteral("EnableAD"), false}}));
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      on, {{QStringLiteral("TipsEnable"), true}, {QStringLiteral("ADEnable"), false}}));
  ASSERT_TRUE(QDir().mkpath(bare));  // no Info.plist
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.off"), product("1", "1.0", off)));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.on"), product("2", "1.0", on)));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.bare"), product("3", "1.0", bare)));

  OVHPProductManager registry;
  struct Case {
    const char* pid;
    bool tips;
    bool ads;
  };
  // "ADEnable" does not answer the advertisement check of one product.
  for (const Case& c : {Case{"1", false, false}, Case{"2", true, true}, Case{"3", true, true},
                        Case{"999", true, true}}) {
    EXPECT_EQ(registry.checkTipsEnable(QString::fromLatin1(c.pid)), c.tips) << c.pid;
    EXPECT_EQ(registry.checkADSEnable(QString::fromLatin1(c.pid)), c.ads) << c.pid;
  }
}

TEST_F(ProductRegistry, ProductDictByPositionOnlyForAdvertisingProducts) {
  const QString ads = appFolder(QStringLiteral("ads"));
  ASSERT_TRUE(registrytest::makeApplicationFolder(ads, {{QStringLiteral("EnableAD"), true}}));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.a-quiet"), product("1", "1.0")));
  QVariantMap withAds = product("2", "1.0", ads);
  withAds.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0 beta"));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.b-ads"), withAds));
  OVHPProductManager registry;
  EXPECT_FALSE(registry.getProductDict(0).has_value());
  const auto dict = registry.getProductDict(1);
  ASSERT_TRUE(dict.has_value());
  EXPECT_EQ(dict->value(QStringLiteral("PID")).toString(), QStringLiteral("2"));
  EXPECT_FALSE(registry.getProductDict(2).has_value());
  EXPECT_FALSE(registry.getProductDict(-1).has_value());
  EXPECT_EQ(registry.getProductionVersion(QStringLiteral("2")), QStringLiteral("1.0 beta"));
  EXPECT_TRUE(registry.getProductionVersion(QStringLiteral("1")).isNull());
  EXPECT_TRUE(registry.getProductionVersion(QStringLiteral("9")).isNull());
}

TEST_F(ProductRegistry, UpdatingTheInstalledVersionRewritesOnlyThatValue) {
  const QString id = QStringLiteral("com.zadovizo.razodev");
  QVariantMap values = product("3571", "1.0", QStringLiteral("/opt/razodev"));
  values.insert(QStringLiteral("installTime"), QStringLiteral("2026-01-02"));
  ASSERT_TRUE(writeDomain(id, values, platform::PropertyList::Format::Binary));
  OVHPProductManager registry;
  ASSERT_TRUE(registry.updateProductInstalledInfo(QStringLiteral("3571"), QStringLiteral("1.1")));

  platform::PropertyList::Format format = platform::PropertyList::Format::Xml;
  const auto back =
      platform::PropertyList::readFile(OVHPProductManager::domainFilePath(id), &format);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(format, platform::PropertyList::Format::Binary);
  values.insert(QStringLiteral("Version"), QStringLiteral("1.1"));
  EXPECT_EQ(back->toMap(), values);
  registry.reStartGetProductInfo();
  EXPECT_EQ(registry.getBundleIdVersion(QStringLiteral("3571"), QStringLiteral("1.1")), id);

  // Unknown products and vanished files: nothing written.
  EXPECT_FALSE(registry.updateProductInstalledInfo(QStringLiteral("9"), QStringLiteral("2.0")));
  ASSERT_TRUE(QFile::remove(OVHPProductManager::domainFilePath(id)));
  EXPECT_FALSE(registry.updateProductInstalledInfo(QStringLiteral("3571"), QStringLiteral("2.0")));
  EXPECT_FALSE(QFileInfo::exists(OVHPProductManager::domainFilePath(id)));
}

TEST_F(ProductRegistry, SpecialAppIsAFamilyApplicationNotOlderThanTheVersion) {
  const QString apps = platform::Paths::home() + QStringLiteral("/Applications/");
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      apps + QStringLiteral("Bound"),
      {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.zadovizo.bound")},
       {QStringLiteral("PID"), QStringLiteral("77")},
       {QStringLiteral("CFBundleVersion"), QStringLiteral("2.1")}}));
  ASSERT_TRUE(registrytest::makeApplicationFolder(
      apps + QStringLiteral("Stranger"),
      {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.other.bound")},
       {QStringLiteral("PID"), QStringLiteral("78")},
       {QStringLiteral("CFBundleVersion"), QStringLiteral("9.0")}}));
  OVHPProductManager registry;
  struct Case {
    const char* pid;
    const char* version;
    bool found;
  };
  for (const Case& c :
       {Case{"77", "2.1", true}, Case{"77", "2.0.9", true}, Case{"77", "2.1.1", false},
        Case{"78", "1.0", false}, Case{"79", "0", false}})
    EXPECT_EQ(
        registry.judgeHasSpecialApp(QString::fromLatin1(c.pid), QString::fromLatin1(c.version)),
        c.found)
        << c.pid << " " << c.version;
}

TEST_F(ProductRegistry, BindAppsAndFtpFilesAreRecordedNotInstalled) {
  OVHPProductManager registry;
  registry.addBindProductInfo(QStringLiteral("7"), QStringLiteral("/tmp/bind.dmg"),
                              QStringLiteral("5"));
  registry.installBindProduct(QStringLiteral("7"), QStringLiteral("NO"));
  EXPECT_EQ(registry.getBindProductTable().value(QStringLiteral("7")),
            QStringLiteral("/tmp/bind.dmg"));
  EXPECT_EQ(registry.getProductActionTable().value(QStringLiteral("7")), QStringLiteral("5"));
  registry.setProductFTPFilePath(QStringLiteral("7"), QStringLiteral("/tmp/a.zip"));
  registry.uploadFileToFTPServer({{QStringLiteral("path"), QStringLiteral("7/x")}});
  EXPECT_EQ(registry.getProductFTPFilePathTable().value(QStringLiteral("7")),
            QStringLiteral("/tmp/a.zip"));
  EXPECT_FALSE(registry.addApplicationToDock(QStringLiteral("/opt/x")));
  EXPECT_FALSE(registry.applicationExistsInDock(QStringLiteral("/opt/x")));
}

TEST_F(ProductRegistry, OutboundEventsGoToEachRegisteredProductOnce) {
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.alpha"), product("11", "1.0")));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.beta"), product("12", "2.0")));
  OVHPProductManager registry;
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.alpha"), product("11", "1.1")));
  registry.reStartGetProductInfo();  // alpha now under two versions
  ASSERT_EQ(registry.getNameAndVerMapTable().size(), 3);

  QList<Sent> sent;
  registry.setEventSender([&](const QString& id, const QString& cls, const QString& sel,
                              const QStringList& args) -> qint16 {
    sent.append({id, cls, sel, args});
    return 0;
  });
  const QString alpha = QStringLiteral("com.zadovizo.alpha");
  const QString beta = QStringLiteral("com.zadovizo.beta");
  const QString control = QStringLiteral("OVHPHelperControl");

  registry.checkServerOpenCallBack(QStringLiteral("1"), 0, QString());
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].bundleId, alpha);
  EXPECT_EQ(sent[0].className, control);
  EXPECT_EQ(sent[0].selector, QStringLiteral("checkServerOpenCallBack::::"));
  EXPECT_EQ(sent[0].args,
            (QStringList{alpha, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("")}));
  EXPECT_FALSE(sent[0].args[3].isNull()) << "a missing argument goes as empty text";
  EXPECT_EQ(sent[1].bundleId, beta);
  EXPECT_EQ(sent[1].args[0], beta);

  sent.clear();
  registry.productUpgradeCallBack(QStringLiteral("12"), QStringLiteral("2.1"), QStringLiteral("ok"),
                                  -1001, QStringLiteral("timed out"));
  registry.productUpgradeCallBack(QStringLiteral("99"), QStringLiteral("1.0"), QString(), 0,
                                  QString());
  ASSERT_EQ(sent.size(), 1) << "an unknown product gets nothing";
  EXPECT_EQ(sent[0].bundleId, beta);
  EXPECT_EQ(sent[0].className, QStringLiteral("OVHPUpgradeByHelper"));
  EXPECT_EQ(sent[0].selector, QStringLiteral("productUpgradeCallBack::::"));
  EXPECT_EQ(sent[0].args, (QStringList{beta, QStringLiteral("ok"), QStringLiteral("-1001"),
                                       QStringLiteral("timed out")}));

  sent.clear();
  registry.notifyAllProductHelperExit();
  ASSERT_EQ(sent.size(), 2);
  for (const Sent& s : sent) {
    EXPECT_EQ(s.className, control);
    EXPECT_EQ(s.selector, QStringLiteral("helperExitNotify:"));
    EXPECT_EQ(s.args, QStringList{s.bundleId});
  }
}

// A client application's endpoint that records the helper's events.
struct RecordingClient : OVHPHelperEventDelegate {
  QList<Sent> events;
  std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                     const QStringList& args, const QString&) override {
    events.append({QString(), className, selector, args});
    return std::nullopt;
  }
};

TEST_F(ProductRegistry, OutboundEventsReachTheClientsEndpoint) {
  const QString id = QStringLiteral("com.zadovizo.listener") + registrytest::uniqueTail();
  ASSERT_TRUE(writeDomain(id, product("21", "1.0")));
  OVHPProductManager registry;
  RecordingClient client;
  OVHPHelperEventReceiver receiver;
  receiver.setDelegate(&client);
  ASSERT_TRUE(receiver.listen(id));

  registry.checkServerOpenCallBack(QStringLiteral("0"), 7, QStringLiteral("closed"));
  registry.notifyAllProductHelperExit();
  EXPECT_TRUE(testsupport::waitFor([&] { return client.events.size() >= 2; }, 60000));
  EXPECT_TRUE(OVHPAppleEventSender::share().waitForDone(30000));
  receiver.setDelegate(nullptr);
  ASSERT_EQ(client.events.size(), 2);
  // The two sends may arrive in either order.
  std::sort(client.events.begin(), client.events.end(),
            [](const Sent& a, const Sent& b) { return a.selector < b.selector; });
  EXPECT_EQ(client.events[0].className, QStringLiteral("OVHPHelperControl"));
  EXPECT_EQ(client.events[0].selector, QStringLiteral("checkServerOpenCallBack::::"));
  EXPECT_EQ(client.events[0].args,
            (QStringList{id, QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("closed")}));
  EXPECT_EQ(client.events[1].selector, QStringLiteral("helperExitNotify:"));
  EXPECT_EQ(client.events[1].args, QStringList{id});
}

TEST_F(ProductRegistry, AllClientsTerminatedFollowsARealProductProcessesLock) {
  const QString id = QStringLiteral("com.zadovizo.razodev");
  registrytest::LockHolder client(appFolder(QStringLiteral("Razodev")),
                                  {{QStringLiteral("CFBundleIdentifier"), id},
                                   {QStringLiteral("CFBundleName"), QStringLiteral("Razodev")},
                                   {QStringLiteral("CFBundleVersion"), QStringLiteral("2.0")}});
  ASSERT_TRUE(writeDomain(id, product("3571", "2.0", client.folder())));
  OVHPProductManager registry;

  std::atomic<int> saves{0};
  OVHPConnectedCount& count = OVHPConnectedCount::share();
  count.setResetHandler([&] { ++saves; });
  const std::unique_ptr<void, void (*)(void*)> dropHandler(
      &count, [](void* c) { static_cast<OVHPConnectedCount*>(c)->setResetHandler(nullptr); });
  count.update([](int& n) { n = 2; });

  ASSERT_TRUE(client.start(id));
  EXPECT_TRUE(registry.isProductRunning(QStringLiteral("3571")));
  EXPECT_TRUE(registry.isHasProductionRunning());
  EXPECT_EQ(OVHPProcessList::share().processIdentifier(id), client.pid());
  EXPECT_FALSE(registry.isAllClientProductTerminated());
  EXPECT_EQ(registry.productConnectedCount(), 2) << "the count was reset while a client runs";
  EXPECT_EQ(saves.load(), 0);

  client.stop();
  EXPECT_FALSE(registry.isProductRunning(QStringLiteral("3571")));
  EXPECT_TRUE(registry.isAllClientProductTerminated());
  EXPECT_EQ(registry.productConnectedCount(), 0);
  EXPECT_EQ(saves.load(), 1);
}

TEST_F(ProductRegistry, TheHelperAndBackgroundHelpersDoNotCountAsClients) {
  // The helper itself, a product's background helper, and a product of the
  // family with no live lock: none of them keeps the helper.
  ASSERT_TRUE(writeDomain(registrytest::kHelperId, product("3500", "1.0.0.1")));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.razodev.helperagent"), product("5", "1.0")));
  ASSERT_TRUE(writeDomain(QStringLiteral("com.zadovizo.idle"), product("6", "1.0")));
  platform::SingleInstance own(platform::SingleInstance::keyForIdentifier(registrytest::kHelperId));
  platform::SingleInstance agent(platform::SingleInstance::keyForIdentifier(
      QStringLiteral("com.zadovizo.razodev.helperagent")));
  ASSERT_TRUE(own.tryBecomePrimary());
  ASSERT_TRUE(agent.tryBecomePrimary());

  OVHPProductManager registry;
  OVHPConnectedCount::share().update([](int& n) { n = 1; });
  EXPECT_TRUE(registry.isAllClientProductTerminated());
  EXPECT_EQ(registry.productConnectedCount(), 0);

  // A family product holding its lock does.
  platform::SingleInstance idle(
      platform::SingleInstance::keyForIdentifier(QStringLiteral("com.zadovizo.idle")));
  ASSERT_TRUE(idle.tryBecomePrimary());
  EXPECT_FALSE(registry.isAllClientProductTerminated());
}

TEST(ConnectedCount, ResetRunsTheSaveOutsideTheLock) {
  OVHPConnectedCount count;
  EXPECT_EQ(count.restart(true), 0);
  EXPECT_EQ(count.restart(true), 1);
  EXPECT_EQ(count.restart(false), 2);
  EXPECT_EQ(count.count(), 1);
  int seen = -1;
  // The handler may read the count (it would deadlock under the lock).
  count.setResetHandler([&] { seen = count.count(); });
  count.noneProductConnect();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(count.restart(false), 0);
  EXPECT_EQ(count.count(), -1);
}

}  // namespace
