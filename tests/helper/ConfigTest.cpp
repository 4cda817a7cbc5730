// The helper's configuration: information-list keys and their defaults,
// folders, settings, the client id, the data rooms and the collect switches.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

#include "Bundle.h"
#include "OVCrypto.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPMachineId.h"
#include "Paths.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"

// Readable texts in failure messages (internal: other test files may have their own).
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

using platform::Bundle;
using platform::Paths;
using platform::PropertyList;
using platform::UserDefaults;

namespace {

const char kBundleId[] = "com.zadovizo.helper_compact";

// Gives the helper an information list of the test's own (the bundle id is
// always the helper's) and a machine id the test chooses; restores all when
// the test ends.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.isValid());
    ASSERT_TRUE(scratch_.isValid());
    // No machine id unless a test gives one: the machine's own is not used.
    OVHPMachineId::setMachineIdPathForTesting(scratch_.filePath(QStringLiteral("no-machine-id")));
    setInfo({});
    // Each test starts from a fresh domain and no folders of the helper, also
    // when the tests run in one process.
    UserDefaults& defaults = UserDefaults::standard();
    for (const QString& key : defaults.persistentDomain().keys()) defaults.removeObjectForKey(key);
    QDir(Paths::caches() + QStringLiteral("/zadovizo")).removeRecursively();
    QDir(Paths::applicationSupport() + QStringLiteral("/zadovizo")).removeRecursively();
  }
  void TearDown() override {
    OVHPMachineId::setMachineIdPathForTesting(QString());
    UserDefaults::resetStandardUserDefaults();
    Bundle::main().reload();
  }
  void setInfo(const QVariantMap& extra) {
    QVariantMap info{{QStringLiteral("CFBundleIdentifier"), QString::fromLatin1(kBundleId)},
                     {QStringLiteral("CFBundleVersion"), QStringLiteral("1.0.0.1")}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) info.insert(it.key(), it.value());
    ASSERT_TRUE(PropertyList::writeFile(resources_.filePath(QStringLiteral("Info.plist")), info,
                                        PropertyList::Format::Xml));
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(resources_.path()).constData(), 1);
    Bundle::main().reload();
  }
  void writeResource(const QString& name, const QByteArray& data) {
    ASSERT_TRUE(testsupport::writeFile(resources_.filePath(name), data));
    Bundle::main().reload();
  }
  // What the defaults file holds now (after the setters' synchronize).
  static QVariantMap storedDefaults() {
    const auto root = PropertyList::readFile(UserDefaults::standard().filePath());
    return root ? root->toMap() : QVariantMap();
  }

  testsupport::EnvGuard resourcesGuard_{"RAZODEV_RESOURCES"};
  QTemporaryDir resources_;
  QTemporaryDir scratch_;
};

}  // namespace

TEST_F(ConfigTest, NumbersFallBackToTheirDefaults) {
  struct Case {
    const char* key;
    qint64 fallback;
    std::function<qint64()> read;
  } cases[] = {
      {"Web Request Timeout interval", 20, OVHPConfig::webConnectTimeoutInterval},
      {"Start Show Tip Interval", 60, OVHPConfig::startShowTipInterval},
      {"Show Tip Interval", 1, OVHPConfig::showTipInterval},
      {"Check New Tip Interval", 600, OVHPConfig::checkNewTipInterval},
      {"Check Auto App Terminate Interval", 10, OVHPConfig::checkAutoAppTerminateInterval},
      {"Check Network Interval", 3, OVHPConfig::checkNextworkInterval},
      {"Remind Start Show Interval", 60, OVHPConfig::startShowRemindTipsTimerInterval},
      {"Remind Check Tips Interval", 3600, OVHPConfig::checkRemindTipsTimerInterval},
      {"DataMaxFileSize", 1048576, OVHPConfig::dataMaxFileSize},
      {"DataAutoSaveTime", 60, OVHPConfig::dataAutoSaveTime},
      {"DataBeginCheck", 30, OVHPConfig::dataBeginCheck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const QString key = QString::fromLatin1(c.key);
    setInfo({});
    EXPECT_EQ(c.read(), c.fallback);
    setInfo({{key, 0}});
    EXPECT_EQ(c.read(), c.fallback);
    setInfo({{key, -5}});
    EXPECT_EQ(c.read(), c.fallback);
    setInfo({{key, 7}});
    EXPECT_EQ(c.read(), 7);
    setInfo({{key, QStringLiteral("45")}});
    EXPECT_EQ(c.read(), 45);
    // A mistyped huge interval still fits a timer in milliseconds.
    if (c.fallback < 100000) {
      setInfo({{key, Q_INT64_C(99999999999)}});
      EXPECT_GT(c.read(), 0);
      EXPECT_LE(c.read(), std::numeric_limits<int>::max() / 1000);
    }
  }
}

TEST_F(ConfigTest, FlagsAreFalseWhenAbsent) {
  struct Case {
    const char* key;
    std::function<bool()> read;
  } cases[] = {
      {"IsTestEnvironment", OVHPConfig::isTestEnvironment},
      {"ShowLog", OVHPConfig::showLog},
      {"TestWindowProduct", OVHPConfig::testWindowProduct},
      {"ServerDefaultOpenDontCheck", OVHPConfig::serverDefaultOpenDontCheck},
      {"TestLocalControlServerOpen", OVHPConfig::testLocalControlServerOpen},
      {"TestForceServerOpen", OVHPConfig::testForceServerOpen},
      {"TestServerOpenRightClick", OVHPConfig::testServerOpenRightClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const QString key = QString::fromLatin1(c.key);
    setInfo({});
    EXPECT_FALSE(c.read());
    setInfo({{key, true}});
    EXPECT_TRUE(c.read());
    setInfo({{key, QStringLiteral("YES")}});
    EXPECT_TRUE(c.read());
    setInfo({{key, QStringLiteral("NO")}});
    EXPECT_FALSE(c.read());
    setInfo({{key, false}});
    EXPECT_FALSE(c.read());
  }
  // The two that answer a negation.
  setInfo({});
  EXPECT_TRUE(OVHPConfig::encodeURL());
  EXPECT_TRUE(OVHPConfig::CheckServerOpen());
  setInfo({{QStringLiteral("Org Sevice URL"), true},
           {QStringLiteral("ServerDefaultOpenDontCheck"), true}});
  EXPECT_FALSE(OVHPConfig::encodeURL());
  EXPECT_FALSE(OVHPConfig::CheckServerOpen());
}

TEST_F(ConfigTest, TextsComeFromTheInformationList) {
  EXPECT_TRUE(OVHPConfig::zidivuvHomeURL().isNull());
  EXPECT_TRUE(OVHPConfig::helperPID().isNull());
  setInfo({{QStringLiteral("Home URL"), QStringLiteral("http://127.0.0.1:9/home")},
           {QStringLiteral("Supprot URL"), QStringLiteral("http://127.0.0.1:9/support")},
           {QStringLiteral("PID"), QStringLiteral("3500")},
           {QStringLiteral("Helper Bundle indentifiter"), QString::fromLatin1(kBundleId)}});
  EXPECT_EQ(OVHPConfig::zidivuvHomeURL(), "http://127.0.0.1:9/home");
  EXPECT_EQ(OVHPConfig::zidivuvHelperSupprotURL(), "http://127.0.0.1:9/support");
  EXPECT_EQ(OVHPConfig::helperPID(), "3500");
  EXPECT_EQ(OVHPConfig::helperBundleIndentifiter(), kBundleId);
}

TEST_F(ConfigTest, ServiceBaseIsPlainEncodedOrTheTestEndpoint) {
  const QString plainKey = QStringLiteral("Org Sevice URL");
  const QString urlKey = QStringLiteral("Service URL");

  setInfo({{plainKey, true}, {urlKey, QStringLiteral("http://127.0.0.1:8123/")}});
  EXPECT_EQ(OVHPConfig::serviceHttpURLPrefix(), "http://127.0.0.1:8123/");
  EXPECT_EQ(OVHPConfig::serviceHttpURLIndexPrefix(), "http://127.0.0.1:8123/index.php?");
  EXPECT_EQ(OVHPConfig::serviceHttpURLInterfacePrefix(), "http://127.0.0.1:8123/interface.php?");
  EXPECT_EQ(OVHPConfig::serviceAdsURL(), "http://127.0.0.1:8123/rest/v2/message/getlist/");

  // Stored encoded under the program's key (computed apart): a tab in front,
  // \x01 and \x02 behind to fill the key's length; they are trimmed.
  setInfo({{urlKey, QStringLiteral("175f6f07505b1a4f081b424f085449064a0131671a53055a5b636b37656560"
                                   "3053")}});
  EXPECT_EQ(OVHPConfig::serviceHttpURLPrefix(), "http://127.0.0.1:8123/");
  setInfo({{urlKey, QStringLiteral("11450840160940491b57400e420a1b1e07544e051d1c5e1700051c5d4a58"
                                   "10004d025b1b5c4655")}});
  EXPECT_EQ(OVHPConfig::serviceHttpURLPrefix(), "http://service.zivezoz.example/api/v1/");

  // The test endpoint wins over any configured address.
  setInfo({{plainKey, true},
           {urlKey, QStringLiteral("http://127.0.0.1:8123/")},
           {QStringLiteral("IsTestEnvironment"), true}});
  const QString test = OVHPConfig::serviceHttpURLPrefix();
  EXPECT_FALSE(test.isEmpty());
  EXPECT_NE(test, "http://127.0.0.1:8123/");

  // No address, or one that does not decode: the built-in base, never nothing.
  setInfo({});
  const QString builtIn = OVHPConfig::serviceHttpURLPrefix();
  EXPECT_TRUE(builtIn.startsWith(QStringLiteral("http")));
  EXPECT_TRUE(builtIn.endsWith(u'/'));
  EXPECT_NE(builtIn, test);
  setInfo({{urlKey, QStringLiteral("zz")}});
  EXPECT_EQ(OVHPConfig::serviceHttpURLPrefix(), builtIn);

  EXPECT_EQ(OVHPConfig::serviceFTPURLInterfacePrefix(),
            OVHPConfig::serviceFTPURLPrefix() + QStringLiteral("interface.php?"));
  EXPECT_TRUE(OVHPConfig::adsCollectionURL().contains(QStringLiteral("zadovizo")));
  EXPECT_TRUE(OVHPConfig::adsCollectionURL().endsWith(QStringLiteral("/general/?")));
}

TEST_F(ConfigTest, TheEncodeKeyDecodesItsOwnCodes) {
  const QString key = OVHPConfig::customEncodeKey();
  EXPECT_EQ(key.size(), 32);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(key).hasMatch());
  EXPECT_TRUE(OVCrypto::isUsableCustomKey(key.toUtf8()));
}

TEST_F(ConfigTest, NamesComeFromTheBundleIdentifier) {
  EXPECT_EQ(OVHPConfig::brandName(), "zadovizo");
  EXPECT_EQ(OVHPConfig::helperName(), "zadovizo helper_compact");
}

TEST_F(ConfigTest, TempFolderLiesInTheUsersDataFolder) {
  const QString temp = OVHPConfig::tempDir();
  EXPECT_EQ(temp, Paths::applicationSupport() + QStringLiteral("/zadovizo/Helper/"));
  EXPECT_TRUE(QFileInfo(temp).isDir());
  EXPECT_EQ(OVHPConfig::tipsInfoFile(), temp + QStringLiteral("tipInfo.xml"));
  EXPECT_EQ(OVHPConfig::downloadResumFile(), temp + QStringLiteral("downloadInfo.xml"));
}

TEST_F(ConfigTest, DownloadFolderIsPrivateAndInTheCache) {
  const auto kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                        QFile::WriteUser | QFile::ExeUser;
  const QString expected = Paths::caches() + QStringLiteral("/zadovizo/Downloads");
  EXPECT_EQ(OVHPConfig::productUpdateDownloadPath(), expected);
  QFileInfo info(expected);
  EXPECT_TRUE(info.isDir());
  EXPECT_EQ(info.permissions(), kPrivate);
  EXPECT_EQ(OVHPConfig::helperUpdateDMGName(),
            expected + QStringLiteral("/zadovizo helper_compact.DMG"));

  // A folder left open to others is closed again.
  ASSERT_TRUE(QFile::setPermissions(expected, kPrivate | QFile::ReadOther | QFile::ExeOther |
                                                  QFile::WriteGroup | QFile::ReadGroup));
  EXPECT_EQ(OVHPConfig::productUpdateDownloadPath(), expected);
  info.refresh();
  EXPECT_EQ(info.permissions(), kPrivate);
}

TEST_F(ConfigTest, DownloadFolderIsNeverALinkElsewhere) {
  const QString parent = Paths::caches() + QStringLiteral("/zadovizo");
  ASSERT_TRUE(QDir().mkpath(parent));
  ASSERT_TRUE(QFile::link(scratch_.path(), parent + QStringLiteral("/Downloads")));
  const QString path = OVHPConfig::productUpdateDownloadPath();
  EXPECT_FALSE(path.startsWith(parent));
  EXPECT_FALSE(path.startsWith(scratch_.path()));
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(ConfigTest, ResourcesOfTheBundle) {
  EXPECT_EQ(OVHPConfig::netConnectErrorPath(), "");
  EXPECT_EQ(OVHPConfig::languageCode(), "en-US");
  writeResource(QStringLiteral("mac.html"), "<html></html>");
  EXPECT_EQ(QFileInfo(OVHPConfig::netConnectErrorPath()).canonicalFilePath(),
            QFileInfo(resources_.filePath(QStringLiteral("mac.html"))).canonicalFilePath());

  struct Case {
    const char* table;
    const char* code;
  } cases[] = {
      {"<plist version=\"1.0\"><dict><key>en</key><string>en-GB</string></dict></plist>", "en-GB"},
      {"<plist version=\"1.0\"><dict><key>en</key><string></string></dict></plist>", "en-US"},
      {"<plist version=\"1.0\"><dict><key>fr</key><string>fr-FR</string></dict></plist>", "en-US"},
      {"not a property list", "en-US"},
  };
  testsupport::EnvGuard language{"LANGUAGE"};
  ::unsetenv("LANGUAGE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    writeResource(QStringLiteral("TranslateLanguage.plist"), c.table);
    EXPECT_EQ(OVHPConfig::languageCode(), QLatin1String(c.code));
  }
}

TEST_F(ConfigTest, SystemVersionHasThreeNumbers) {
  const QString version = OVHPConfig::systemVersion();
  if (!version.isNull()) {
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
  }
}

TEST_F(ConfigTest, SettingsOnAFreshSystemAndTheirSetters) {
  EXPECT_TRUE(OVHPConfig::settingServerOpen());
  EXPECT_FALSE(OVHPConfig::settingParticipatePlan());
  EXPECT_FALSE(OVHPConfig::settingShowTips());
  EXPECT_FALSE(OVHPConfig::settingUseCustomSetting());
  EXPECT_FALSE(OVHPConfig::settingInForntOfWindows());
  EXPECT_FALSE(OVHPConfig::settingAutoRunHelper());
  EXPECT_FALSE(OVHPConfig::settingCloseToExit());

  OVHPConfig::settingSetServerOpen(false);
  OVHPConfig::settingSetParticipatePlan(true);
  OVHPConfig::settingSetShowTips(true);
  OVHPConfig::settingSetUseCustomSetting(true);
  EXPECT_FALSE(OVHPConfig::settingServerOpen());
  EXPECT_TRUE(OVHPConfig::settingParticipatePlan());
  EXPECT_TRUE(OVHPConfig::settingShowTips());
  EXPECT_TRUE(OVHPConfig::settingUseCustomSetting());
  // Written at once, the server switch inverted.
  const QVariantMap stored = storedDefaults();
  EXPECT_EQ(stored.value(QStringLiteral("OVHPServerClosed")), QVariant(true));
  EXPECT_EQ(stored.value(QStringLiteral("OVHPParticipatePlan")), QVariant(true));
  EXPECT_EQ(stored.value(QStringLiteral("OVHPShowTips")), QVariant(true));
  EXPECT_EQ(stored.value(QStringLiteral("Use custom setting")), QVariant(true));

  UserDefaults::standard().setBool(true, QStringLiteral("OVHPInForntOfWindows"));
  UserDefaults::standard().setBool(true, QStringLiteral("OVHPAutoRunHelper"));
  EXPECT_TRUE(OVHPConfig::settingInForntOfWindows());
  EXPECT_TRUE(OVHPConfig::settingAutoRunHelper());
}

TEST_F(ConfigTest, ClientIdSources) {
  // 1. A stored id is the answer.
  UserDefaults::standard().setString(QStringLiteral("{STORED}"), QStringLiteral("client ID"));
  setInfo({{QStringLiteral("client ID"), QStringLiteral("from-info")}});
  EXPECT_EQ(OVHPConfig::clientID(), "{STORED}");

  // 2. An empty stored id does not count: the information list's, then stored.
  UserDefaults::standard().setString(QStringLiteral(""), QStringLiteral("client ID"));
  EXPECT_EQ(OVHPConfig::clientID(), "from-info");
  EXPECT_EQ(storedDefaults().value(QStringLiteral("client ID")).toString(), "from-info");

  // 3. The machine's app-specific id in braces (computed apart with Python's hmac).
  UserDefaults::standard().removeObjectForKey(QStringLiteral("client ID"));
  setInfo({{QStringLiteral("client ID"), QStringLiteral("")}});
  const QString machineId = scratch_.filePath(QStringLiteral("machine-id"));
  ASSERT_TRUE(testsupport::writeFile(machineId, "0123456789abcdef0123456789abcdef\n"));
  OVHPMachineId::setMachineIdPathForTesting(machineId);
  EXPECT_EQ(OVHPConfig::clientID(), "{11E6DEFD-0254-46BA-8B8B-37394FCAA77E}");
  EXPECT_EQ(storedDefaults().value(QStringLiteral("client ID")).toString(),
            "{11E6DEFD-0254-46BA-8B8B-37394FCAA77E}");
}

TEST_F(ConfigTest, ClientIdWithoutHardwareIdIsANewStableUuid) {
  setInfo({{QStringLiteral("client ID"), QStringLiteral("")}});
  const QString id = OVHPConfig::clientID();
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\[[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}"
                                        "-[0-9A-F]{12}\\]$"))
          .match(id)
          .hasMatch())
      << id.toStdString();
  EXPECT_EQ(OVHPConfig::clientID(), id);
  // It was written out: a fresh read of the defaults keeps it.
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(OVHPConfig::clientID(), id);
}

TEST_F(ConfigTest, ClientIdAskedFromManyThreadsIsOneId) {
  setInfo({{QStringLiteral("client ID"), QStringLiteral("")}});
  constexpr int kThreads = 8;
  std::vector<QString> ids(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&ids, i] { ids[i] = OVHPConfig::clientID(); });
  }
  for (std::thread& t : threads) t.join();
  for (const QString& id : ids) EXPECT_EQ(id, ids.front());
  EXPECT_EQ(OVHPConfig::clientID(), ids.front());
}

TEST(MachineIdTest, AppSpecificIdFromMachineIdText) {
  struct Case {
    QByteArray text;
    const char* id;  // null: no id
  } cases[] = {
      // Expected values from Python: HMAC-SHA256(machine id, app id), v4 bits.
      {"0123456789abcdef0123456789abcdef\n", "11E6DEFD-0254-46BA-8B8B-37394FCAA77E"},
      {"b08dfa6083e7567a1921a715000001fb", "EDDB0A78-3ED6-41F7-A3FE-832EDEE2A3B8"},
      {"B08DFA6083E7567A1921A715000001FB\n", "EDDB0A78-3ED6-41F7-A3FE-832EDEE2A3B8"},
      {"", nullptr},
      {"uninitialized\n", nullptr},
      {"00000000000000000000000000000000\n", nullptr},
      {"0123456789abcdef0123456789abcde\n", nullptr},
      {"0123456789abcdef0123456789abcdefab\n", nullptr},
      {"0123456789abcdef0123456789abcdeg\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString id = OVHPMachineId::appSpecificIdFromText(c.text);
    if (c.id == nullptr) {
      EXPECT_TRUE(id.isNull());
    } else {
      EXPECT_EQ(id, QLatin1String(c.id));
    }
  }
}

TEST(MachineIdTest, ReadsTheMachineIdFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("machine-id"));
  ASSERT_TRUE(testsupport::writeFile(path, "b08dfa6083e7567a1921a715000001fb\n"));
  OVHPMachineId::setMachineIdPathForTesting(path);
  EXPECT_EQ(OVHPMachineId::appSpecificId(), "EDDB0A78-3ED6-41F7-A3FE-832EDEE2A3B8");
  OVHPMachineId::setMachineIdPathForTesting(dir.filePath(QStringLiteral("missing")));
  EXPECT_TRUE(OVHPMachineId::appSpecificId().isNull());
  OVHPMachineId::setMachineIdPathForTesting(QString());
  EXPECT_EQ(OVHPMachineId::machineIdPath(), "/etc/machine-id");
}

// --- Data rooms ---

TEST_F(ConfigTest, DataFolderAndLaunchRoom) {
  const QString data = OVHPConfig::dataCollectPath();
  EXPECT_EQ(data, OVHPConfig::tempDir() + QStringLiteral("Log/Data"));
  EXPECT_TRUE(QFileInfo(data).isDir());
  EXPECT_EQ(OVHPConfig::setDataCollectPath(), data);
  EXPECT_EQ(storedDefaults().value(QStringLiteral("DataCollectPath")).toString(), data);

  // A stored folder that is gone gives the default again.
  UserDefaults::standard().setString(scratch_.filePath(QStringLiteral("gone")),
                                     QStringLiteral("DataCollectPath"));
  EXPECT_EQ(OVHPConfig::dataCollectPath(), data);
  // One that exists is kept.
  UserDefaults::standard().setString(scratch_.path(), QStringLiteral("DataCollectPath"));
  EXPECT_EQ(OVHPConfig::dataCollectPath(), scratch_.path());
  OVHPConfig::setDataCollectPath();

  const QString launch = OVHPConfig::roomLanuchPath();
  EXPECT_EQ(launch, data + QStringLiteral("/RoomLanuch"));
  EXPECT_TRUE(QFileInfo(launch).isDir());
  EXPECT_EQ(storedDefaults().value(QStringLiteral("RoomLanuch")).toString(), launch);
}

TEST_F(ConfigTest, InitialRoomsFromWhatIsStored) {
  const QString data = OVHPConfig::setDataCollectPath();
  const QString elsewhere = scratch_.path();
  const QString none;
  struct Case {
    QString current;
    QString last;
    const char* expectedCurrent;
    const char* expectedLast;
  } cases[] = {
      {none, none, "Room", "RoomSwap"},
      {data + "/Room", none, "Room", "RoomSwap"},
      {data + "/RoomSwap", none, "RoomSwap", "Room"},
      {none, data + "/Room", "RoomSwap", "Room"},
      {none, data + "/RoomSwap", "Room", "RoomSwap"},
      {data + "/RoomSwap", data + "/RoomSwap", "Room", "RoomSwap"},   // the same folder
      {data + "/RoomSwap", data + "/RoomSwap/", "Room", "RoomSwap"},  // the same, spelled apart
      {data + "/Room", elsewhere + "/Room", "Room", "RoomSwap"},      // the same name
      {data + "/RoomSwap", elsewhere + "/Room", "RoomSwap", "Room"},  // moved under the data folder
      {data + "/..", none, "Log", "Room"},  // climbing out ends inside the data folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.current + " | " + c.last).toStdString());
    UserDefaults& d = UserDefaults::standard();
    d.setObject(c.current.isNull() ? QVariant() : QVariant(c.current),
                QStringLiteral("CurrentDataRoom"));
    d.setObject(c.last.isNull() ? QVariant() : QVariant(c.last), QStringLiteral("DataLastRoom"));
    OVHPConfig::initDataCollectDefaults();
    const QString current = data + u'/' + QLatin1String(c.expectedCurrent);
    const QString last = data + u'/' + QLatin1String(c.expectedLast);
    EXPECT_EQ(OVHPConfig::currentDataRoom(), current);
    EXPECT_EQ(OVHPConfig::lastDataRoom(), last);
    EXPECT_TRUE(QFileInfo(current).isDir());
    EXPECT_TRUE(QFileInfo(last).isDir());
  }
  EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/Room")));

  // Rooms that lie together elsewhere stay where they are.
  UserDefaults::standard().setString(elsewhere + "/RoomSwap", QStringLiteral("CurrentDataRoom"));
  UserDefaults::standard().setString(elsewhere + "/Room", QStringLiteral("DataLastRoom"));
  OVHPConfig::initDataCollectDefaults();
  EXPECT_EQ(OVHPConfig::currentDataRoom(), elsewhere + "/RoomSwap");
  EXPECT_EQ(OVHPConfig::lastDataRoom(), elsewhere + "/Room");
}

TEST_F(ConfigTest, RoomsSwapWhenTheLastClientStops) {
  const QString data = OVHPConfig::setDataCollectPath();
  OVHPConfig::initDataCollectDefaults();
  OVHPConfig::changeDataCollectDefaults();
  EXPECT_EQ(OVHPConfig::currentDataRoom(), data + QStringLiteral("/RoomSwap"));
  EXPECT_EQ(OVHPConfig::lastDataRoom(), data + QStringLiteral("/Room"));
  OVHPConfig::changeDataCollectDefaults();
  EXPECT_EQ(OVHPConfig::currentDataRoom(), data + QStringLiteral("/Room"));
  EXPECT_EQ(OVHPConfig::lastDataRoom(), data + QStringLiteral("/RoomSwap"));
  UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(OVHPConfig::currentDataRoom(), data + QStringLiteral("/Room"));
}

TEST_F(ConfigTest, RoomNamesAreSingleFolderNames) {
  const QString data = OVHPConfig::setDataCollectPath();
  EXPECT_EQ(OVHPConfig::setCurrentDataRoom(QStringLiteral("Room")), data + QStringLiteral("/Room"));
  for (const QString& bad :
       {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral(""), QStringLiteral("x\ny")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_TRUE(OVHPConfig::setCurrentDataRoom(bad).isNull());
    OVHPConfig::setLastDataRoom(bad);
    EXPECT_EQ(OVHPConfig::currentDataRoom(), data + QStringLiteral("/Room"));
  }
}

// --- Collect switches ---

TEST_F(ConfigTest, CollectSwitchesDefaultToOn) {
  const QString pid = QStringLiteral("3571");
  EXPECT_TRUE(OVHPConfig::productCollectSettings(pid, QStringLiteral("1.0")));
  EXPECT_TRUE(OVHPConfig::productCollectStatusFromServer(pid, QStringLiteral("1.0")));

  OVHPConfig::setProductCollectSettings(pid, QStringLiteral("1.0"), false);
  EXPECT_FALSE(OVHPConfig::productCollectSettings(pid, QStringLiteral("1.0")));
  EXPECT_TRUE(OVHPConfig::productCollectSettings(pid, QStringLiteral("2.0")));
  EXPECT_TRUE(OVHPConfig::productCollectStatusFromServer(pid, QStringLiteral("1.0")));

  OVHPConfig::setProductCollectStatusByServer(pid, QStringLiteral("2.0"), false);
  EXPECT_FALSE(OVHPConfig::productCollectStatusFromServer(pid, QStringLiteral("2.0")));
  EXPECT_TRUE(OVHPConfig::productCollectSettings(pid, QStringLiteral("2.0")));

  OVHPConfig::setProductCollectSettings(pid, QStringLiteral("1.0"), true);
  EXPECT_TRUE(OVHPConfig::productCollectSettings(pid, QStringLiteral("1.0")));
  OVHPConfig::setProductCollectSettings(pid, QStringLiteral("3.0"), false);

  // Stored as the client's and the server's dictionaries, written at once.
  const QVariantMap list = OVHPConfig::productCollectSettingsList();
  EXPECT_EQ(list.value(QStringLiteral("3571_1.0")).toMap(),
            (QVariantMap{{QStringLiteral("ClientCollectOpened"), true}}));
  EXPECT_EQ(list.value(QStringLiteral("3571_3.0")).toMap(),
            (QVariantMap{{QStringLiteral("ClientCollectOpened"), false}}));
  EXPECT_EQ(storedDefaults()
                .value(QStringLiteral("ServerAutoSetProductCollect"))
                .toMap()
                .value(QStringLiteral("3571_2.0"))
                .toMap(),
            (QVariantMap{{QStringLiteral("ServerOpened"), false}}));

  // An entry without its value counts as on.
  UserDefaults::standard().setObject(
      QVariantMap{{QStringLiteral("9_9"), QVariantMap{{QStringLiteral("other"), false}}}},
      QStringLiteral("ProductCollectSetting"));
  EXPECT_TRUE(OVHPConfig::productCollectSettings(QStringLiteral("9"), QStringLiteral("9")));
}
